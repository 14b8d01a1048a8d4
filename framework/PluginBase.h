// PluginBase: the generic instrument framework on top of AudioEffectX. It owns the parameters,
// the programs, the controller map, the note control and the module host, and runs the block loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/DebugLog.h"
#include "framework/MidiCcMap.h"
#include "framework/Param.h"
#include "framework/Program.h"
#include "framework/Random.h"
#include "host/vst2/audioeffect.h"
#include "host/vst2/entry.h"

class KeyControl;
class OutputMixer;

class PluginBase : public AudioEffectX {
    // First of all members: the log is started before anything else is built (and so traces the
    // construction), and finished after everything else has gone.
    DebugLog::Scope logScope;

public:
    PluginBase(audioMasterCallback audioMaster, int32_t paramCount, const ParamDesc* table,
               const char* effectName, const char* productName, const char* vendorName);
    ~PluginBase() override;

    // Parameters.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    bool canParameterBeAutomated(VstInt32 index) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    // First parameter whose name equals name without regard to case; shows the "NotFound" box
    // and returns null when there is none.
    Param* findParam(const char* name);

    // Audio.
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    VstInt32 processEvents(VstEvents* events) override;
    void processBlock(float** outputs, int32_t sampleFrames, int32_t mode);
    void handleMidiEvent(const VstMidiEvent& event);

    // Programs.
    void setProgram(VstInt32 index) override;
    void setProgramName(char* name) override;
    void getProgramName(char* text) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool copyProgram(VstInt32 destination) override;
    VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* name) override;
    VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* name) override;
    VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category) override;
    bool hasMidiProgramsChanged(VstInt32 channel) override;
    bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) override;

    // Setup and identity.
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 size) override;
    void resume() override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Read by the modules.
    Param* getParams() { return params.get(); }
    int32_t getParamCount() const { return paramCount; }
    const Program& getProgramAt(int32_t index) const { return *programs[index]; }
    KeyControl& getKeyControl() { return *keyControl; }
    // This instance's noise source (audio thread).
    Random& getRandom() { return random; }
    OutputMixer& getOutputMixer() { return *outputMixer; }
    int32_t getSampleRateInt() const { return sampleRateInt; }
    int32_t getSubBlockLength() const { return subBlockLength; }
    int32_t getTickPeriod() const { return tickPeriod; }
    // Host tempo / 30000: beats per control tick, below 1875 / 30000. Read by the LFO every tick.
    float getTempoFactor() const { return tempoFactor.load(std::memory_order_relaxed); }
    // The delay's tempo base in frames: four beats, sampleRate * 240 / tempo; 0 without a tempo.
    int32_t getRateTempoProduct() const { return rateTempoProduct.load(std::memory_order_relaxed); }
    // Host song position in quarter notes.
    float getSongPosition() const { return songPosition.load(std::memory_order_relaxed); }

    static constexpr int32_t kEventQueueSize = 600;
    static constexpr int32_t kControlTicksPerSecond = 500;
    static constexpr int32_t kMaxSubBlock = 256;
    // The tick countdown counts in 1/256 frames, so that ticks keep 500 a second at any rate.
    static constexpr int32_t kTickUnitsPerFrame = 256;
    // Host tempos from this on count as none: at 8 cycles per beat the synced LFO would advance
    // half a cycle or more per control tick, more than one wrap of its phase can take.
    static constexpr double kMaxTempo = 1875.0;

protected:
    char effectName[32] = {};
    char productName[32] = {};
    char vendorName[32] = {};
    std::unique_ptr<Param[]> params;
    int32_t paramCount = 0;
    Random random{5};
    std::unique_ptr<Program> programs[kNumPrograms];
    int32_t sampleRateInt = 44100;
    std::atomic<float> tempoFactor{0.0f};
    std::atomic<int32_t> rateTempoProduct{0};
    std::atomic<float> songPosition{0.0f};
    std::unique_ptr<KeyControl> keyControl;
    std::unique_ptr<OutputMixer> outputMixer;
    std::unique_ptr<MidiCcMap> midiCcMap;
    VstMidiEvent eventQueue[kEventQueueSize] = {};
    int32_t eventRead = 0, eventWrite = 0;
    int32_t midiProgramOfChannel[16] = {};
    int32_t subBlockLength = 0, tickPeriod = 0, tickCountdown = 0;
    // Frames rendered since the last event list: 64 bits, so no run without events is long
    // enough to overflow it (2^63 frames are millions of years at any rate).
    int64_t samplesSinceEvents = 0;

private:
    // One line in the debug log for a host call, or one more call of the running untraced batch.
    template <class... Parts>
    void trace(const Parts&... parts) {
        if (untracedBatch.load(std::memory_order_relaxed)) untracedCalls.fetch_add(1, std::memory_order_relaxed);
        else DebugLog::write(parts...);
    }
    // effVendorSpecific kVendorQuietTrace: value 1 begins a batch, 0 ends it with its one line.
    VstIntPtr traceQuietly(VstIntPtr value, const char* text);

    std::atomic<bool> untracedBatch{false};
    std::atomic<uint32_t> untracedCalls{0};

    void loadPrograms(const ParamDesc* table);  // construction step: the bank and the factory images
    void deriveTiming();
    void createEditor();  // construction step: the editor, or editorFailed
    void readTimeInfo();
};

// Set by any construction whose editor could not be created; the entry point then refuses
// every further instance in this process.
extern std::atomic<bool> editorFailed;

// Creates the concrete instrument; defined with the instrument.
AudioEffect* createInstrument(audioMasterCallback audioMaster);

// Creates the instrument's editor, which makes itself plugin's editor; defined with the editor.
// Null when it could not be created.
AEffEditor* createPluginEditor(PluginBase& plugin);
