// The instrument's whole bank as every format binding saves it: the current program and every
// program's name and parameter values, in one versioned blob (the LV2 state's atom:Chunk under
// kBankStateUri, the stream other formats keep in their projects). A binding fills a Bank through
// Instrument::readBank, stores encodeBank's bytes, and on restore decodes first and writes the bank
// back (Instrument::writeBank) only when decodeBank took it.
//
// Layout, every number little-endian:
//   "BKLB"  format version (1)  program count (256)  parameter count (29)  current program
//   then per program: its name in 24 bytes (zero-terminated, zero-padded) and its values as
//   32-bit IEEE floats in parameter index order.
// A blob is taken only whole: a wrong tag, version, count or size, or a value that is not a number,
// rejects it. Values outside 0..1 are clamped; a name without its terminator is cut to 23 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace binding {

inline constexpr uint32_t kBankVersion = 1;
inline constexpr int kProgramCount = 256;
inline constexpr int kParamCount = 29;
inline constexpr int kNameSize = 24;  // with the terminator
inline constexpr size_t kBankHeaderSize = 20;
inline constexpr size_t kProgramSize = kNameSize + 4 * kParamCount;
inline constexpr size_t kBankBlobSize = kBankHeaderSize + kProgramCount * kProgramSize;

struct Program {
    char name[kNameSize] = {};
    float values[kParamCount] = {};
};

struct Bank {
    int current = 0;  // 0..255
    Program programs[kProgramCount];
};

std::vector<uint8_t> encodeBank(const Bank& bank);

// Fills bank from a blob and returns true; returns false with a reason (bank unchanged) when the
// blob is not a bank this build can take.
bool decodeBank(const void* data, size_t size, Bank& bank, std::string& reason);

}  // namespace binding
