/*
 * Answers the host's calls for parameters, programs and identity, and runs the loop that renders
 * audio and plays queued MIDI. Host edits, program changes, pitch bend and the fixed MIDI
 * controllers all change a parameter through setParameter, which updates the live record, the
 * current program, the editor and the mixer together. processEvents fills a queue that
 * processBlock empties between sub-blocks, whose length and control tick come from deriveTiming.
 * The constructor therefore has to build the parameters, programs and timing before it selects
 * program 0, and the editor comes last.
 */
#include "framework/PluginBase.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "framework/ExpTables.h"
#include "framework/KeyControl.h"
#include "framework/OutputMixer.h"
#include "framework/DebugLog.h"
#include "host/platform/win32.h"
#include "host/vst2/entry.h"

std::atomic<bool> editorFailed{false};

namespace {

// The casts matter because tolower is undefined for negative char values. The loop ends with the
// shorter text, so the final comparison tells "Pan" from "Pan2": there it compares the terminator
// with '2'.
bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// Sample rates outside this range are refused: the block loop derives its sub-block length from
// the rate (a rate below 500 Hz would give sub-blocks of 0 frames), and the filter's coefficients
// stay stable only down to about 7,300 Hz.
constexpr float kMinSampleRate = 8000.0f;
constexpr float kMaxSampleRate = 768000.0f;

// The MIDI controllers with a fixed meaning.
enum : int { kModulationWheel = 1, kChannelVolume = 7, kChannelPan = 10, kAllNotesOff = 123, kMonoModeOn = 126 };

}  // namespace

// The host is asked for its version before anything is built, so a null callback or an answer of 0
// costs no construction.
AEffect* pluginMain(audioMasterCallback audioMaster) {
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffect* effect = nullptr;
    // Running out of memory becomes a null return, so that exception does not travel into the
    // host's code.
    try {
        effect = createInstrument(audioMaster);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!effect) return nullptr;
    // The flag is raised during construction, so it can only be tested afterwards. The host never
    // receives this instance and could not close it, hence the delete.
    if (editorFailed.load()) {
        delete effect;
        return nullptr;
    }
    return effect->getAeffect();
}

// Virtual calls made in this body reach PluginBase's own versions, not those of the concrete
// instrument. The mixer gets this pointer while params is still null and paramCount still 0, so
// its constructor must not use them. The names are copied first because loadPrograms finds the
// module by effectName.
PluginBase::PluginBase(audioMasterCallback audioMaster, int32_t paramCount, const ParamDesc* table,
                       const char* effectName, const char* productName, const char* vendorName)
    : AudioEffectX(audioMaster, kNumPrograms, paramCount) {
    copyText(this->effectName, effectName, sizeof this->effectName);
    copyText(this->productName, productName, sizeof this->productName);
    copyText(this->vendorName, vendorName, sizeof this->vendorName);
    outputMixer = std::make_unique<OutputMixer>(this);
    keyControl = std::make_unique<KeyControl>();
    this->paramCount = paramCount;
    params = std::make_unique<Param[]>(paramCount);
    midiCcMap = std::make_unique<MidiCcMap>(paramCount, table);
    for (int32_t i = 0; i < paramCount; ++i) params[i].fillFrom(table[i]);

    loadPrograms(table);

    for (int32_t c = 0; c < 16; ++c) midiProgramOfChannel[c] = c;
    // Must run before any block is rendered: with subBlockLength still 0, processBlock would loop
    // forever on sub-blocks of no frames.
    deriveTiming();
    samplesSinceEvents = 0;
    // Copies program 0 into the live parameters, so the editor created below starts from filled
    // records.
    setProgram(0);
    ExpTables::fill();
    if (audioMaster) {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing(true);
        hasVu(false);
        hasClip(false);
        isSynth(true);
    }
    createEditor();
}

void PluginBase::loadPrograms(const ParamDesc* table) {
    // Programs no factory image fills start from the table's defaults.
    for (auto& program : programs) {
        program = std::make_unique<Program>(paramCount);
        for (int32_t i = 0; i < paramCount; ++i) program->setValue(i, table[i].defaultValue);
    }
    // The factory images are resources of the plug-in's module (for a VST 2 library, the module
    // named like the effect).
    HMODULE module = static_cast<HMODULE>(pluginResourceModule(effectName));
    // The position in the factory list is the program number. The list ends at id 0 or after
    // kNumPrograms entries, whichever comes first.
    for (int32_t k = 0; k < kNumPrograms && factoryPrograms[k].resourceId != 0; ++k) {
        // Stays null when the module or the resource is not found. The program then keeps the
        // table defaults but still takes its factory name.
        const unsigned char* image = nullptr;
        if (module) {
            if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(factoryPrograms[k].resourceId), "FXP")) {
                // The locked pointer refers to memory of the loaded module, so there is nothing to
                // free.
                if (HGLOBAL data = LoadResource(module, found)) image = static_cast<const unsigned char*>(LockResource(data));
            }
        }
        programs[k]->loadImage(image);
        copyText(programs[k]->name, factoryPrograms[k].name, sizeof programs[k]->name);
    }
}

void PluginBase::createEditor() {
    if (!createPluginEditor(*this)) editorFailed.store(true);
}

// The body runs before the members are destroyed, so params and programs still exist while the
// modules that may point into them go. The log is still open too, because logScope is the first
// member and is destroyed last.
PluginBase::~PluginBase() {
    outputMixer.reset();
    keyControl.reset();
    midiCcMap.reset();  // writes the settings file
    // A batch still running when the host closes the instance is told of all the same.
    if (untracedBatch.exchange(false)) DebugLog::writeUntraced(untracedCalls.exchange(0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Parameters

void PluginBase::setParameter(VstInt32 index, float value) {
    trace("setParameter", index, static_cast<double>(value));
    if (index < 0 || index >= paramCount) return;
    // NaN fails both comparisons below and would otherwise be stored unclamped.
    if (std::isnan(value)) return;  // not a value: keep the current one
    if (value >= 1.0f)
        value = 1.0f;
    else if (value <= 0.0f)
        value = 0.0f;
    // There is no separate edit buffer: a change goes into the live value and straight into the
    // current program, and is still there when that program is selected again.
    params[index].value.store(value, std::memory_order_relaxed);
    programs[curProgram.load(std::memory_order_relaxed)]->setValue(index, value);
    // MIDI reaches this point on the audio thread and the host may call from another, so the
    // editor and the mixer must accept the call on either. The editor pointer is null until one
    // has been created.
    if (editor) editor->setParameter(index, value);
    if (outputMixer) outputMixer->parameterChanged(index, value);
}

float PluginBase::getParameter(VstInt32 index) {
    trace("getParameter", index);
    if (index < 0 || index >= paramCount) return 0.0f;
    return params[index].get();
}

bool PluginBase::canParameterBeAutomated(VstInt32 index) { return index >= 0 && index < paramCount; }

void PluginBase::getParameterName(VstInt32 index, char* text) {
    // Checked before the trace, since the trace reads the record as well. A bad index gives the
    // host an empty text.
    const bool valid = index >= 0 && index < paramCount;
    trace("getParameterName", index, valid ? params[index].name : "");
    copyText(text, valid ? params[index].name : "", kParamTextCapacity);
}

void PluginBase::getParameterLabel(VstInt32 index, char* text) {
    const bool valid = index >= 0 && index < paramCount;
    trace("getParameterLabel", index, valid ? params[index].label : "");
    copyText(text, valid ? params[index].label : "", kParamTextCapacity);
}

void PluginBase::getParameterDisplay(VstInt32 index, char* text) {
    trace("getParameterDisplay", index);
    if (index < 0 || index >= paramCount) {
        text[0] = 0;
        return;
    }
    // The host sees the plain 0..1 number; the display spec is not consulted.
    float2string(params[index].get(), text, kParamTextCapacity);
}

// A null name matches nothing and ends in the box with an empty text. The box holds up the calling
// thread until it is dismissed, and callers must be ready for null.
Param* PluginBase::findParam(const char* name) {
    for (int32_t i = 0; i < paramCount; ++i)
        if (name && equalsIgnoringCase(params[i].name, name)) return &params[i];
    MessageBoxA(nullptr, name ? name : "", "NotFound", MB_OK);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Programs

void PluginBase::setProgram(VstInt32 index) {
    trace("setProgram", index);
    if (index < 0 || index >= kNumPrograms) return;
    // Has to come before the loop, because setParameter also writes into the current program.
    // Going from 2 to 5, the values of 5 are written back into 5 unchanged; in the other order
    // they would overwrite program 2.
    curProgram.store(index, std::memory_order_relaxed);
    const Program& program = *programs[index];
    for (int32_t i = 0; i < paramCount; ++i) setParameter(i, program.value(i));
}

void PluginBase::setProgramName(char* name) {
    // The host's text is read up to the length of a program name, terminated or not.
    char read[kProgramNameCapacity];
    copyText(read, name, sizeof read);
    trace("setProgramName", static_cast<const char*>(read));
    copyText(programs[curProgram.load()]->name, read, sizeof programs[0]->name);
}

void PluginBase::getProgramName(char* text) {
    const char* name = programs[curProgram.load()]->name;
    trace("getProgramName", name);
    copyText(text, name, kProgramNameCapacity);
}

bool PluginBase::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
    trace("getProgramNameIndexed");
    if (index < 0 || index >= kNumPrograms) return false;
    copyText(text, programs[index]->name, kProgramNameCapacity);
    return true;
}

bool PluginBase::copyProgram(VstInt32 destination) {
    trace("copyProgram");
    if (destination < 0 || destination >= kNumPrograms) return false;
    const int32_t current = curProgram.load();
    // Copying a program onto itself is skipped but still reported as success.
    if (destination != current) programs[destination]->copyFrom(*programs[current]);
    return true;
}

namespace {
bool isMidiChannel(VstInt32 channel) { return channel >= 0 && channel <= 15; }

// Leaves thisProgramIndex alone: it is the host's question in getMidiProgramName, and
// getCurrentMidiProgram sets it itself.
void fillBasicProgram(MidiProgramName* name) {
    AudioEffect::copyText(name->name, "Basic", sizeof name->name);
    name->midiProgram = 0;
    name->midiBankMsb = -1;
    name->midiBankLsb = -1;
    name->reserved = 0;
    name->parentCategoryIndex = 0;
    name->flags = 0;
}
}  // namespace

VstInt32 PluginBase::getMidiProgramName(VstInt32 channel, MidiProgramName* name) {
    if (!isMidiChannel(channel) || !name || name->thisProgramIndex < 0 || name->thisProgramIndex > 127) return 0;
    fillBasicProgram(name);
    return 1;
}

// Failure is -1 because 0 is a real answer, the one for channel 0. The constructor gives each
// channel the program of its own number, so channel 9 answers 9.
VstInt32 PluginBase::getCurrentMidiProgram(VstInt32 channel, MidiProgramName* name) {
    if (!isMidiChannel(channel) || !name) return -1;
    name->thisProgramIndex = midiProgramOfChannel[channel];
    fillBasicProgram(name);
    return name->thisProgramIndex;
}

VstInt32 PluginBase::getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category) {
    if (!isMidiChannel(channel) || !category) return 0;
    copyText(category->name, "None", sizeof category->name);
    category->parentCategoryIndex = -1;
    category->flags = 0;
    return 1;
}

bool PluginBase::hasMidiProgramsChanged(VstInt32 /*channel*/) { return false; }

bool PluginBase::getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) {
    // The answer is false either way, but a host that reads the record regardless finds an empty
    // name.
    if (isMidiChannel(channel) && keyName) {
        keyName->keyName[0] = 0;
        keyName->reserved = 0;
        keyName->flags = 0;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Setup and identity

void PluginBase::setSampleRate(float rate) {
    if (!(rate >= kMinSampleRate && rate <= kMaxSampleRate)) return;  // also refuses NaN
    AudioEffectX::setSampleRate(rate);
    // deriveTiming reads sampleRateInt, so the rounded rate must be stored before it is called.
    sampleRateInt = static_cast<int32_t>(std::nearbyint(rate));
    deriveTiming();
    outputMixer->setSampleRate(sampleRateInt);
}

// At 48000 Hz a tick is 48000 * 256 / 500 = 24576 units, or 96 frames, which is also the sub-block
// length. At 192000 Hz it is 384 frames, so sub-blocks are capped at 256 and some pass without a
// tick. The countdown restarts with a full period.
void PluginBase::deriveTiming() {
    tickPeriod = tickCountdown = static_cast<int32_t>(int64_t{sampleRateInt} * kTickUnitsPerFrame / kControlTicksPerSecond);
    const int32_t framesPerTick = tickPeriod / kTickUnitsPerFrame;
    subBlockLength = framesPerTick < kMaxSubBlock ? framesPerTick : kMaxSubBlock;
}

void PluginBase::setBlockSize(VstInt32 size) { AudioEffectX::setBlockSize(size); }

// Older VST 2 hosts send MIDI only to a plug-in that has asked for it.
void PluginBase::resume() { wantEvents(1); }

bool PluginBase::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (index < 0 || index >= cEffect.numOutputs) return false;
    // Pins are numbered from 1, so index 0 gives the effect name followed by 1. A label too long
    // for the field is cut.
    std::snprintf(properties->label, sizeof properties->label, "%s%1d", effectName, index + 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool PluginBase::getEffectName(char* text) {
    trace("getEffectName", static_cast<const char*>(effectName));
    copyText(text, effectName, kEffectNameCapacity);
    return true;
}

bool PluginBase::getVendorString(char* text) {
    trace("getVendorString", static_cast<const char*>(vendorName));
    copyText(text, vendorName, kVendorTextCapacity);
    return true;
}

bool PluginBase::getProductString(char* text) {
    trace("getProductString", static_cast<const char*>(productName));
    copyText(text, productName, kVendorTextCapacity);
    return true;
}

VstInt32 PluginBase::getVendorVersion() { return 1000; }

VstInt32 PluginBase::canDo(char* text) {
    // strcmp stops at the first difference, so a text without a terminator is read no further
    // than one byte past the longest answer.
    for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames"})
        if (std::strcmp(text, yes) == 0) return 1;
    // In VST 2, -1 is a definite no, while 0 would mean "don't know".
    return -1;
}

VstIntPtr PluginBase::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (index == kVendorEditorScale && value == kVendorEditorScaleValue) return editor && editor->setScale(opt) ? 1 : 0;
    if (index == kVendorQuietTrace) return traceQuietly(value, static_cast<const char*>(ptr));
    if (index != kBriskletVendorRenderEditorPng || !ptr || !editor) return 0;
    // A file path: read up to the longest path, and refused when it does not end within it.
    char path[260];
    const char* text = static_cast<const char*>(ptr);
    size_t length = 0;
    while (length < sizeof path && text[length]) ++length;
    // 259 characters and the terminator just fit; with 260 the loop finds no end and the call is
    // refused.
    if (length == sizeof path) return 0;
    std::memcpy(path, text, length + 1);
    return editor->renderToPng(path) ? 1 : 0;
}

VstIntPtr PluginBase::traceQuietly(VstIntPtr value, const char* text) {
    if (value == 1) {
        // Beginning again while a batch runs keeps its count, because the exchange returns true
        // and the reset is skipped.
        if (!untracedBatch.exchange(true)) untracedCalls.store(0, std::memory_order_relaxed);
        return 1;
    }
    // The value is tested first, so an unknown one does not end the batch. The exchange lets just
    // one caller end it and write its line.
    if (value != 0 || !untracedBatch.exchange(false)) return 0;
    // The text is read no further than its capacity, terminated or not.
    char said[kVendorQuietTextCapacity];
    copyText(said, text, sizeof said);
    DebugLog::writeUntraced(untracedCalls.exchange(0, std::memory_order_relaxed), said);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Block processing and MIDI

VstInt32 PluginBase::processEvents(VstEvents* events) {
    // deltaFrames counts from the start of the block that follows, so the frame count restarts
    // with each list. The new list replaces the old one, including events still waiting in it.
    samplesSinceEvents = 0;
    eventRead = eventWrite = 0;
    if (!events) return 1;
    // The host allots as many entries as it has events: the array is read through a pointer, past
    // the two entries the record declares.
    VstEvent* const* list = events->events;
    // Events beyond kEventQueueSize are left out.
    for (VstInt32 i = 0; i < events->numEvents && eventWrite < kEventQueueSize; ++i) {
        const VstEvent* event = list[i];
        // Other event types, such as SysEx, have a different layout and are skipped. The record is
        // copied because the host's memory need not outlast the block.
        if (event && event->type == kVstMidiType)
            std::memcpy(&eventQueue[eventWrite++], event, sizeof(VstMidiEvent));
    }
    return 1;
}

// In VST 2 this call adds to what the output buffers hold and processReplacing overwrites it; the
// mode character carries that difference to the mixer.
void PluginBase::process(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    processBlock(outputs, sampleFrames, '+');
}

void PluginBase::processReplacing(float** /*inputs*/, float** outputs, VstInt32 sampleFrames) {
    processBlock(outputs, sampleFrames, '=');
}

void PluginBase::readTimeInfo() {
    const VstTimeInfo* time = getTimeInfo(kVstPpqPosValid | kVstTempoValid);
    if (!time) return;  // no answer: keep the previous values
    // A tempo that is not a positive number below kMaxTempo counts as no tempo (NaN included).
    const double tempo = time->tempo > 0.0 && time->tempo < kMaxTempo ? time->tempo : 0.0;
    // At tempo 120 there are 2 beats a second, and over 500 ticks that is 0.004 beats per tick,
    // the same as 120 / 30000.
    tempoFactor.store(static_cast<float>(tempo * (1.0 / 30000.0)), std::memory_order_relaxed);
    // Four beats in frames, so every note value of the echo matches its label at any tempo.
    const double fourBeats = tempo > 0 ? sampleRateInt * 240.0 / tempo : 0.0;
    // A very slow tempo would exceed the int32_t range: 0.001 at 48000 Hz gives about 1.15e10. The
    // cap keeps the conversion defined.
    rateTempoProduct.store(static_cast<int32_t>(fourBeats < 1e9 ? fourBeats : 1e9), std::memory_order_relaxed);
    // A position beyond the float range counts as none, like NaN: the previous one stays.
    if (std::fabs(time->ppqPos) <= std::numeric_limits<float>::max())
        songPosition.store(static_cast<float>(time->ppqPos), std::memory_order_relaxed);
}

void PluginBase::processBlock(float** outputs, int32_t sampleFrames, int32_t mode) {
    if (!outputs || !outputs[0] || !outputs[1]) return;
    const ProcessingFpScope fpMode;
    // The loop never moves these pointers itself. The mixer receives their addresses and has to
    // advance them by m frames, or every sub-block would land on the same samples.
    float* left = outputs[0];
    float* right = outputs[1];
    int32_t remaining = sampleFrames;
    while (remaining > 0) {
        readTimeInfo();
        const int32_t m = remaining < subBlockLength ? remaining : subBlockLength;
        // Decided once per sub-block, so the mixer and the note control see the same tick.
        const int32_t tick = tickCountdown <= 0 ? 1 : 0;
        outputMixer->process(m, &left, &right, mode, tick);
        keyControl->advance(m, tick);
        // Adding the period instead of resetting carries the remainder over. At 44100 Hz a full
        // sub-block of 88 frames uses 22528 of the 22579 units; the 51 left add up until, about
        // once in 443 sub-blocks, one passes without a tick, which keeps the average at 500 a
        // second.
        if (tickCountdown <= 0) tickCountdown += tickPeriod;
        tickCountdown -= m * kTickUnitsPerFrame;
        samplesSinceEvents += m;
        // Events take effect between sub-blocks, after the frames they fall in have been rendered.
        // With 88-frame sub-blocks an event at frame 0 is heard from frame 88, and one at frame
        // 100 from frame 176. The loop stops at the first event not yet due, so the list must be
        // in time order.
        while (eventRead < eventWrite && samplesSinceEvents >= eventQueue[eventRead].deltaFrames)
            handleMidiEvent(eventQueue[eventRead++]);
        remaining -= m;
    }
}

void PluginBase::handleMidiEvent(const VstMidiEvent& event) {
    // The mask drops the channel, so all 16 channels play the same voices.
    const int status = static_cast<unsigned char>(event.midiData[0]) & 0xF0;
    const int d1 = static_cast<unsigned char>(event.midiData[1]);
    const int d2 = static_cast<unsigned char>(event.midiData[2]);
    switch (status) {
        case 0x90:
            // A note-on with velocity 0 is a note-off by MIDI convention and falls through to that
            // case.
            if (d2 & 0x7F) {
                keyControl->noteOn(d1 & 0x7F, d2 & 0x7F);
                break;
            }
            [[fallthrough]];
        case 0x80: keyControl->noteOff(d1 & 0x7F); break;
        case 0xB0: {
            if (d1 & 0x80) break;  // not a controller number
            const float v = static_cast<float>(d2 & 0x7F) * (1.0f / 127.0f);
            // The map sees every controller first, and the fixed ones then act as well, so
            // controller 7 sets the volume whatever the map does with it.
            midiCcMap->apply(*this, d1, v);
            switch (d1) {
                case kModulationWheel: setParameter(kModulation, v); break;
                case kChannelVolume: setParameter(kVolume, v); break;
                case kChannelPan: setParameter(kPan, v); break;
                case kAllNotesOff:
                case kMonoModeOn: keyControl->resetVoices(); break;
                default: break;
            }
            break;
        }
        case 0xE0: {
            // The second data byte holds the high seven bits. The centre position, 64 and 0, gives
            // 8192 / 16384 = 0.5; the highest, 16383, stays just below 1.
            const float x = static_cast<float>(((d2 & 0x7F) << 7) | (d1 & 0x7F)) * (1.0f / 16384.0f);
            setParameter(kBend, x);
            // setParameter does not notify the note control, so the bend is passed on separately.
            keyControl->setBend(x);
            break;
        }
        // Other messages, program change and aftertouch among them, are ignored.
        default: break;
    }
}
