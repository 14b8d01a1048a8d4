// The instrument as every format binding drives it: one AEffect, spoken to through the VST 2
// binary interface only (dispatcher, setParameter, getParameter, processReplacing), with a host
// callback of its own. A binding makes one Instrument per plug-in instance, gives it the entry
// point (the bundle's VSTPluginMain, or pluginMain where the instrument is linked into the
// binding's module), and learns what the plug-in tells its host through an InstrumentListener.
// The event scheduler (EventScheduler.h) renders through it; the rest is the binding's to call on
// its main thread.
#pragma once

#include <cstdint>
#include <string>

#include "binding/BankState.h"
#include "binding/Transport.h"
#include "host/vst2/aeffect.h"

namespace binding {

// What the plug-in tells its host. Every call has a default that ignores it.
class InstrumentListener {
public:
    // A parameter moved inside the plug-in: the MIDI controller map or the editor. May be called on
    // the audio thread, from inside processReplacing.
    virtual void parameterAutomated(int /*index*/, float /*value*/) {}
    // The editor starts and ends a drag of a parameter's control.
    virtual void beginEdit(int /*index*/) {}
    virtual void endEdit(int /*index*/) {}
    // The editor asks for a window of this size; true when the binding resized it.
    virtual bool sizeWindow(int /*width*/, int /*height*/) { return false; }

protected:
    ~InstrumentListener() = default;
};

class Instrument {
public:
    using Entry = AEffect* (VSTCALL*)(audioMasterCallback);

    Instrument(double sampleRate, int blockSize, InstrumentListener* listener = nullptr)
        : rate(sampleRate), blockSize(blockSize), listener(listener) {}
    ~Instrument();
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // Creates the plug-in through entry and opens it at the sample rate and block size; false,
    // with error saying why, when the entry gives no Brisklet instrument.
    bool open(Entry entry, std::string& error);
    bool isOpen() const { return effect != nullptr; }
    // Suspends and closes the plug-in (it deletes itself); the destructor does it too.
    void close();
    AEffect* aeffect() const { return effect; }
    // A new sample rate and longest block, for the formats whose hosts tell them only when
    // processing is set up (VST 3's setupProcessing, CLAP's activate); call it suspended.
    void setFormat(double sampleRate, int maxBlock);
    double sampleRate() const { return rate; }

    // Parameters.
    int paramCount() const { return effect ? effect->numParams : 0; }
    std::string paramName(int index);
    std::string paramDisplay(int index);  // the current value's text, as the plug-in shows it
    std::string paramLabel(int index);    // its unit
    float parameter(int index) const { return effect->getParameter(effect, index); }
    void setParameter(int index, float value) { effect->setParameter(effect, index, value); }

    // Programs.
    int programCount() const { return effect ? effect->numPrograms : 0; }
    int program() { return static_cast<int>(dispatch(effGetProgram)); }
    void setProgram(int program) { dispatch(effSetProgram, 0, program); }
    std::string programName(int program);  // any program's, the current one unchanged
    void renameProgram(const std::string& name);  // the current program's, cut to what it keeps

    // The whole bank, each in one untraced batch that the plug-in's log names by summary.
    // readBank leaves the current program as it was; writeBank makes the bank's current program
    // current.
    void readBank(Bank& bank, const char* summary = "read the bank");
    void writeBank(const Bank& bank, const char* summary = "wrote the bank");

    // Processing. resume before the first process, suspend after the last.
    void resume() { setActive(true); }
    void suspend() { setActive(false); }
    bool active() const { return isActive; }
    void processEvents(VstEvents* events) { dispatch(effProcessEvents, 0, 0, events); }
    void process(float* left, float* right, int frames) {
        float* outputs[2] = {left, right};
        effect->processReplacing(effect, nullptr, outputs, frames);
    }
    // One stretch of a block: the transport's position, the events (or null), the frames, and
    // the transport moved on by them.
    void render(VstEvents* events, float* left, float* right, int frames) {
        hostTransport.moveOn(time);
        if (events != nullptr) processEvents(events);
        process(left, right, frames);
        hostTransport.advance(frames, rate);
    }
    int tailFrames() { return static_cast<int>(dispatch(effGetTailSize)); }

    // The transport the plug-in reads (audioMasterGetTime); the scheduler moves it.
    Transport& transport() { return hostTransport; }
    void publishTransport() { hostTransport.fill(time, rate); }

    // Editor. parent: an X11 window id or an HWND.
    bool openEditor(void* parent);
    void idleEditor() { dispatch(effEditIdle); }
    void closeEditor() { dispatch(effEditClose); }
    bool editorSize(int& width, int& height);
    bool setEditorScale(float scale);

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

private:
    static VstIntPtr VSTCALL callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                      float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt);
    void setActive(bool on);
    std::string text(VstInt32 opcode, VstInt32 index);
    // An untraced batch around the binding's own traffic; what names it in the plug-in's log.
    void beginQuiet();
    void endQuiet(const char* summary);

    double rate;
    int blockSize;
    InstrumentListener* listener;
    AEffect* effect = nullptr;
    bool isActive = false;  // effMainsChanged 1 sent and not yet undone
    Transport hostTransport;
    VstTimeInfo time{};
};

}  // namespace binding
