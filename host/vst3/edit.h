// The VST 3 binary interface, controller part: the edit controller with its parameters, the host's
// component handler, MIDI mapping, units with their program lists, and the connection point with
// its messages.
#pragma once

#include "host/vst3/audio.h"

namespace vst3 {

// Lays down the binary contract through which the host and a plug-in's controller call each other:
// abstract classes whose virtual slots follow declaration order, and plain structs that the called
// side fills in. The host reads parameters and units by index, then addresses them by the id found
// there. User edits travel back through the component handler, while messages with attribute lists
// pass between connected points. Inserting, removing or reordering a virtual method shifts the
// slots after it, so calls into an already built plug-in would land in the wrong function.
class IPlugView;

using UnitID = int32;
using ProgramListID = int32;
using KnobMode = int32;
using CtrlNumber = int16;
using AttrID = const char*;

inline constexpr UnitID kRootUnitId = 0;
// The root unit carries this as its parent, so a walk up parentUnitId ends at -1, not at 0, which
// is the root itself.
inline constexpr UnitID kNoParentUnitId = -1;
// Found in programListId when a unit has no programs; test for it before passing the id to the
// program calls.
inline constexpr ProgramListID kNoProgramListId = -1;

// MIDI controller numbers beyond the 128 control changes, as IMidiMapping names them.
enum ControllerNumbers : int16 { kAfterTouch = 128, kPitchBend = 129, kCountCtrlNumber = 130 };

// The structs up to the pop are written by one binary and read by another, so both must agree on
// every offset. The assertions at the end hold them in place.
VST3_PACK_PUSH

struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16
    };
    // Names the parameter in later calls; it need not equal the index it was read at.
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // With n = 4 the five values sit at 0, 0.25, 0.5, 0.75 and 1 of the normalized range.
    int32 stepCount;  // 0: continuous; n: n + 1 discrete values
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    // Valid program indices run from 0 to programCount - 1.
    int32 programCount;
};

VST3_PACK_POP

// What restartComponent asks the host to read again.
enum RestartFlags : int32 {
    // The bits combine in one call: changed values and latency together give 4 | 8 = 12, so test
    // each with & instead of comparing the whole number.
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5
};

class IComponentHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    // A gesture is beginEdit, then performEdit for each movement, then endEdit, all with the same
    // id. The host relies on the brackets to know when the user holds the control while it records
    // automation.
    virtual tresult VST3CALL beginEdit(ParamID id) = 0;
    virtual tresult VST3CALL performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult VST3CALL endEdit(ParamID id) = 0;
    virtual tresult VST3CALL restartComponent(int32 flags) = 0;
};

class IComponentHandler2 : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
    virtual tresult VST3CALL setDirty(TBool state) = 0;
    virtual tresult VST3CALL requestOpenEditor(FIDString name) = 0;
    // Edits of several parameters made before finishGroupEdit belong to one user action, and each
    // still needs its own beginEdit and endEdit.
    virtual tresult VST3CALL startGroupEdit() = 0;
    virtual tresult VST3CALL finishGroupEdit() = 0;
};

class IEditController : public IPluginBase {
public:
    static constexpr Uid iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    // Takes the state saved by the audio component, so the controller can bring its parameter
    // values in line with it. The controller's own data goes through setState and getState.
    virtual tresult VST3CALL setComponentState(IBStream* state) = 0;
    virtual tresult VST3CALL setState(IBStream* state) = 0;
    virtual tresult VST3CALL getState(IBStream* state) = 0;
    virtual int32 VST3CALL getParameterCount() = 0;
    virtual tresult VST3CALL getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // As a function parameter String128 is only a pointer, so sizeof(string) gives the pointer's
    // size. The caller must provide all 128 characters, terminator included.
    virtual tresult VST3CALL getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult VST3CALL getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue VST3CALL normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue VST3CALL plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue VST3CALL getParamNormalized(ParamID id) = 0;
    // Updates the controller's copy only; the audio component gets the value separately, with the
    // parameter changes of a process call.
    virtual tresult VST3CALL setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3CALL setComponentHandler(IComponentHandler* handler) = 0;
    // The caller receives a reference that it must release, or null when there is no editor.
    virtual IPlugView* VST3CALL createView(FIDString name) = 0;
};

class IEditController2 : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
    virtual tresult VST3CALL setKnobMode(KnobMode mode) = 0;
    // With onlyCheck set, the call just asks whether help exists and opens nothing.
    virtual tresult VST3CALL openHelp(TBool onlyCheck) = 0;
    virtual tresult VST3CALL openAboutBox(TBool onlyCheck) = 0;
};

class IMidiMapping : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
    // Use id only when the call succeeds. Controller numbers run from 0 to 129, so a lookup table
    // needs kCountCtrlNumber = 130 entries per channel.
    virtual tresult VST3CALL getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                         ParamID& id) = 0;
};

class IUnitInfo : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
    virtual int32 VST3CALL getUnitCount() = 0;
    virtual tresult VST3CALL getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 VST3CALL getProgramListCount() = 0;
    // Takes a position in the list of lists, whereas the program calls below take the
    // ProgramListID it reports.
    virtual tresult VST3CALL getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult VST3CALL getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult VST3CALL getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                            String128 attributeValue) = 0;
    // The answer is a tresult, in which kResultTrue is 0: compare against it, since a plain truth
    // test would invert the meaning.
    virtual tresult VST3CALL hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult VST3CALL getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                                 String128 name) = 0;
    virtual UnitID VST3CALL getSelectedUnit() = 0;
    virtual tresult VST3CALL selectUnit(UnitID unitId) = 0;
    virtual tresult VST3CALL getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                          UnitID& unitId) = 0;
    // The first argument is a program list's id when programIndex is 0 or more, and a unit's id
    // when programIndex is negative.
    virtual tresult VST3CALL setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};

// The host's side of units: told when a program list's names change.
class IUnitHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
    virtual tresult VST3CALL notifyUnitSelection(UnitID unitId) = 0;
    virtual tresult VST3CALL notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;  // -1: all
};

class IAttributeList : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
    virtual tresult VST3CALL setInt(AttrID id, int64 value) = 0;
    virtual tresult VST3CALL getInt(AttrID id, int64& value) = 0;
    virtual tresult VST3CALL setFloat(AttrID id, double value) = 0;
    virtual tresult VST3CALL getFloat(AttrID id, double& value) = 0;
    virtual tresult VST3CALL setString(AttrID id, const TChar* string) = 0;
    // The size counts bytes, not characters: a buffer of 128 TChar is passed as 256.
    virtual tresult VST3CALL getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult VST3CALL setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    // Gives out a pointer to the list's own storage, so copy the bytes if they must outlive the
    // list or a later change to it.
    virtual tresult VST3CALL getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;
};

class IMessage : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
    virtual FIDString VST3CALL getMessageID() = 0;
    virtual void VST3CALL setMessageID(FIDString id) = 0;
    // The list belongs to the message; do not use it after releasing the message.
    virtual IAttributeList* VST3CALL getAttributes() = 0;
};

class IConnectionPoint : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    // Each side is given the other, so a two-way link takes two calls, and disconnect must undo
    // both before either object goes away.
    virtual tresult VST3CALL connect(IConnectionPoint* other) = 0;
    virtual tresult VST3CALL disconnect(IConnectionPoint* other) = 0;
    virtual tresult VST3CALL notify(IMessage* message) = 0;
};

// ---- Layout --------------------------------------------------------------------------------------
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, title) == 4 &&
              offsetof(ParameterInfo, shortTitle) == 260 && offsetof(ParameterInfo, units) == 516 &&
              offsetof(ParameterInfo, stepCount) == 772 && offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);
// Two 4-byte ids put name at 8; its 128 two-byte characters take 256 bytes, so programListId lands
// at 264 and the size is 268.
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8 && offsetof(UnitInfo, programListId) == 264);
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, name) == 4 &&
              offsetof(ProgramListInfo, programCount) == 260);

}  // namespace vst3
