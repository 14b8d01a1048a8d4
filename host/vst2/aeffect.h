// The VST 2 binary interface: the records, opcodes and constants that plug-ins and hosts agree on.
// Declared from the published facts of the interface; no SDK header is used.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// The calling convention is part of each function pointer's type: caller and callee have to agree
// on who clears the stack, whatever default the compiler is set to.
#define VSTCALL __cdecl
#else
#define VSTCALL
#endif

using VstInt32 = int32_t;
using VstIntPtr = intptr_t;

// Declared ahead because the function types below take an AEffect pointer while the record itself
// has members of those types.
struct AEffect;

using audioMasterCallback = VstIntPtr(VSTCALL*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                VstIntPtr value, void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr(VSTCALL*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                  VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void(VSTCALL*)(AEffect* effect, float** inputs, float** outputs,
                                          VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void(VSTCALL*)(AEffect* effect, double** inputs, double** outputs,
                                                VstInt32 sampleFrames);
using AEffectSetParameterProc = void(VSTCALL*)(AEffect* effect, VstInt32 index, float value);
using AEffectGetParameterProc = float(VSTCALL*)(AEffect* effect, VstInt32 index);

// Four-character code, first character in the most significant byte.
constexpr VstInt32 fourCharCode(char a, char b, char c, char d) {
    // Each character passes through uint8_t first, so a negative char cannot spread its sign bit
    // over the higher bytes; the shifts are done unsigned and converted to VstInt32 at the end.
    return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                 (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                 (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                 static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

// 'V' 0x56, 's' 0x73, 't' 0x74 and 'P' 0x50 give 0x56737450. The AudioEffect constructor puts it
// in the record's first field.
constexpr VstInt32 kEffectMagic = fourCharCode('V', 's', 't', 'P');

// The interface's text lengths, terminator included: what hosts allot for the plug-in's text
// answers, and how far a text the host passes is read.
constexpr size_t kParamTextCapacity = 32;    // parameter names, labels and displays (extended length)
constexpr size_t kProgramNameCapacity = 24;  // program names
constexpr size_t kEffectNameCapacity = 32;   // the effect name
constexpr size_t kVendorTextCapacity = 64;   // vendor and product strings

// Shared memory between plug-in and host, so the order, type and size of the fields are fixed.
// Pointers and VstIntPtr fields make the offsets differ between 32-bit and 64-bit builds; the
// layout checks at the end of the header cover both.
struct AEffect {
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;  // accumulating
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    // Set to the AudioEffect by its constructor; the static entry functions find their instance
    // through it.
    void* object;  // the plug-in's C++ instance
    void* user;    // the host's
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;  // overwriting
    AEffectProcessDoubleProc processDoubleReplacing;
    // Keeps the record at its agreed size: on x86_64 it starts at offset 136, and 136 + 56 = 192.
    char future[56];
};

// Single bits, combined in AEffect::flags and switched through AudioEffect::setFlag. An instance
// with an editor that is also a synth has 1 + 256 = 257.
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,
    effFlagsHasVu = 1 << 2,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host -> plug-in.
enum AEffectOpcodes : VstInt32 {
    // These numbers are the interface itself and cannot be renumbered. The gaps are opcodes not
    // declared here; the dispatchers answer them with 0 through their default case.
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetNumProgramCategories = 28,
    effGetProgramNameIndexed = 29,
    effCopyProgram = 30,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effStartProcess = 71,
    effStopProcess = 72,
};

// The text capacity a host allots to an opcode that answers with a text, 0 for every other opcode.
constexpr size_t textAnswerCapacity(VstInt32 opcode) {
    switch (opcode) {
        // Both program name opcodes write a name of the same kind, so they share one capacity: 23
        // characters and the terminator.
        case effGetProgramName:
        case effGetProgramNameIndexed: return kProgramNameCapacity;
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName: return kParamTextCapacity;
        case effGetEffectName: return kEffectNameCapacity;
        case effGetVendorString:
        case effGetProductString: return kVendorTextCapacity;
        // Opcodes that carry a text towards the plug-in, such as effSetProgramName and effCanDo,
        // end here too: nothing is written into the host's buffer for them.
        default: return 0;
    }
}

// effVendorSpecific calls that Brisklet answers (index, value, ptr, opt as named):
//  - Editor scale, the convention some hosts use for a VST 2 editor on a high-density screen:
//    index kVendorEditorScale, value kVendorEditorScaleValue, opt = the scale factor (1 = 100 %).
//  - Untraced batches, for the format bindings' own traffic (reading or restoring the whole bank):
//    index kVendorQuietTrace, value 1 starts a batch whose calls are not traced line by line;
//    value 0 ends it, and the debug log gets one line naming ptr's text (a zero-terminated text of
//    at most kVendorQuietTextCapacity bytes, or null) and how many calls went untraced.
// Each answers 1 when taken, 0 otherwise.
constexpr VstInt32 kVendorEditorScale = fourCharCode('P', 'r', 'e', 'S');
constexpr VstIntPtr kVendorEditorScaleValue = fourCharCode('A', 'e', 'C', 's');
constexpr VstInt32 kVendorQuietTrace = fourCharCode('B', 'K', 'q', 't');
constexpr size_t kVendorQuietTextCapacity = 64;

// Plug-in -> host.
enum AudioMasterOpcodes : VstInt32 {
    // Sent through AudioEffect::callHost. The numbering is separate from the host's opcodes above:
    // 0 is effOpen in one direction and audioMasterAutomate in the other.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
};

// Virtual keys of effEditKeyDown / effEditKeyUp and their modifier bits.
enum VstVirtualKey : VstInt32 { VKEY_LEFT = 11, VKEY_UP = 12, VKEY_RIGHT = 13, VKEY_DOWN = 14 };
// Bits that may be combined, unlike the virtual keys, which are plain numbers: shift with control
// arrives as 1 + 8 = 9.
enum VstModifierKey : VstInt32 { MODIFIER_SHIFT = 1, MODIFIER_ALTERNATE = 2, MODIFIER_COMMAND = 4, MODIFIER_CONTROL = 8 };

enum VstEventTypes : VstInt32 { kVstMidiType = 1, kVstSysExType = 6 };

// The common form of every event. Read type first, then cast to the record it names; the four
// leading fields sit at the same offsets in VstMidiEvent.
struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};

struct VstEvents {
    VstInt32 numEvents;
    VstIntPtr reserved;
    // Loop up to numEvents, not to the declared 2. For the same reason sizeof(VstEvents) does not
    // give the size of a received list, and copying the struct by value keeps two pointers at
    // most.
    VstEvent* events[2];  // hosts allocate as many entries as they need
};

// Overlays VstEvent: after the four shared fields, the 16 bytes from noteLength to reserved2 (4 +
// 4 + 4 + 4 single bytes) take the place of data.
struct VstMidiEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    // Plain char is signed on x86, so a status byte 0x90 reads as -112; convert to an unsigned
    // byte before comparing or masking.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Bits of VstTimeInfo::flags. The Valid bits say which fields the host has filled, so test the bit
// before reading its field: kVstTempoValid (1024) before tempo, for example.
enum VstTimeInfoFlags : VstInt32 {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

// Eight doubles and then six 32-bit integers, 64 + 24 = 88 bytes without padding, which is why one
// set of checks serves both layouts.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

enum VstPinPropertiesFlags : VstInt32 { kVstPinIsActive = 1, kVstPinIsStereo = 2, kVstPinUseSpeaker = 4 };

// All members have fixed sizes: 64 + 4 + 4 + 8 + 48 = 128 bytes in either build.
struct VstPinProperties {
    char label[64];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[8];
    char future[48];
};

// Not a Windows RECT: the coordinates are 16 bits wide and top comes before left, so the two
// cannot be cast to each other.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// The four single-byte members fill offsets 68 to 71, so parentCategoryIndex lands on 72 without
// padding.
struct MidiProgramName {
    VstInt32 thisProgramIndex;
    char name[64];
    char midiProgram;
    char midiBankMsb;
    char midiBankLsb;
    char reserved;
    VstInt32 parentCategoryIndex;
    VstInt32 flags;
};

struct MidiProgramCategory {
    VstInt32 thisCategoryIndex;
    char name[64];
    VstInt32 parentCategoryIndex;
    VstInt32 flags;
};

// Both indexes are ahead of the text here, which puts keyName at offset 8; in the two records
// above, name is at offset 4.
struct MidiKeyName {
    VstInt32 thisProgramIndex;
    VstInt32 thisKeyNumber;
    char keyName[64];
    VstInt32 reserved;
    VstInt32 flags;
};

// Text sizes that hosts allocate for the dispatcher's string calls.
enum VstStringConstants {
    kVstMaxProgNameLen = 24,
    // Smaller than kParamTextCapacity: textAnswerCapacity gives 32 for parameter texts, not this
    // 8, which would leave room for seven characters.
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
};

// Layout checks: both the 32-bit Windows layout and the x86_64 layout.
#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(AEffect) == 192);
// On x86_64 four bytes of padding follow magic and four follow flags, since an 8-byte member comes
// next in both places.
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
// numEvents takes 4 bytes and 4 of padding, then reserved takes 8.
static_assert(offsetof(VstEvents, events) == 16);
#else
static_assert(sizeof(AEffect) == 144);
static_assert(offsetof(AEffect, uniqueID) == 72);
static_assert(offsetof(AEffect, processReplacing) == 80);
// Without padding: 4 bytes for numEvents and 4 for reserved.
static_assert(offsetof(VstEvents, events) == 8);
#endif
// The records from here on hold no pointers or pointer-sized integers, so the same numbers must
// hold in both builds.
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(MidiProgramName) == 80);
static_assert(sizeof(MidiProgramCategory) == 76);
static_assert(sizeof(MidiKeyName) == 80);
