/*
 * Converts a Bank to and from a flat byte blob: tag, four header words, then each program's name
 * and parameter values. Words are little-endian whatever the machine's byte order, floats travel
 * as their bit patterns, and both directions must walk the fields in the same order.
 */
#include "binding/BankState.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace binding {

namespace {

constexpr char kTag[4] = {'B', 'K', 'L', 'B'};

// Lowest byte first, moving the caller's pointer on by four: 0x0102 becomes 02 01 00 00.
void putWord(uint8_t*& out, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<uint8_t>(word >> shift);
}

uint32_t getWord(const uint8_t*& in) {
    uint32_t word = 0;
    // Widened to unsigned before the shift, as a byte of 0x80 or more shifted by 24 would not fit
    // an int.
    for (int shift = 0; shift < 32; shift += 8) word |= uint32_t{*in++} << shift;
    return word;
}

}  // namespace

std::vector<uint8_t> encodeBank(const Bank& bank) {
    std::vector<uint8_t> blob(kBankBlobSize, 0);
    uint8_t* out = blob.data();
    std::memcpy(out, kTag, 4);
    out += 4;
    putWord(out, kBankVersion);
    putWord(out, kProgramCount);
    putWord(out, kParamCount);
    putWord(out, static_cast<uint32_t>(bank.current));
    for (const Program& program : bank.programs) {
        std::memcpy(out, program.name, kNameSize);
        out[kNameSize - 1] = 0;
        out += kNameSize;
        for (float value : program.values) putWord(out, std::bit_cast<uint32_t>(value));
    }
    return blob;
}

// On failure sets reason and leaves bank as it was.
bool decodeBank(const void* data, size_t size, Bank& bank, std::string& reason) {
    const auto* in = static_cast<const uint8_t*>(data);
    if (in == nullptr || size < kBankHeaderSize || std::memcmp(in, kTag, 4) != 0) {
        reason = "not a Brisklet bank";
        return false;
    }
    in += 4;
    const uint32_t version = getWord(in), programs = getWord(in), params = getWord(in), current = getWord(in);
    if (version != kBankVersion) {
        reason = "bank format version " + std::to_string(version) + " is not known to this build";
        return false;
    }
    if (programs != kProgramCount || params != kParamCount) {
        reason = "bank of " + std::to_string(programs) + " programs of " + std::to_string(params) + " parameters";
        return false;
    }
    // The loop below reads without bounds checks, so the length must match exactly.
    if (size != kBankBlobSize) {
        reason = "bank of " + std::to_string(size) + " bytes instead of " + std::to_string(kBankBlobSize);
        return false;
    }
    // Compared while unsigned, so huge values cannot turn negative in the cast to int.
    if (current >= kProgramCount) {
        reason = "current program " + std::to_string(current) + " is out of range";
        return false;
    }
    auto read = std::make_unique<Bank>();
    read->current = static_cast<int>(current);
    for (Program& program : read->programs) {
        std::memcpy(program.name, in, kNameSize);
        program.name[kNameSize - 1] = 0;
        in += kNameSize;
        for (float& value : program.values) {
            value = std::bit_cast<float>(getWord(in));
            // NaN fails both comparisons of the clamp below and would pass through it; infinities
            // are clamped to 0 or 1.
            if (std::isnan(value)) {
                reason = "a parameter value is not a number";
                return false;
            }
            value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
        }
    }
    bank = *read;
    return true;
}

}  // namespace binding
