// Our own plug-in base classes for the VST 2 interface. The dispatcher translates opcodes into
// calls on plain virtual C++ operations, so a plug-in derived from AudioEffectX never sees the
// binary interface itself.
#pragma once

#include <atomic>
#include <cstddef>

#include "host/vst2/aeffect.h"

class AudioEffect;

// The editor seen from the plug-in base: its rectangle, open/close/idle and key events.
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect);
    virtual ~AEffEditor() = default;

    virtual bool getRect(ERect** rect);
    virtual bool open(void* systemWindow);
    virtual void close();
    virtual void idle() {}
    virtual bool onKeyDown(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers);
    virtual bool onKeyUp(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers);
    virtual bool setKnobMode(VstInt32 mode);
    // A stored parameter change to show; may be called on the audio thread.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    // Host-specific extension: draws the editor offscreen into a PNG file. Answers false by default.
    virtual bool renderToPng(const char* path);
    // Host-specific extension: the editor's scale (1 = 100 %). Answers false by default.
    virtual bool setScale(float /*scale*/) { return false; }

    AudioEffect* getEffect() const { return effect; }
    bool isOpen() const { return systemWindow != nullptr; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();

    AEffect* getAeffect() { return &cEffect; }
    AEffEditor* getEditor() const { return editor; }
    void setEditor(AEffEditor* newEditor);

    // Host queries and changes, answered by the plug-in.
    virtual void open() {}
    virtual void close() {}
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram.load(std::memory_order_relaxed); }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name) { name[0] = 0; }
    virtual void getParameterLabel(VstInt32 /*index*/, char* label) { label[0] = 0; }
    virtual void getParameterDisplay(VstInt32 /*index*/, char* text) { text[0] = 0; }
    virtual void getParameterName(VstInt32 /*index*/, char* text) { text[0] = 0; }
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    virtual float getParameter(VstInt32 /*index*/) { return 0; }
    virtual void setSampleRate(float newRate) { sampleRate = newRate; }
    virtual void setBlockSize(VstInt32 newSize) { blockSize = newSize; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*size*/, bool /*isPreset*/) { return 0; }
    virtual void process(float** /*inputs*/, float** /*outputs*/, VstInt32 /*frames*/) {}
    virtual void processReplacing(float** /*inputs*/, float** /*outputs*/, VstInt32 /*frames*/) {}
    virtual VstInt32 getVstVersion() { return 2300; }

    // Plug-in -> host.
    virtual void setParameterAutomated(VstInt32 index, float value);
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0) const;

    // Flag helpers for construction.
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 n) { cEffect.numInputs = n; }
    void setNumOutputs(VstInt32 n) { cEffect.numOutputs = n; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }

    // The shared value-to-text conversion of parameter displays: the plain value, "%f".
    static void float2string(float value, char* text, VstInt32 maxLength);
    // Copies text and one terminator into destination and writes nothing else: at most
    // capacity - 1 characters of text are read and written. A null text copies as empty.
    static void copyText(char* destination, const char* text, size_t capacity);

    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // A call into this instance that is running: a host call, or a window message to its editor.
    // A host may destroy the instance (effClose) from inside one, say from its idle or automation
    // callback during a drag in the editor; the instance is then deleted once the outermost
    // entry has returned, and until then it neither calls the host nor takes its calls.
    class Entry {
    public:
        explicit Entry(AudioEffect* effect);  // null: no instance, nothing to count
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        AudioEffect* effect;
    };
    // effClose: the plug-in's own close, then the editor closes, and the instance is deleted
    // when its last entry returns.
    void closeInstance(VstInt32 index, VstIntPtr value, void* ptr, float opt);
    bool isClosed() const { return closed.load(std::memory_order_acquire); }

protected:
    void setFlag(VstInt32 flag, bool state);

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    std::atomic<VstInt32> curProgram{0};  // read by parameter changes on the audio thread
    AEffect cEffect{};

private:
    std::atomic<int32_t> entries{0};  // Entry objects alive
    std::atomic<bool> closed{false};  // effClose has come: deleted when entries reaches 0
};

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    // VST 2 extensions, answered by the plug-in.
    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
    virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
    virtual bool string2parameter(VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual VstInt32 getNumCategories() { return 1; }
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual bool copyProgram(VstInt32 /*destination*/) { return false; }
    virtual bool getInputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual bool getOutputProperties(VstInt32 /*index*/, VstPinProperties* /*properties*/) { return false; }
    virtual VstPlugCategory getPlugCategory();
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 /*index*/, VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/) { return 0; }
    virtual VstInt32 canDo(char* /*text*/) { return 0; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual bool setEditKnobMode(VstInt32 /*mode*/) { return false; }
    virtual VstInt32 getMidiProgramName(VstInt32 /*channel*/, MidiProgramName* /*name*/) { return 0; }
    virtual VstInt32 getCurrentMidiProgram(VstInt32 /*channel*/, MidiProgramName* /*name*/) { return -1; }
    virtual VstInt32 getMidiProgramCategory(VstInt32 /*channel*/, MidiProgramCategory* /*category*/) { return 0; }
    virtual bool hasMidiProgramsChanged(VstInt32 /*channel*/) { return false; }
    virtual bool getMidiKeyName(VstInt32 /*channel*/, MidiKeyName* /*keyName*/) { return false; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }

    // Plug-in -> host.
    bool wantEvents(VstInt32 filter = 1);
    VstTimeInfo* getTimeInfo(VstInt32 filter);
    bool beginEdit(VstInt32 index);
    bool endEdit(VstInt32 index);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
};

// Vendor-specific opcode (effVendorSpecific with index = this code): ptr is a PNG file path; the
// editor draws itself offscreen into it. Answers 1 on success. Used by the command-line host.
constexpr VstInt32 kBriskletVendorRenderEditorPng = fourCharCode('B', 'K', 'p', 'g');
