// The module host and output stage: runs the registered modules in order for each sub-block and
// writes the final stereo signal, scaled by Volume and Pan, to the host's buffers.
#pragma once

#include <cstdint>

#include "framework/Module.h"

class PluginBase;

// The processor's floating-point mode while the plug-in processes: flush-to-zero on, every
// exception masked, round to nearest, denormals-are-zero off (MXCSR 0x9F80).
constexpr uint32_t kProcessingFpMode = 0x9F80;

// Sets the processing mode for one call from the host and puts the caller's MXCSR back, exactly
// (sticky flags included), when the call returns: the host's own code keeps its mode.
class ProcessingFpScope {
public:
    ProcessingFpScope();
    ~ProcessingFpScope();
    ProcessingFpScope(const ProcessingFpScope&) = delete;
    ProcessingFpScope& operator=(const ProcessingFpScope&) = delete;

private:
    uint32_t callersMode;
};

// A run of consecutive modules in the run list that the instrument renders together, in place of
// their own Module::process calls.
class ModuleChain {
public:
    virtual void process(int32_t sampleCount, int32_t controlTick) = 0;

protected:
    ~ModuleChain() = default;
};

class OutputMixer {
public:
    explicit OutputMixer(PluginBase* owner);

    void addModule(Module* module);
    void setSampleRate(int32_t rate);
    void parameterChanged(int32_t index, float value);
    // mode '+' (43) adds to the buffers, any other value overwrites; advances left and right.
    void process(int32_t sampleCount, float** left, float** right, int32_t mode, int32_t controlTick);

    // From now on modules first .. first + length - 1 run as one chain: chain->process in place
    // of theirs, at their place in the order.
    void setChain(ModuleChain* chain, int32_t first, int32_t length);

    int32_t moduleCount() const { return count; }
    Module* moduleAt(int32_t i) const { return modules[i]; }

    static constexpr int32_t kMaxModules = 20;

    const StereoBuffer* finalIn = &nullStereo;

private:
    PluginBase* owner;
    Module* modules[kMaxModules] = {};
    int32_t kinds[kMaxModules] = {};
    int32_t count = 0;
    ModuleChain* chain = nullptr;
    int32_t chainFirst = 0, chainLength = 0;
};
