// Brisklet_dsp.so: the instrument as an LV2 plug-in. Each instance loads the bundle's Brisklet.so
// and drives it through its VST 2 entry point (binding::Instrument), as a VST 2 host does. The
// instrument so stays the one binary that every VST 2 test covers, and this binding learns nothing
// of its classes: it translates ports, atoms and the state into the shared layer's calls.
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
#include <string>

#include "binding/BankState.h"
#include "binding/EventScheduler.h"
#include "binding/Instrument.h"
#include "binding/Transport.h"
#include "host/vst2/aeffect.h"
#include "lv2/Ports.h"
#include "tools/PluginLibrary.h"

namespace {

constexpr int kParamCount = binding::kParamCount;
constexpr int kDefaultBlock = 1024;         // frames announced when the host gives no block length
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

    // The value of a numeric atom of any of the four number types; unset when it is none.
    double number(const LV2_Atom* atom) const {
        constexpr double unset = binding::TransportPosition::kUnset;
        if (atom == nullptr) return unset;
        const void* body = LV2_ATOM_BODY_CONST(atom);
        if (atom->type == atomFloat && atom->size >= 4) return *static_cast<const float*>(body);
        if (atom->type == atomDouble && atom->size >= 8) return *static_cast<const double*>(body);
        if (atom->type == atomInt && atom->size >= 4) return *static_cast<const int32_t*>(body);
        if (atom->type == atomLong && atom->size >= 8) return static_cast<double>(*static_cast<const int64_t*>(body));
        return unset;
    }
};

// Walks the atoms laid out one after another in size bytes from first, as a sequence's events or
// an object's properties are: each is visited only when its header (headerSize bytes, ending in
// the atom) and its body lie wholly inside, and the walk stops at the first that does not.
template <typename Visit>
void forEachBounded(const uint8_t* first, uint64_t size, uint64_t headerSize, Visit visit) {
    uint64_t offset = 0;
    while (offset + headerSize <= size) {
        const auto* atom = reinterpret_cast<const LV2_Atom*>(first + offset + headerSize - sizeof(LV2_Atom));
        const uint64_t bodySize = atom->size;
        if (bodySize > size - offset - headerSize) return;
        visit(first + offset);
        offset += headerSize + ((bodySize + 7) & ~uint64_t{7});
    }
}

class Instance final : public binding::InstrumentListener {
public:
    static Instance* create(double sampleRate, const char* bundlePath, const LV2_Feature* const* features);
    ~Instance();

    void connect(uint32_t port, void* data);
    void activate() { instrument.resume(); }
    void deactivate() { instrument.suspend(); }
    void run(uint32_t frames);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // The controller map moved a parameter while the plug-in played (audio thread).
    void parameterAutomated(int index, float value) override {
        current[index].store(value, std::memory_order_relaxed);
        unreported |= 1u << index;
    }

private:
    Instance(LV2_URID_Map* map, double sampleRate, int blockSize)
        : map(map), uris(map), instrument(sampleRate, blockSize, this), scheduler(instrument) {}
    bool open(const std::string& library, std::string& error);

    void applyPortChanges();
    void readEvents();
    void readPosition(int64_t frame, const LV2_Atom_Object* object);
    void readFixedParameters();
    void writeNotifications();

    LV2_URID_Map* map;
    Uris uris;
    PluginLibrary library;
    binding::Instrument instrument;
    binding::EventScheduler scheduler;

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
    std::unique_ptr<binding::Bank> bank = std::make_unique<binding::Bank>();
    LV2_Atom_Forge forge;
};

// The feature of this URI in the host's list, or null; a host's list may hold entries without a
// URI or data.
const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features && features[i]; ++i)
        if (features[i]->URI && std::strcmp(features[i]->URI, uri) == 0 && features[i]->data) return features[i]->data;
    return nullptr;
}

// The block length the host announces, the usual one before the longest.
int announcedBlock(const LV2_Options_Option* options, LV2_URID_Map* map) {
    const LV2_URID nominal = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
    const LV2_URID longest = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
    int blockSize = kDefaultBlock;
    for (const LV2_Options_Option* o = options; o && o->key != 0; ++o) {
        if ((o->key == nominal || o->key == longest) && o->type == atomInt && o->size >= 4 && o->value &&
            *static_cast<const int32_t*>(o->value) > 0) {
            blockSize = *static_cast<const int32_t*>(o->value);
            if (o->key == nominal) break;
        }
    }
    return blockSize;
}

Instance* Instance::create(double sampleRate, const char* bundlePath, const LV2_Feature* const* features) {
    auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(feature(features, LV2_URID__map)));
    if (map == nullptr || map->map == nullptr) {
        std::fprintf(stderr, "Brisklet: the host provides no URID map, which the plug-in requires\n");
        return nullptr;
    }
    // The instrument takes 8,000 to 768,000 Hz; at any other rate it would play out of tune.
    if (!(sampleRate >= 8000 && sampleRate <= 768000)) {
        std::fprintf(stderr, "Brisklet: sample rate %g Hz is not supported (8000 to 768000 Hz)\n", sampleRate);
        return nullptr;
    }
    const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    std::unique_ptr<Instance> instance(new Instance(map, sampleRate, announcedBlock(options, map)));
    std::string error;
    std::string folder = bundlePath ? bundlePath : "";
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (!instance->open(folder + kPluginLibrary, error)) {
        std::fprintf(stderr, "Brisklet: %s\n", error.c_str());
        return nullptr;
    }
    return instance.release();
}

bool Instance::open(const std::string& path, std::string& error) {
    if (!library.open(path)) {
        error = "cannot load '" + path + "': " + library.error();
        return false;
    }
    const PluginEntry entry = library.entry("VSTPluginMain");
    if (entry == nullptr) {
        error = "'" + path + "' has no VSTPluginMain";
        return false;
    }
    if (!instrument.open(entry, error)) {
        error = "'" + path + "' is " + error;
        return false;
    }
    instrument.readBank(*bank);
    for (int i = 0; i < kParamCount; ++i) {
        portApplied[i] = bank->programs[bank->current].values[i];
        current[i].store(portApplied[i], std::memory_order_relaxed);
    }
    lv2_atom_forge_init(&forge, map);
    return true;
}

Instance::~Instance() {
    instrument.close();
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the library stays mapped, so a leak report can name its code.
    library.close();
#endif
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
        instrument.setParameter(i, value);
        if (!std::isnan(value)) current[i].store(value < 0 ? 0.0f : value > 1 ? 1.0f : value, std::memory_order_relaxed);
    }
}

void Instance::run(uint32_t frames) {
    applyPortChanges();
    if (left == nullptr || right == nullptr) return;  // nowhere to play into yet
    scheduler.begin(left, right, frames);
    readEvents();
    scheduler.end();
    if (scheduler.controllersSent()) readFixedParameters();
    writeNotifications();
}

// The MIDI and time events of the sequence, each size checked against the sequence's before it
// is read.
void Instance::readEvents() {
    if (eventsPort == nullptr || eventsPort->atom.size < sizeof(LV2_Atom_Sequence_Body)) return;
    const auto* first = reinterpret_cast<const uint8_t*>(&eventsPort->body + 1);
    forEachBounded(first, eventsPort->atom.size - sizeof(LV2_Atom_Sequence_Body), sizeof(LV2_Atom_Event),
                   [&](const uint8_t* at) {
                       const auto* ev = reinterpret_cast<const LV2_Atom_Event*>(at);
                       const int64_t frame = ev->time.frames;
                       if (ev->body.type == uris.midiEvent) {
                           scheduler.midi(frame, static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body)),
                                          ev->body.size);
                       } else if ((ev->body.type == uris.atomObject || ev->body.type == uris.atomBlank) &&
                                  ev->body.size >= sizeof(LV2_Atom_Object_Body)) {
                           const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
                           if (object->body.otype == uris.timePosition) readPosition(frame, object);
                       }
                   });
}

void Instance::readPosition(int64_t frame, const LV2_Atom_Object* object) {
    binding::TransportPosition p;
    const auto* first = reinterpret_cast<const uint8_t*>(&object->body + 1);
    forEachBounded(first, object->atom.size - sizeof(LV2_Atom_Object_Body), sizeof(LV2_Atom_Property_Body),
                   [&](const uint8_t* at) {
                       const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*>(at);
                       // The first number given for a key counts.
                       const double v = uris.number(&property->value);
                       auto take = [v](double& field) { field = std::isnan(field) ? v : field; };
                       const LV2_URID key = property->key;
                       if (key == uris.timeBeatsPerMinute) take(p.tempo);
                       else if (key == uris.timeSpeed) take(p.speed);
                       else if (key == uris.timeBeatsPerBar) take(p.beatsPerBar);
                       else if (key == uris.timeBeatUnit) take(p.beatUnit);
                       else if (key == uris.timeFrame) take(p.frame);
                       else if (key == uris.timeBeat) take(p.beat);
                       else if (key == uris.timeBar) take(p.bar);
                       else if (key == uris.timeBarBeat) take(p.barBeat);
                   });
    scheduler.position(frame, p);
}

// Controllers 7, 10 and 1 and pitch bend set Volume, Pan, Modulation and Bend (parameters 0 to 3)
// without telling the host; the controller map's changes arrive as audioMasterAutomate instead.
void Instance::readFixedParameters() {
    for (int i = 0; i < 4; ++i) {
        const float value = instrument.parameter(i);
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
    if (store == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    auto saved = std::make_unique<binding::Bank>(*bank);
    for (int i = 0; i < kParamCount; ++i)
        saved->programs[saved->current].values[i] = current[i].load(std::memory_order_relaxed);
    const std::vector<uint8_t> blob = binding::encodeBank(*saved);
    return store(handle, uris.bank, blob.data(), blob.size(), uris.atomChunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (retrieve == nullptr) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve(handle, uris.bank, &size, &type, &flags);
    if (data == nullptr) return LV2_STATE_SUCCESS;  // nothing of ours in it: the bank stays
    if (type != uris.atomChunk) {
        std::fprintf(stderr, "Brisklet: the saved bank is not a chunk of bytes; the bank stays as it was\n");
        return LV2_STATE_ERR_BAD_TYPE;
    }
    auto restored = std::make_unique<binding::Bank>();
    std::string reason;
    if (!binding::decodeBank(data, size, *restored, reason)) {
        std::fprintf(stderr, "Brisklet: the saved bank is damaged (%s); the bank stays as it was\n", reason.c_str());
        return LV2_STATE_ERR_UNKNOWN;
    }
    instrument.writeBank(*restored, "restored the bank");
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
    return uri != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const LV2_Descriptor descriptor = {kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup,
                                   extensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
