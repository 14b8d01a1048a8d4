// The VST 3 binary interface, audio part: the component with its buses, the audio processor, the
// process data with its buffers, parameter value queues, events and the host's process context.
#pragma once

#include "host/vst3/base.h"

namespace vst3 {

using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using Sample32 = float;
using Sample64 = double;
using TSamples = int64;
using TQuarterNotes = double;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;

// MediaType, BusDirection and BusType are all plain int32, so the compiler can't catch swapped
// arguments: getBusCount(kOutput, kAudio) passes (1, 0), which reads as event buses in the input
// direction.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum BusFlags : uint32 { kDefaultActive = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };

// An arrangement has one bit per speaker, so kStereo is 1 | 2 = 3 and the number of set bits is
// the channel count.
inline constexpr SpeakerArrangement kSpeakerL = 1, kSpeakerR = 2;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// Packing only caps alignment. No member up to the matching pop needs more than 8 bytes, so
// neither cap moves a field.
VST3_PACK_PUSH

struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    // 128 UTF-16 units including the terminator, 256 bytes in all: the name fills offsets 12 to
    // 267, and busType follows at 268 without padding.
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    // The three int32 fields end at 12 and a double needs 8-byte alignment, so 4 bytes of padding
    // put this at 16.
    double sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;  // bit i: channel i holds zeros only
    // Nothing in this record tells which pointer is meant; ProcessData::symbolicSampleSize decides
    // it for the whole call. The union sits at 16 on every target, and the 8-byte alignment of
    // silenceFlags keeps the size at 24 even where pointers take 4 bytes.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

// ---- Events -------------------------------------------------------------------------------------
struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;  // 0..1
    int32 length;
    int32 noteId;
};

// The fields are not in the order of NoteOnEvent: tuning is at 12 here but at 4 there, and
// velocity at 4 instead of 8. Reading one through the other's union member gives wrong values, not
// an error.
struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct DataEvent {
    uint32 size;
    uint32 type;
    // Only the pointer travels in the event. A copy of the event still refers to the sender's
    // bytes, so data needed later must be copied out by size.
    const uint8* bytes;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};

struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    // Three uint32 fields end at 12. A 4-byte pointer fits there, while an 8-byte one moves to 16,
    // which gives sizes of 16 and 24.
    const TChar* text;
};

struct ChordEvent {
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

// One int16 fewer than ChordEvent: the fields end at 6, and 2 bytes of padding bring text to 8,
// the same offset as there.
struct ScaleEvent {
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

struct LegacyMIDICCOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

struct Event {
    // These numbers are part of the binary interface and select the union member below. They must
    // not be renumbered, and a receiver has to pass over types it does not handle.
    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535
    };
    enum EventFlags : uint16 { kIsLive = 1 };
    int32 busIndex;
    // Counted in samples from the start of the current block, not from the start of the project.
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    // Only the member named by type may be read. The whole event is 48 bytes on every target for
    // different reasons: with 8-byte pointers the text expression event is largest at 24, while
    // with 4-byte pointers it is NoteOnEvent, whose 20 bytes are rounded up to 24 by the double's
    // alignment.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

// ---- The host's process context -----------------------------------------------------------------
struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext {
    // Two kinds of bits share this word: what the transport is doing (playing, cycling, recording)
    // and which fields below hold usable values. A playing host that supplies only a tempo sends 2
    // + 1024 = 1026. The gaps between the bits belong to the interface, so the values can't be
    // closed up.
    enum StatesAndFlags : uint32 {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18
    };
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    // kCycleValid covers both ends of the cycle. It is separate from kCycleActive, so a range can
    // be given while looping is off.
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    // Meaningful only with kTempoValid set; without that check a calculation may divide by an
    // unset tempo.
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// Restores the includer's packing; without it, structures declared after this header would inherit
// the cap.
VST3_PACK_POP

// ---- Parameter changes --------------------------------------------------------------------------
class IParamValueQueue : public FUnknown {
public:
    // The words are written alike for every platform, and makeUid puts the bytes in the platform's
    // order. Bytes copied from a memory dump on Windows would not fit here.
    static constexpr Uid iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    // Declaration order is the binary interface. FUnknown's three methods take slots 0 to 2 and
    // this one takes slot 3; inserting, removing or reordering a method makes callers built
    // against the interface call the wrong one.
    virtual ParamID VST3CALL getParameterId() = 0;
    virtual int32 VST3CALL getPointCount() = 0;
    virtual tresult VST3CALL getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult VST3CALL addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

class IParameterChanges : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32 VST3CALL getParameterCount() = 0;
    virtual IParamValueQueue* VST3CALL getParameterData(int32 index) = 0;
    // The id is passed by const reference, so the caller hands over an address. Taking it by value
    // instead would change the binary call.
    virtual IParamValueQueue* VST3CALL addParameterData(const ParamID& id, int32& index) = 0;
};

class IEventList : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
    virtual int32 VST3CALL getEventCount() = 0;
    virtual tresult VST3CALL getEvent(int32 index, Event& event) = 0;
    virtual tresult VST3CALL addEvent(Event& event) = 0;
};

// A second packed section, because ProcessData needs the interface names declared above it.
VST3_PACK_PUSH
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    // Counts buses, not channels. With one stereo 32-bit output, numOutputs is 1,
    // outputs[0].numChannels is 2, and the last right-hand sample is
    // outputs[0].channelBuffers32[1][numSamples - 1].
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    // The host may leave this null, so it needs a check before its state bits are read.
    ProcessContext* processContext;
};
VST3_PACK_POP

// ---- The component and its audio processor ------------------------------------------------------
class IComponent : public IPluginBase {
public:
    // Hides the iid inherited from IPluginBase. Without this line IComponent::iid would still
    // compile but name the base interface.
    static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    // An array parameter is really a pointer: the method writes 16 bytes into the caller's
    // storage, and the compiler does not check its size.
    virtual tresult VST3CALL getControllerClassId(TUID classId) = 0;
    virtual tresult VST3CALL setIoMode(IoMode mode) = 0;
    virtual int32 VST3CALL getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult VST3CALL getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult VST3CALL getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult VST3CALL activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult VST3CALL setActive(TBool state) = 0;
    virtual tresult VST3CALL setState(IBStream* state) = 0;
    virtual tresult VST3CALL getState(IBStream* state) = 0;
};

// Not derived from IComponent, so a host reaches it through queryInterface. An object that
// implements both has a separate vtable pointer for each, and must convert itself to the requested
// interface before storing it in the void pointer.
class IAudioProcessor : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    virtual tresult VST3CALL setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                int32 numOuts) = 0;
    virtual tresult VST3CALL getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    // The answer is a tresult, not a bool: kResultTrue is 0 and kResultFalse is 1, so testing it
    // directly as a condition reads it backwards.
    virtual tresult VST3CALL canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 VST3CALL getLatencySamples() = 0;
    // Comes while the component is inactive; then follow IComponent::setActive with 1,
    // setProcessing with 1 and the process calls. Buffers sized from maxSamplesPerBlock can
    // therefore be allocated before audio runs.
    virtual tresult VST3CALL setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult VST3CALL setProcessing(TBool state) = 0;
    virtual tresult VST3CALL process(ProcessData& data) = 0;
    virtual uint32 VST3CALL getTailSamples() = 0;
};

inline constexpr uint32 kNoTail = 0;
// A marker, not a length. Compare with it before doing arithmetic, since adding 1 wraps to 0,
// which is kNoTail.
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFF;

// ---- Layout --------------------------------------------------------------------------------------
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, channelCount) == 8 && offsetof(BusInfo, name) == 12 &&
              offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12 && offsetof(RoutingInfo, channel) == 8);
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, maxSamplesPerBlock) == 8 &&
              offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(NoteOnEvent) == 20 && offsetof(NoteOnEvent, pitch) == 2 && offsetof(NoteOnEvent, tuning) == 4 &&
              offsetof(NoteOnEvent, velocity) == 8 && offsetof(NoteOnEvent, length) == 12 &&
              offsetof(NoteOnEvent, noteId) == 16);
static_assert(sizeof(NoteOffEvent) == 16 && offsetof(NoteOffEvent, velocity) == 4 && offsetof(NoteOffEvent, noteId) == 8 &&
              offsetof(NoteOffEvent, tuning) == 12);
static_assert(sizeof(DataEvent) == (kWide ? 16 : 12) && offsetof(DataEvent, bytes) == 8);
static_assert(sizeof(PolyPressureEvent) == 12 && offsetof(PolyPressureEvent, noteId) == 8);
static_assert(sizeof(NoteExpressionValueEvent) == 16 && offsetof(NoteExpressionValueEvent, value) == 8);
static_assert(sizeof(NoteExpressionTextEvent) == (kWide ? 24 : 16) && offsetof(NoteExpressionTextEvent, text) == (kWide ? 16 : 12));
static_assert(sizeof(ChordEvent) == (kWide ? 16 : 12) && offsetof(ChordEvent, text) == 8);
static_assert(sizeof(ScaleEvent) == (kWide ? 16 : 12) && offsetof(ScaleEvent, text) == 8);
static_assert(sizeof(LegacyMIDICCOutEvent) == 4);
// The union sits at 24 on every target: it holds a double (and on 64-bit a pointer), so it is
// 8-aligned after the 20 bytes of header. A union at 20 would make every note unreadable.
static_assert(offsetof(Event, sampleOffset) == 4 && offsetof(Event, ppqPosition) == 8 && offsetof(Event, flags) == 16 &&
              offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24 && offsetof(Event, noteOff) == 24 &&
              offsetof(Event, data) == 24 && sizeof(Event) == 48);
static_assert(sizeof(Chord) == 4 && sizeof(FrameRate) == 8);
// The last field ends at 108; the 8-byte alignment rounds the size up to 112.
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
              offsetof(ProcessContext, projectTimeSamples) == 16 && offsetof(ProcessContext, systemTime) == 24 &&
              offsetof(ProcessContext, continousTimeSamples) == 32 && offsetof(ProcessContext, projectTimeMusic) == 40 &&
              offsetof(ProcessContext, barPositionMusic) == 48 && offsetof(ProcessContext, cycleStartMusic) == 56 &&
              offsetof(ProcessContext, cycleEndMusic) == 64 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, timeSigNumerator) == 80 && offsetof(ProcessContext, timeSigDenominator) == 84 &&
              offsetof(ProcessContext, chord) == 88 && offsetof(ProcessContext, smpteOffsetSubframes) == 92 &&
              offsetof(ProcessContext, frameRate) == 96 && offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(offsetof(ProcessData, numSamples) == 8 && offsetof(ProcessData, numOutputs) == 16);
// Five int32 fields end at 20. Seven 4-byte pointers then give 20 + 28 = 48, while 8-byte pointers
// start at 24 after padding and give 24 + 56 = 80.
static_assert(kWide ? (offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32 &&
                       offsetof(ProcessData, inputParameterChanges) == 40 &&
                       offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56 &&
                       offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72 &&
                       sizeof(ProcessData) == 80)
                    : (offsetof(ProcessData, inputs) == 20 && offsetof(ProcessData, outputs) == 24 &&
                       offsetof(ProcessData, inputParameterChanges) == 28 &&
                       offsetof(ProcessData, outputParameterChanges) == 32 && offsetof(ProcessData, inputEvents) == 36 &&
                       offsetof(ProcessData, outputEvents) == 40 && offsetof(ProcessData, processContext) == 44 &&
                       sizeof(ProcessData) == 48));

}  // namespace vst3
