// A VST 2 host for the command line: loads any plug-in through its entry point, as a DAW does,
// and answers its calls (time info from a transport, automation and edit notices recorded).
// Uses the binary interface declarations only, never the plug-in's internals.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/vst2/aeffect.h"

class PluginHost {
public:
    // Loads the shared object at path and creates one instance. On failure returns null and sets
    // error to a sentence a user can act on.
    static std::unique_ptr<PluginHost> load(const std::string& path, std::string& error);
    ~PluginHost();  // effClose, then unloads the library

    AEffect* effect() const { return aeffect; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0) const;

    // Transport: what the host answers to audioMasterGetTime.
    void setTransport(double sampleRate, double tempo, bool playing);
    void advanceTransport(int frames);  // moves samplePos and ppqPos on by frames
    const VstTimeInfo& timeInfo() const { return time; }

    // Notified of audioMasterAutomate (index, value), audioMasterBeginEdit / EndEdit (index).
    std::function<void(int index, float value)> onAutomate;
    std::function<void(int index)> onBeginEdit;
    std::function<void(int index)> onEndEdit;

private:
    PluginHost() = default;
    static VstIntPtr VSTCALL callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                      void* ptr, float opt);

    void* library = nullptr;
    AEffect* aeffect = nullptr;
    VstTimeInfo time{};
};
