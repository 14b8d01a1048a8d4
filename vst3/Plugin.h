// Brisklet as a VST 3 plug-in: one object that is the component (audio processor, buses, state)
// and its edit controller (parameters, MIDI mapping, program list, editor view) together. It drives
// the instrument linked into this module through the shared binding layer, as the other formats
// do, and translates VST 3's calls into the instrument's VST 2 ones.
//
// Parameter ids (the same as their indices):
//   0 .. 28     the instrument's parameters, in its own order
//   29          the program (0 .. 255), flagged as the program-change parameter
//   30 .. 157   MIDI control changes 0 .. 127, and 158 pitch bend: hidden parameters that the
//               host's MIDI mapping points controllers at; the plug-in turns each point back into
//               the MIDI message it stands for, so the instrument's own controller map (Brisklet.ini)
//               and its fixed controllers see MIDI as a VST 2 host delivers it.
//
// Threads: process() on the host's audio thread, everything else on its main thread, as VST 3
// hosts call them.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "binding/BankState.h"
#include "binding/EventScheduler.h"
#include "binding/Instrument.h"
#include "host/vst3/audio.h"
#include "host/vst3/edit.h"
#include "host/vst3/view.h"

namespace brisklet_vst3 {

using namespace vst3;

inline constexpr ParamID kProgramParam = binding::kParamCount;
inline constexpr ParamID kFirstControllerParam = kProgramParam + 1;
inline constexpr int kControllerParams = 129;  // control changes 0..127 and pitch bend
inline constexpr ParamID kPitchBendParam = kFirstControllerParam + 128;
inline constexpr int kParameterCount = kFirstControllerParam + kControllerParams;

// The plug-in's class id, fixed for good: hosts keep it in their projects.
inline constexpr Uid kPluginClassId = makeUid(0x6B1F2C4E, 0x9A3D4B57, 0x8E21C0D4, 0x5F7A9B13);

class EditorView;

// IComponent and IEditController both have setState and getState of the same signature, and one
// override in a class deriving from both would serve both. These two give each its own: the
// component's is the bank, the controller's is empty (its part of a project is the component's).
class ComponentSide : public IComponent {
public:
    tresult VST3CALL setState(IBStream* state) override { return readBank(state); }
    tresult VST3CALL getState(IBStream* state) override { return writeBank(state); }

protected:
    virtual tresult readBank(IBStream* state) = 0;
    virtual tresult writeBank(IBStream* state) = 0;
};

class ControllerSide : public IEditController {
public:
    tresult VST3CALL setState(IBStream*) override { return kResultOk; }
    tresult VST3CALL getState(IBStream*) override { return kResultOk; }
};

class Plugin final : public ComponentSide,
                     public IAudioProcessor,
                     public ControllerSide,
                     public IMidiMapping,
                     public IUnitInfo,
                     private binding::InstrumentListener {
public:
    Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // FUnknown
    tresult VST3CALL queryInterface(const TUID iid, void** object) override;
    uint32 VST3CALL addRef() override;
    uint32 VST3CALL release() override;

    // IPluginBase (for the component and the controller alike)
    tresult VST3CALL initialize(FUnknown* context) override;
    tresult VST3CALL terminate() override;

    // IComponent
    tresult VST3CALL getControllerClassId(TUID classId) override;
    tresult VST3CALL setIoMode(IoMode) override { return kResultOk; }
    int32 VST3CALL getBusCount(MediaType type, BusDirection dir) override;
    tresult VST3CALL getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult VST3CALL getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kResultFalse; }
    tresult VST3CALL activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult VST3CALL setActive(TBool state) override;

    // IAudioProcessor
    tresult VST3CALL setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts) override;
    tresult VST3CALL getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult VST3CALL canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultTrue : kResultFalse; }
    uint32 VST3CALL getLatencySamples() override { return 0; }
    tresult VST3CALL setupProcessing(ProcessSetup& setup) override;
    tresult VST3CALL setProcessing(TBool) override { return kResultOk; }
    tresult VST3CALL process(ProcessData& data) override;
    uint32 VST3CALL getTailSamples() override;

    // IEditController
    tresult VST3CALL setComponentState(IBStream*) override { return kResultOk; }  // the component is this object
    int32 VST3CALL getParameterCount() override { return kParameterCount; }
    tresult VST3CALL getParameterInfo(int32 index, ParameterInfo& info) override;
    tresult VST3CALL getParamStringByValue(ParamID id, ParamValue value, String128 string) override;
    tresult VST3CALL getParamValueByString(ParamID id, TChar* string, ParamValue& value) override;
    ParamValue VST3CALL normalizedParamToPlain(ParamID id, ParamValue value) override;
    ParamValue VST3CALL plainParamToNormalized(ParamID id, ParamValue plain) override;
    ParamValue VST3CALL getParamNormalized(ParamID id) override;
    tresult VST3CALL setParamNormalized(ParamID id, ParamValue value) override;
    tresult VST3CALL setComponentHandler(IComponentHandler* handler) override;
    IPlugView* VST3CALL createView(FIDString name) override;

    // IMidiMapping
    tresult VST3CALL getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber number, ParamID& id) override;

    // IUnitInfo: one unit, the root, with one program list of the bank's 256 programs.
    int32 VST3CALL getUnitCount() override { return 1; }
    tresult VST3CALL getUnitInfo(int32 index, UnitInfo& info) override;
    int32 VST3CALL getProgramListCount() override { return 1; }
    tresult VST3CALL getProgramListInfo(int32 index, ProgramListInfo& info) override;
    tresult VST3CALL getProgramName(ProgramListID list, int32 program, String128 name) override;
    tresult VST3CALL getProgramInfo(ProgramListID, int32, CString, String128) override { return kResultFalse; }
    tresult VST3CALL hasProgramPitchNames(ProgramListID, int32) override { return kResultFalse; }
    tresult VST3CALL getProgramPitchName(ProgramListID, int32, int16, String128) override { return kResultFalse; }
    UnitID VST3CALL getSelectedUnit() override { return kRootUnitId; }
    tresult VST3CALL selectUnit(UnitID id) override { return id == kRootUnitId ? kResultOk : kResultFalse; }
    tresult VST3CALL getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& id) override;
    tresult VST3CALL setUnitProgramData(int32, int32, IBStream*) override { return kNotImplemented; }

    // For the editor view (main thread).
    binding::Instrument* instrument() { return driver.get(); }
    void viewClosing(EditorView* view);

private:
    ~Plugin();  // through release()

    // The component's state: the whole bank in the shared stream format.
    tresult readBank(IBStream* state) override;
    tresult writeBank(IBStream* state) override;

    bool ready() const { return driver != nullptr; }
    void applyProgram(int program);
    void rememberProgram(int program);                   // its values now, into saved
    void recallProgram(int program, float* values) const;  // its values as saved
    void scheduleInput(ProcessData& data);
    void applyPoint(ParamID id, int32 offset, ParamValue value);
    void applyEvent(const Event& event);
    void reportMovedParameters(ProcessData& data);
    void notifyProgramNames();
    static bool usableOutput(const ProcessData& data);
    bool continues(const ProcessContext& context) const;
    void expectNext(const ProcessContext& context, int32 frames);

    // InstrumentListener: what the instrument tells its host.
    void parameterAutomated(int index, float value) override;
    void beginEdit(int index) override;
    void endEdit(int index) override;
    bool sizeWindow(int width, int height) override;

    std::atomic<uint32> references{1};
    std::unique_ptr<binding::Instrument> driver;
    std::unique_ptr<binding::EventScheduler> scheduler;
    IComponentHandler* handler = nullptr;  // the host's, referenced while held
    IUnitHandler* unitHandler = nullptr;   // the same host object's unit handler, when it has one
    EditorView* view = nullptr;            // the open view, not referenced (it references this)
    double sampleRate = 44100;
    int maxBlock = 1024;
    struct ExpectedContext {
        bool valid = false;
        uint32 state = 0;
        double tempo = 0;
        int32 numerator = 0, denominator = 0;
        int64 samples = 0;
        double quarters = 0;
    } expected;  // the process context that would say nothing new (audio thread)
    binding::QuarterStep contextStep;  // how far a playing context moves in a block (audio thread)

    // Values other programs held when they were left: the instrument keeps every program, but
    // reading a program that is not current means selecting it, which a running instance must not
    // hear. The audio thread writes a program's entry when a program change leaves it; the main
    // thread reads it (getState) through the entry's sequence count, retrying while it is odd or
    // moves.
    struct SavedProgram {
        std::atomic<uint32> sequence{0};
        std::atomic<float> values[binding::kParamCount];
    };
    std::unique_ptr<SavedProgram[]> saved;
    float defaults[binding::kParamCount] = {};  // the "Default" program's values at creation

    // The audio thread, while it is in process: a parameter the instrument moves on it came from
    // MIDI and goes back to the host as an output parameter change.
    std::atomic<std::thread::id> audioThread{};
    std::atomic<uint32> movedInProcess{0};  // bit i: parameter i moved by the instrument in process
    float fixedSeen[4] = {};                // Volume, Pan, Modulation, Bend as last reported
    std::atomic<int32> pendingProgram{-1};  // chosen by the main thread while processing
    std::atomic<float> controllerValues[kControllerParams];
};

}  // namespace brisklet_vst3
