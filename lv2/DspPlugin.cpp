// Brisklet_dsp.so: the instrument as an LV2 plug-in. Each instance loads the bundle's Brisklet.so
// and drives it through its VST 2 entry point, dispatcher, setParameter and processReplacing, as a
// VST 2 host does. The instrument so stays the one binary that every VST 2 test covers, and this
// binding learns nothing of its classes: it translates ports, atoms and the state into host calls.
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "host/vst2/aeffect.h"
#include "lv2/BankState.h"
#include "lv2/Ports.h"
#include "tools/PluginLibrary.h"

namespace {

constexpr int kParamCount = lv2state::kParamCount;
constexpr int kMaxEvents = 512;        // MIDI events handed over per processReplacing call
constexpr int kDefaultBlock = 1024;    // frames announced when the host gives no block length
constexpr uint32_t kNotifyEventBytes = 80;  // room one ParameterChange event takes, with slack

struct Uris {
    LV2_URID atomBlank, atomObject, atomChunk, atomInt, atomLong, atomFloat, atomDouble, atomSequence;
    LV2_URID midiEvent;
    LV2_URID timePosition, timeBar, timeBarBeat, timeBeat, timeBeatsPerBar, timeBeatUnit, timeBeatsPerMinute,
        timeSpeed, timeFrame;
    LV2_URID maxBlockLength, nominalBlockLength;
    LV2_URID parameterChange, parameterIndex, parameterValue, bank;

    explicit Uris(LV2_URID_Map* map) {
        auto m = [map](const char* uri) { return map->map(map->handle, uri); };
        atomBlank = m(LV2_ATOM__Blank), atomObject = m(LV2_ATOM__Object), atomChunk = m(LV2_ATOM__Chunk);
        atomInt = m(LV2_ATOM__Int), atomLong = m(LV2_ATOM__Long), atomFloat = m(LV2_ATOM__Float);
        atomDouble = m(LV2_ATOM__Double), atomSequence = m(LV2_ATOM__Sequence);
        midiEvent = m(LV2_MIDI__MidiEvent);
        timePosition = m(LV2_TIME__Position), timeBar = m(LV2_TIME__bar), timeBarBeat = m(LV2_TIME__barBeat);
        timeBeat = m(LV2_TIME__beat), timeBeatsPerBar = m(LV2_TIME__beatsPerBar);
        timeBeatUnit = m(LV2_TIME__beatUnit), timeBeatsPerMinute = m(LV2_TIME__beatsPerMinute);
        timeSpeed = m(LV2_TIME__speed), timeFrame = m(LV2_TIME__frame);
        maxBlockLength = m(LV2_BUF_SIZE__maxBlockLength), nominalBlockLength = m(LV2_BUF_SIZE__nominalBlockLength);
        parameterChange = m(kParameterChangeUri), parameterIndex = m(kParameterIndexUri);
        parameterValue = m(kParameterValueUri), bank = m(kBankStateUri);
    }

    // The value of a numeric atom of any of the four number types, or false.
    bool number(const LV2_Atom* atom, double& out) const {
        if (atom == nullptr) return false;
        const void* body = LV2_ATOM_BODY_CONST(atom);
        if (atom->type == atomFloat && atom->size >= 4) out = *static_cast<const float*>(body);
        else if (atom->type == atomDouble && atom->size >= 8) out = *static_cast<const double*>(body);
        else if (atom->type == atomInt && atom->size >= 4) out = *static_cast<const int32_t*>(body);
        else if (atom->type == atomLong && atom->size >= 8) out = static_cast<double>(*static_cast<const int64_t*>(body));
        else return false;
        return std::isfinite(out);
    }
};

// The host's transport as the plug-in asks for it (audioMasterGetTime). Until the host sends a
// time:Position it is a stopped transport without tempo, as a VST 2 host without tempo answers;
// between positions it runs on by itself, as hosts send a position only when it changes.
struct Transport {
    bool known = false;        // a position has been seen
    double tempo = 0;          // beats per minute
    double speed = 0;          // 1 playing, 0 stopped
    double ppq = 0;            // song position in quarter notes
    double samplePos = 0;      // frames
    double beatsPerBar = 4, beatUnit = 4;

    // The whole answer, after a new position.
    void fill(VstTimeInfo& time, double sampleRate) const {
        time = VstTimeInfo{};
        time.sampleRate = sampleRate;
        if (!known) return;
        time.tempo = tempo;
        time.timeSigNumerator = static_cast<VstInt32>(beatsPerBar);
        time.timeSigDenominator = static_cast<VstInt32>(beatUnit);
        time.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid |
                     (speed != 0 ? kVstTransportPlaying : 0);
        moveOn(time);
    }
    // The positions only, as the transport runs on.
    void moveOn(VstTimeInfo& time) const {
        if (!known) return;
        time.samplePos = samplePos;
        time.ppqPos = ppq;
        const double barLength = beatsPerBar * 4.0 / beatUnit;
        time.barStartPos = std::floor(ppq / barLength) * barLength;
    }
    void advance(int frames, double sampleRate) {
        if (!known || speed == 0) return;
        const double seconds = frames / sampleRate;
        ppq += seconds * tempo / 60.0 * speed;
        samplePos += frames * speed;
    }
};

// A VstEvents record with room for kMaxEvents, filled without allocating.
struct EventBlock {
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[kMaxEvents] = {};
};

class Instance {
public:
    static Instance* create(double sampleRate, const char* bundlePath, const LV2_Feature* const* features);
    ~Instance();

    void connect(uint32_t port, void* data);
    void activate() { setActive(true); }
    void deactivate() { setActive(false); }
    void run(uint32_t frames);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

private:
    Instance(LV2_URID_Map* map, double sampleRate) : map(map), uris(map), sampleRate(sampleRate) {}
    bool open(const std::string& library, int blockSize, std::string& error);
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    static VstIntPtr VSTCALL callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                      float opt);

    void setActive(bool on) {
        if (on != active) dispatch(effMainsChanged, 0, on ? 1 : 0);
        active = on;
    }
    void applyPortChanges();
    void readPosition(const LV2_Atom_Object* object);
    void addMidi(const uint8_t* data, uint32_t size, int deltaFrames);
    void render(uint32_t from, uint32_t to);
    void readFixedParameters();
    void writeNotifications();
    void readBank();

    LV2_URID_Map* map;
    Uris uris;
    double sampleRate;
    PluginLibrary library;
    AEffect* effect = nullptr;
    bool active = false;  // effMainsChanged 1 sent and not yet undone

    // Ports.
    const float* paramPorts[kParamCount] = {};
    const LV2_Atom_Sequence* eventsPort = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    LV2_Atom_Sequence* notifyPort = nullptr;

    // Parameters: the port value last applied (compared bit for bit, so that a port holding a NaN
    // is not sent again every block), the instrument's value as last seen, and the parameters whose
    // value changed inside the instrument and is not yet reported.
    float portApplied[kParamCount] = {};
    std::atomic<float> current[kParamCount];
    uint32_t unreported = 0;  // bit i: parameter i

    // The bank outside the current program changes only by restore, so a copy of it is kept here
    // for save, which may run while the audio thread plays.
    std::unique_ptr<lv2state::Bank> bank = std::make_unique<lv2state::Bank>();

    Transport transport;
    VstTimeInfo time{};
    EventBlock eventBlock;
    VstMidiEvent midi[kMaxEvents] = {};
    bool controllersSent = false;  // a control change or pitch bend went to the plug-in this run
    LV2_Atom_Forge forge;
};

// The instance whose plug-in is being created: it may call back from inside its entry point,
// before the AEffect's user field points at its instance. Creation is serialised, so one pointer
// serves every thread (and the library keeps no thread-local storage, which a sanitizer's leak
// scan trips over once the host has unloaded it).
std::mutex creating;
std::atomic<Instance*> instanceBeingCreated{nullptr};

Instance* Instance::create(double sampleRate, const char* bundlePath, const LV2_Feature* const* features) {
    LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0) map = static_cast<LV2_URID_Map*>(features[i]->data);
        if (std::strcmp(features[i]->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>(features[i]->data);
    }
    if (map == nullptr) {
        std::fprintf(stderr, "Brisklet: the host provides no URID map, which the plug-in requires\n");
        return nullptr;
    }
    // The instrument takes 8,000 to 768,000 Hz; at any other rate it would play out of tune.
    if (!(sampleRate >= 8000 && sampleRate <= 768000)) {
        std::fprintf(stderr, "Brisklet: sample rate %g Hz is not supported (8000 to 768000 Hz)\n", sampleRate);
        return nullptr;
    }
    std::unique_ptr<Instance> instance(new Instance(map, sampleRate));
    int blockSize = kDefaultBlock;
    const Uris& u = instance->uris;
    for (const LV2_Options_Option* o = options; o && o->key != 0; ++o) {
        if ((o->key == u.nominalBlockLength || o->key == u.maxBlockLength) && o->type == u.atomInt && o->value &&
            *static_cast<const int32_t*>(o->value) > 0) {
            blockSize = *static_cast<const int32_t*>(o->value);
            if (o->key == u.nominalBlockLength) break;  // the usual length wins over the longest
        }
    }
    std::string error;
    std::string folder = bundlePath ? bundlePath : "";
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (!instance->open(folder + kPluginLibrary, blockSize, error)) {
        std::fprintf(stderr, "Brisklet: %s\n", error.c_str());
        return nullptr;
    }
    return instance.release();
}

bool Instance::open(const std::string& path, int blockSize, std::string& error) {
    if (!library.open(path)) {
        error = "cannot load '" + path + "': " + library.error();
        return false;
    }
    const PluginEntry entry = library.entry("VSTPluginMain");
    if (entry == nullptr) {
        error = "'" + path + "' has no VSTPluginMain";
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(creating);
        instanceBeingCreated = this;
        effect = entry(&Instance::callback);
        instanceBeingCreated = nullptr;
    }
    if (effect == nullptr || effect->magic != kEffectMagic || effect->numParams != kParamCount ||
        effect->numPrograms != lv2state::kProgramCount || effect->numOutputs != 2) {
        error = "'" + path + "' is not the Brisklet instrument this bundle was made for";
        if (effect != nullptr && effect->magic == kEffectMagic) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
        effect = nullptr;
        return false;
    }
    effect->user = this;
    transport.fill(time, sampleRate);
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);
    readBank();
    for (int i = 0; i < kParamCount; ++i) {
        portApplied[i] = bank->programs[0].values[i];
        current[i].store(portApplied[i], std::memory_order_relaxed);
    }
    for (int i = 0; i < kMaxEvents; ++i) eventBlock.events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    lv2_atom_forge_init(&forge, map);
    return true;
}

// Reads every program's name and values, selecting each in turn, and returns to program 0.
void Instance::readBank() {
    for (int k = 0; k < lv2state::kProgramCount; ++k) {
        lv2state::Program& program = bank->programs[k];
        char name[64] = {};
        dispatch(effGetProgramNameIndexed, k, 0, name);
        std::memcpy(program.name, name, lv2state::kNameSize - 1);  // cut to 23 characters
        program.name[lv2state::kNameSize - 1] = 0;
        dispatch(effSetProgram, 0, k);
        for (int i = 0; i < kParamCount; ++i) program.values[i] = effect->getParameter(effect, i);
    }
    dispatch(effSetProgram, 0, 0);
    bank->current = 0;
}

Instance::~Instance() {
    if (effect != nullptr) {
        setActive(false);
        dispatch(effClose);  // the plug-in deletes itself
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the library stays mapped, so a leak report can name its code.
    library.close();
#endif
}

VstIntPtr VSTCALL Instance::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
    Instance* self = effect ? static_cast<Instance*>(effect->user) : nullptr;
    if (self == nullptr) self = instanceBeingCreated.load();
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterWantMidi: return 1;
        case audioMasterGetTime: return self ? reinterpret_cast<VstIntPtr>(&self->time) : 0;
        case audioMasterGetSampleRate: return self ? static_cast<VstIntPtr>(self->sampleRate) : 0;
        case audioMasterAutomate:
            // The controller map moved a parameter while the plug-in played.
            if (self && index >= 0 && index < kParamCount) {
                self->current[index].store(opt, std::memory_order_relaxed);
                self->unreported |= 1u << index;
            }
            return 1;
        default: return 0;
    }
}

void Instance::connect(uint32_t port, void* data) {
    if (port < kParamPortCount) paramPorts[port] = static_cast<const float*>(data);
    else if (port == kEventsPort) eventsPort = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == kLeftPort) left = static_cast<float*>(data);
    else if (port == kRightPort) right = static_cast<float*>(data);
    else if (port == kNotifyPort) notifyPort = static_cast<LV2_Atom_Sequence*>(data);
}

// A port whose value changed since the last run sets its parameter, as a host's setParameter does.
// A parameter that MIDI moved keeps its value until its port changes.
void Instance::applyPortChanges() {
    float now[kParamCount];
    for (int i = 0; i < kParamCount; ++i) now[i] = paramPorts[i] ? *paramPorts[i] : portApplied[i];
    if (std::memcmp(now, portApplied, sizeof now) == 0) return;  // the usual case, in one comparison
    for (int i = 0; i < kParamCount; ++i) {
        const float value = now[i];
        if (std::memcmp(&value, &portApplied[i], sizeof value) == 0) continue;
        portApplied[i] = value;
        effect->setParameter(effect, i, value);
        if (!std::isnan(value)) current[i].store(value < 0 ? 0.0f : value > 1 ? 1.0f : value, std::memory_order_relaxed);
    }
}

void Instance::run(uint32_t frames) {
    applyPortChanges();
    if (left == nullptr || right == nullptr) return;  // nowhere to play into yet

    uint32_t from = 0;  // first frame not yet rendered
    if (eventsPort != nullptr) {
        LV2_ATOM_SEQUENCE_FOREACH(eventsPort, ev) {
            // Out-of-order or out-of-block times are pulled into the block, after what is rendered.
            int64_t at = ev->time.frames;
            if (at < from) at = from;
            if (frames > 0 && at > frames - 1) at = frames - 1;
            const uint32_t frame = static_cast<uint32_t>(at);
            if (ev->body.type == uris.midiEvent) {
                if (eventBlock.numEvents == kMaxEvents && frame > from) render(from, frame), from = frame;
                if (eventBlock.numEvents < kMaxEvents)
                    addMidi(static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body)), ev->body.size, frame - from);
            } else if (ev->body.type == uris.atomObject || ev->body.type == uris.atomBlank) {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
                if (object->body.otype != uris.timePosition) continue;
                // The new position holds from its frame on.
                if (frame > from) render(from, frame), from = frame;
                readPosition(object);
                transport.fill(time, sampleRate);
            }
        }
    }
    if (from < frames || eventBlock.numEvents > 0) render(from, frames);
    if (controllersSent) readFixedParameters();
    writeNotifications();
}

void Instance::addMidi(const uint8_t* data, uint32_t size, int deltaFrames) {
    // Channel messages only; system messages mean nothing to the instrument.
    if (size == 0 || data[0] < 0x80 || data[0] >= 0xF0) return;
    VstMidiEvent& event = midi[eventBlock.numEvents++];
    event = VstMidiEvent{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = deltaFrames;
    for (uint32_t i = 0; i < 3 && i < size; ++i) event.midiData[i] = static_cast<char>(data[i]);
    const uint8_t status = data[0] & 0xF0;
    if (status == 0xB0 || status == 0xE0) controllersSent = true;
}

void Instance::readPosition(const LV2_Atom_Object* object) {
    const LV2_Atom *bar = nullptr, *barBeat = nullptr, *beat = nullptr, *beatsPerBar = nullptr, *beatUnit = nullptr,
                   *tempo = nullptr, *speed = nullptr, *frame = nullptr;
    lv2_atom_object_get(object, uris.timeBar, &bar, uris.timeBarBeat, &barBeat, uris.timeBeat, &beat,
                        uris.timeBeatsPerBar, &beatsPerBar, uris.timeBeatUnit, &beatUnit, uris.timeBeatsPerMinute,
                        &tempo, uris.timeSpeed, &speed, uris.timeFrame, &frame, 0);
    Transport& t = transport;
    t.known = true;
    double v = 0;
    if (uris.number(tempo, v) && v >= 0) t.tempo = v;
    if (uris.number(speed, v)) t.speed = v;
    if (uris.number(beatsPerBar, v) && v >= 1) t.beatsPerBar = v;
    if (uris.number(beatUnit, v) && v >= 1) t.beatUnit = v;
    if (uris.number(frame, v)) t.samplePos = v;
    // Beats count in the time signature's unit; the plug-in reads quarter notes.
    const double quarters = 4.0 / t.beatUnit;
    double barNumber = 0, beatInBar = 0;
    if (uris.number(beat, v)) t.ppq = v * quarters;
    else if (uris.number(bar, barNumber) | uris.number(barBeat, beatInBar))
        t.ppq = (barNumber * t.beatsPerBar + beatInBar) * quarters;
}

void Instance::render(uint32_t from, uint32_t to) {
    transport.moveOn(time);
    if (eventBlock.numEvents > 0) {
        dispatch(effProcessEvents, 0, 0, &eventBlock);
        eventBlock.numEvents = 0;
    }
    float* outputs[2] = {left + from, right + from};
    effect->processReplacing(effect, nullptr, outputs, static_cast<VstInt32>(to - from));
    transport.advance(static_cast<int>(to - from), sampleRate);
}

// Controllers 7, 10 and 1 and pitch bend set Volume, Pan, Modulation and Bend (parameters 0 to 3)
// without telling the host; the controller map's changes arrive as audioMasterAutomate instead.
void Instance::readFixedParameters() {
    controllersSent = false;
    for (int i = 0; i < 4; ++i) {
        const float value = effect->getParameter(effect, i);
        if (value != current[i].load(std::memory_order_relaxed)) {
            current[i].store(value, std::memory_order_relaxed);
            unreported |= 1u << i;
        }
    }
}

// Reports the parameters that changed inside the instrument on the notify port, as many as fit;
// the rest follow in the next run.
void Instance::writeNotifications() {
    if (notifyPort == nullptr) return;
    const uint32_t capacity = notifyPort->atom.size;
    if (unreported == 0 && capacity >= sizeof(LV2_Atom_Sequence_Body)) {
        // The usual block: an empty sequence.
        notifyPort->atom = {sizeof(LV2_Atom_Sequence_Body), uris.atomSequence};
        notifyPort->body = {0, 0};
        return;
    }
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(notifyPort), capacity);
    LV2_Atom_Forge_Frame sequence;
    if (!lv2_atom_forge_sequence_head(&forge, &sequence, 0)) return;
    for (int i = 0; i < kParamCount && unreported != 0; ++i) {
        if (!(unreported & (1u << i))) continue;
        if (forge.offset + kNotifyEventBytes > capacity) break;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &object, 0, uris.parameterChange);
        lv2_atom_forge_key(&forge, uris.parameterIndex);
        lv2_atom_forge_int(&forge, i);
        lv2_atom_forge_key(&forge, uris.parameterValue);
        lv2_atom_forge_float(&forge, current[i].load(std::memory_order_relaxed));
        lv2_atom_forge_pop(&forge, &object);
        unreported &= ~(1u << i);
    }
    lv2_atom_forge_pop(&forge, &sequence);
}

LV2_State_Status Instance::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    auto saved = std::make_unique<lv2state::Bank>(*bank);
    for (int i = 0; i < kParamCount; ++i)
        saved->programs[saved->current].values[i] = current[i].load(std::memory_order_relaxed);
    const std::vector<uint8_t> blob = lv2state::encodeBank(*saved);
    return store(handle, uris.bank, blob.data(), blob.size(), uris.atomChunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve(handle, uris.bank, &size, &type, &flags);
    if (data == nullptr) return LV2_STATE_SUCCESS;  // nothing of ours in it: the bank stays
    if (type != uris.atomChunk) {
        std::fprintf(stderr, "Brisklet: the saved bank is not a chunk of bytes; the bank stays as it was\n");
        return LV2_STATE_ERR_BAD_TYPE;
    }
    auto restored = std::make_unique<lv2state::Bank>();
    std::string reason;
    if (!lv2state::decodeBank(data, size, *restored, reason)) {
        std::fprintf(stderr, "Brisklet: the saved bank is damaged (%s); the bank stays as it was\n", reason.c_str());
        return LV2_STATE_ERR_UNKNOWN;
    }
    for (int k = 0; k < lv2state::kProgramCount; ++k) {
        lv2state::Program& program = restored->programs[k];
        dispatch(effSetProgram, 0, k);
        dispatch(effSetProgramName, 0, 0, program.name);
        for (int i = 0; i < kParamCount; ++i) effect->setParameter(effect, i, program.values[i]);
    }
    dispatch(effSetProgram, 0, restored->current);
    bank = std::move(restored);
    // The host and its UI learn the restored values with the next run.
    for (int i = 0; i < kParamCount; ++i)
        current[i].store(bank->programs[bank->current].values[i], std::memory_order_relaxed);
    unreported = (1u << kParamCount) - 1;
    return LV2_STATE_SUCCESS;
}

// The LV2 entry points.

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundlePath, const LV2_Feature* const* features) {
    return Instance::create(rate, bundlePath, features);
}
Instance& of(LV2_Handle handle) { return *static_cast<Instance*>(handle); }
void connectPort(LV2_Handle h, uint32_t port, void* data) { of(h).connect(port, data); }
void activate(LV2_Handle h) { of(h).activate(); }
void run(LV2_Handle h, uint32_t frames) { of(h).run(frames); }
void deactivate(LV2_Handle h) { of(h).deactivate(); }
void cleanup(LV2_Handle h) { delete &of(h); }

LV2_State_Status saveState(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                           const LV2_Feature* const*) {
    return of(h).save(store, handle);
}
LV2_State_Status restoreState(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                              const LV2_Feature* const*) {
    return of(h).restore(retrieve, handle);
}

const void* extensionData(const char* uri) {
    static const LV2_State_Interface state = {saveState, restoreState};
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const LV2_Descriptor descriptor = {kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup,
                                   extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
