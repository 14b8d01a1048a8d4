// A VST 2 host for the command line: loads any plug-in through its entry point, as a DAW does,
// and answers its calls (time info from a transport, automation and edit notices recorded).
// Uses the binary interface declarations only, never the plug-in's internals.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/vst2/aeffect.h"
#include "tools/PluginLibrary.h"

class PluginHost {
public:
    // Loads the shared object at path, creates one instance through its entry point (VSTPluginMain,
    // else main) and opens it (effOpen). On failure returns null and sets error to a sentence a user
    // can act on.
    static std::unique_ptr<PluginHost> load(const std::string& path, std::string& error);
    ~PluginHost();  // suspends if resumed, effClose, then unloads the library

    // effSetSampleRate, effSetBlockSize, effMainsChanged 1; also sets the transport's rate.
    void resume(double sampleRate, int blockSize);
    void suspend();  // effMainsChanged 0 when resumed

    AEffect* effect() const { return aeffect; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0) const;

    // Transport: what the host answers to audioMasterGetTime.
    void setTransport(double sampleRate, double tempo, bool playing);
    void advanceTransport(int frames);  // moves samplePos and ppqPos on by frames
    void rewindTransport();             // back to the song's start: samplePos and ppqPos 0
    const VstTimeInfo& timeInfo() const { return time; }
    // Answers audioMasterGetTime with a copy of info from now on, or with null (a host that has no
    // transport to tell of) when info is null.
    void setTimeInfo(const VstTimeInfo* info);

    // Notified of audioMasterAutomate (index, value), audioMasterBeginEdit / EndEdit (index).
    std::function<void(int index, float value)> onAutomate;
    std::function<void(int index)> onBeginEdit;
    std::function<void(int index)> onEndEdit;
    // Asked by audioMasterSizeWindow (the editor's new width and height); answers whether the
    // host's window now has that size. Without it the host does not resize.
    std::function<bool(int width, int height)> onSizeWindow;

private:
    PluginHost() = default;
    static VstIntPtr VSTCALL callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                      float opt);

    PluginLibrary library;       // the plug-in's library, unloaded last
    AEffect* aeffect = nullptr;  // the instance, null once closed
    VstTimeInfo time{};          // answered to audioMasterGetTime
    bool answersTime = true;     // false: audioMasterGetTime answers null
    int blockSize = 1024;        // frames, answered to audioMasterGetBlockSize
    bool resumed = false;        // effMainsChanged 1 sent and not yet undone
};
