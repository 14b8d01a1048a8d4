// A program (preset): a name and one value per parameter; and the factory list.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class Program {
public:
    explicit Program(int32_t count);

    // Reads the parameter values of an FXP program image (big-endian floats from offset 56); a
    // value outside 0..1 (or not a number) keeps the previous one. A null image changes nothing.
    void loadImage(const unsigned char* image);

    float value(int32_t index) const { return values[index].load(std::memory_order_relaxed); }
    void setValue(int32_t index, float v) { values[index].store(v, std::memory_order_relaxed); }
    void copyFrom(const Program& other);

    // Written by setParameter on the audio thread (MIDI) and the GUI thread alike.
    std::unique_ptr<std::atomic<float>[]> values;
    int32_t count;
    char name[24] = {};
};

// One entry of the factory list: the FXP resource id and the program's name. The list ends with
// an entry whose id is 0.
struct FactoryProgram {
    int32_t resourceId;
    const char* name;
};

// The instrument's factory list (defined with the instrument's tables).
extern const FactoryProgram factoryPrograms[];

constexpr int32_t kNumPrograms = 256;
constexpr int32_t kFxpImageSize = 172;
