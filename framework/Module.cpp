/*
 * Defines the shared silent sources and zeroes each audio buffer after aligning its start inside
 * its own storage.
 */
#include "framework/Module.h"

#include <cstdint>
#include <cstring>

namespace {
float* alignedStart(unsigned char* storage) {
    const auto address = reinterpret_cast<uintptr_t>(storage);
    // Rounds up to a multiple of 16, moving at most 15 bytes, which the 64 spare bytes of storage
    // absorb: 0x1009 becomes 0x1010.
    return reinterpret_cast<float*>((address + 15) & ~uintptr_t{15});
}
}  // namespace

SignalBuffer::SignalBuffer() : data(alignedStart(storage)) { std::memset(data, 0, kMaxFrames * kLanes * sizeof(float)); }

StereoBuffer::StereoBuffer() : data(alignedStart(storage)) { std::memset(data, 0, kMaxFrames * 2 * sizeof(float)); }

const SignalBuffer nullAudio;
const float nullControl[kLanes] = {};
const ParamValue nullParam{0.0f};
const StereoBuffer nullStereo;
const ParamValue constHalf{0.5f};
