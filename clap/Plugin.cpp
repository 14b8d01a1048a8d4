#include "clap/Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "binding/ParamTexts.h"
#include "binding/Silence.h"
#include "clap/Extensions.h"
#include "host/vst2/entry.h"

namespace clapbinding {

namespace {

constexpr int kParamCount = binding::kParamCount;
constexpr int kEditorWidth = 400, kEditorHeight = 100;

// After this many frames of exact zeros nothing the instrument holds can sound without a new
// event: the echo ring's whole length (a quiet gap between a note and its echo is shorter) and
// the voices' hold-off before they rest.
constexpr uint64_t kSilenceBeforeSleep = (uint64_t{1} << 20) + 16384;

template <typename T>
bool fits(const clap_event_header_t& e) {
    return e.size >= sizeof(T);
}

void copyText(char* out, size_t capacity, const std::string& text) {
    if (out == nullptr || capacity == 0) return;
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

const clap_plugin_t* Plugin::create(const clap_host_t* host) {
    if (host == nullptr || !clapVersionIsCompatible(host->clap_version)) return nullptr;
    return &(new Plugin(host))->record;
}

Plugin* Plugin::of(const clap_plugin_t* plugin) {
    if (plugin == nullptr || plugin->desc != &descriptor()) return nullptr;
    auto* self = static_cast<Plugin*>(plugin->plugin_data);
    return self != nullptr && &self->record == plugin ? self : nullptr;
}

Plugin::Plugin(const clap_host_t* host) : record(pluginRecord()), host(host) {
    record.plugin_data = this;
    for (auto& value : reported) value.store(0, std::memory_order_relaxed);
}

Plugin::~Plugin() = default;

bool Plugin::onMainThreadNow() const {
    const clap_host_thread_check_t* check = hostExtensions.threadCheck;
    return check == nullptr || check->is_main_thread(host);
}

void Plugin::log(int32_t severity, const char* message) const {
    if (hostExtensions.log != nullptr) hostExtensions.log->log(host, severity, message);
    else std::fprintf(stderr, "Brisklet: %s\n", message);
}

// ---- Lifecycle -------------------------------------------------------------------------------

bool Plugin::init() {
    if (stage != Stage::Created) return false;
    hostExtensions = queryHostExtensions(host);
    if (!onMainThreadNow()) return false;
    instrument = std::make_unique<binding::Instrument>(44100.0, 1024, this);
    std::string error;
    if (!instrument->open(&pluginMain, error)) {
        log(CLAP_LOG_ERROR, error.c_str());
        instrument.reset();
        return false;
    }
    scheduler = std::make_unique<binding::EventScheduler>(*instrument);
    bank = std::make_unique<binding::Bank>();
    instrument->readBank(*bank, "CLAP: bank read");
    factory = std::make_unique<binding::Bank>(*bank);
    for (int i = 0; i < kParamCount; ++i) {
        paramNames[i] = instrument->paramName(i);
        valueCounts[i] = binding::valueCount(i);
        reported[i].store(instrument->parameter(i), std::memory_order_relaxed);
    }
    stage = Stage::Initialised;
    return true;
}

// Whatever thread the host calls from: nothing of the instance may outlive it.
void Plugin::destroy() {
    closeEditor();
    scheduler.reset();
    instrument.reset();  // closes the plug-in
    delete this;
}

bool Plugin::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrameCount) {
    if (stage != Stage::Initialised || !onMainThreadNow()) return false;
    // The instrument takes 8,000 to 768,000 Hz; at any other rate it would play out of tune.
    if (!(sampleRate >= 8000 && sampleRate <= 768000) || maxFrameCount == 0 || maxFrameCount > (1u << 24) ||
        minFrames > maxFrameCount) {
        log(CLAP_LOG_HOST_MISBEHAVING,
            "activate: a sample rate of 8000 to 768000 Hz and blocks of 1 to 16777216 frames are needed");
        return false;
    }
    instrument->setFormat(sampleRate, static_cast<int>(maxFrameCount));
    instrument->resume();
    maxFrames = maxFrameCount;
    asleep = false;
    silentFrames = 0;
    lastTransport = clap_event_transport_t{};
    secondsPerFrame = 1 / sampleRate;
    stage = Stage::Active;
    return true;
}

void Plugin::deactivate() {
    if ((stage != Stage::Active && stage != Stage::Processing) || !onMainThreadNow()) return;
    instrument->suspend();
    stage = Stage::Initialised;
}

bool Plugin::startProcessing() {
    if (stage == Stage::Processing) return true;
    if (stage != Stage::Active) return false;
    stage = Stage::Processing;
    return true;
}

void Plugin::stopProcessing() {
    if (stage == Stage::Processing) stage = Stage::Active;
}

// The instrument has no reset of its own: every key is let go at the next block's start.
void Plugin::reset() {
    if (stage == Stage::Active || stage == Stage::Processing) resetWanted.store(true, std::memory_order_relaxed);
}

// ---- Processing ------------------------------------------------------------------------------

clap_process_status Plugin::process(const clap_process_t* p) {
    if (stage != Stage::Processing || p == nullptr) return CLAP_PROCESS_ERROR;
    const uint32_t frames = p->frames_count;
    if (frames > maxFrames) return CLAP_PROCESS_ERROR;
    float* left = nullptr;
    float* right = nullptr;
    if (p->audio_outputs_count >= 1 && p->audio_outputs != nullptr && p->audio_outputs[0].channel_count >= 2 &&
        p->audio_outputs[0].data32 != nullptr) {
        left = p->audio_outputs[0].data32[0];
        right = p->audio_outputs[0].data32[1];
    }
    if (frames > 0 && (left == nullptr || right == nullptr)) return CLAP_PROCESS_ERROR;

    binding::EventScheduler& s = *scheduler;
    s.begin(left, right, frames);
    const uint32_t eventCount = p->in_events && p->in_events->size && p->in_events->get ? p->in_events->size(p->in_events) : 0;
    if (resetWanted.load(std::memory_order_relaxed) && resetWanted.exchange(false)) releaseAll(0, s);
    if (p->transport != nullptr && fits<clap_event_transport_t>(p->transport->header) && !runsOn(*p->transport)) {
        readTransport(*p->transport, 0, s);
        lastTransport = *p->transport;
        framesSinceTransport = 0;
    }
    if (eventCount > 0) readEvents(p->in_events, &s);
    s.end();
    framesSinceTransport += frames;
    if (s.controllersSent()) reportFixedParameters();
    writeOutputEvents(p->out_events);

    const bool events = eventCount > 0 || (woken.load(std::memory_order_relaxed) && woken.exchange(false));
    const clap_process_status status = sleepStatus(left, right, frames, events);
    if (left != nullptr) p->audio_outputs[0].constant_mask = status == CLAP_PROCESS_SLEEP ? 3 : 0;
    return status;
}

// Sleep once the output has been exact zeros for long enough, and while nothing has happened
// since; the output of a sleeping instrument is not looked at again.
clap_process_status Plugin::sleepStatus(const float* left, const float* right, uint32_t frames, bool events) {
    if (asleep && !events) return CLAP_PROCESS_SLEEP;
    asleep = false;
    // What an event starts may sound only after the block (a note at its last frame).
    if (events) silentFrames = 0;
    if (frames == 0) return CLAP_PROCESS_CONTINUE;
    if (!binding::allZero(left, frames) || !binding::allZero(right, frames)) {
        silentFrames = 0;
        return CLAP_PROCESS_CONTINUE;
    }
    silentFrames += frames;
    if (silentFrames < kSilenceBeforeSleep) return CLAP_PROCESS_CONTINUE;
    asleep = true;
    return CLAP_PROCESS_SLEEP;
}

void Plugin::readEvents(const clap_input_events_t* in, binding::EventScheduler* s) {
    const uint32_t count = in->size(in);
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* event = in->get(in, i);
        if (event != nullptr && event->space_id == CLAP_CORE_EVENT_SPACE_ID) readEvent(*event, s);
    }
}

// One event of the host's (null scheduler: outside processing, where only parameters apply).
void Plugin::readEvent(const clap_event_header_t& e, binding::EventScheduler* s) {
    switch (e.type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
            if (s != nullptr && fits<clap_event_note_t>(e))
                noteToMidi(*reinterpret_cast<const clap_event_note_t*>(&e), *s);
            break;
        case CLAP_EVENT_PARAM_VALUE:
            if (fits<clap_event_param_value_t>(e))
                setFromHost(e.time, *reinterpret_cast<const clap_event_param_value_t*>(&e), s);
            break;
        case CLAP_EVENT_TRANSPORT:
            if (s != nullptr && fits<clap_event_transport_t>(e)) {
                readTransport(*reinterpret_cast<const clap_event_transport_t*>(&e), e.time, *s);
                lastTransport.header.size = 0;  // the next block's transport is taken whatever it holds
            }
            break;
        case CLAP_EVENT_MIDI:
            if (s != nullptr && fits<clap_event_midi_t>(e)) {
                const auto& midi = *reinterpret_cast<const clap_event_midi_t*>(&e);
                if (midi.port_index == 0) s->midi(e.time, midi.data, 3);
            }
            break;
        default: break;  // expressions, modulation, gestures, SysEx and MIDI 2 mean nothing here
    }
}

// The instrument listens on every channel, so a note of any channel (-1) is one message; a note
// of any key (-1) lets every key go.
void Plugin::noteToMidi(const clap_event_note_t& note, binding::EventScheduler& s) {
    if (note.port_index > 0 || note.channel > 15 || note.key > 127) return;
    const bool on = note.header.type == CLAP_EVENT_NOTE_ON;
    if (on && note.key < 0) return;  // a note-on names its key
    const double v = std::isnan(note.velocity) ? 0 : note.velocity < 0 ? 0 : note.velocity > 1 ? 1 : note.velocity;
    const uint8_t channel = note.channel < 0 ? 0 : static_cast<uint8_t>(note.channel);
    if (on) {
        // At least 1: velocity 0 would be a note-off in MIDI.
        const uint8_t velocity = static_cast<uint8_t>(std::max(1L, std::lround(v * 127)));
        const uint8_t message[3] = {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note.key), velocity};
        s.midi(note.header.time, message, 3);
    } else if (note.key >= 0) {
        const uint8_t message[3] = {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note.key), 0};
        s.midi(note.header.time, message, 3);
    } else {
        releaseAll(note.header.time, s);
    }
}

void Plugin::releaseAll(int64_t frame, binding::EventScheduler& s) {
    for (uint8_t key = 0; key < 128; ++key) {
        const uint8_t message[3] = {0x80, key, 0};
        s.midi(frame, message, 3);
    }
}

// A CLAP host sends its transport with every block; one that only runs on as the last one applied
// would (same tempo, signature and flags, the positions moved on by the frames played since) is
// not applied again: the instrument's transport runs on by itself between changes. Within a few
// units of the positions' fixed point, so that the host's rounding counts as running on.
bool Plugin::runsOn(const clap_event_transport_t& t) const {
    const clap_event_transport_t& last = lastTransport;
    if (last.header.size == 0 || t.flags != last.flags || !(t.tempo == last.tempo) || t.tsig_num != last.tsig_num ||
        t.tsig_denom != last.tsig_denom)
        return false;
    const double seconds = (t.flags & CLAP_TRANSPORT_IS_PLAYING) ? framesSinceTransport * secondsPerFrame : 0;
    constexpr double kSlack = 64;  // in units of the fixed point: 3e-8 beats or seconds
    const auto near = [&](int64_t now, int64_t then, double moved) {
        return std::fabs(static_cast<double>(now) - (static_cast<double>(then) + moved)) <= kSlack;
    };
    constexpr double kBeatsPerMinute = CLAP_BEATTIME_FACTOR / 60.0;
    return (!(t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) ||
            near(t.song_pos_beats, last.song_pos_beats, seconds * t.tempo * kBeatsPerMinute)) &&
           (!(t.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) ||
            near(t.song_pos_seconds, last.song_pos_seconds, seconds * CLAP_SECTIME_FACTOR));
}

void Plugin::readTransport(const clap_event_transport_t& t, int64_t frame, binding::EventScheduler& s) {
    binding::TransportPosition position;
    if (t.flags & CLAP_TRANSPORT_HAS_TEMPO) position.tempo = t.tempo;
    position.speed = (t.flags & CLAP_TRANSPORT_IS_PLAYING) ? 1 : 0;
    if (t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
        position.quarters = static_cast<double>(t.song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
    if (t.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE)
        position.frame = static_cast<double>(t.song_pos_seconds) / static_cast<double>(CLAP_SECTIME_FACTOR) *
                         instrument->sampleRate();
    if (t.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) {
        position.beatsPerBar = t.tsig_num;
        position.beatUnit = t.tsig_denom;
    }
    s.position(frame, position);
}

void Plugin::setFromHost(int64_t frame, const clap_event_param_value_t& event, binding::EventScheduler* s) {
    if (event.param_id >= static_cast<clap_id>(kParamCount) || std::isnan(event.value)) return;
    const int index = static_cast<int>(event.param_id);
    const float value = fromHost(index, event.value);
    if (s != nullptr) s->parameter(frame, index, value);
    else instrument->setParameter(index, value);
    reported[index].store(value, std::memory_order_relaxed);
}

// Controllers 7, 10 and 1 and pitch bend set Volume, Pan, Modulation and Bend (parameters 0 to 3)
// without telling the host; the controller map's changes arrive as parameterAutomated instead.
void Plugin::reportFixedParameters() {
    for (int i = 0; i < 4; ++i) {
        const float value = instrument->parameter(i);
        if (value != reported[i].load(std::memory_order_relaxed)) parameterAutomated(i, value);
    }
}

// Gesture begins, values and gesture ends not yet told, in that order per parameter. What the host
// cannot take now is told with the next block.
void Plugin::writeOutputEvents(const clap_output_events_t* out) {
    if ((pendingBegin.load(std::memory_order_relaxed) | pendingValue.load(std::memory_order_relaxed) |
         pendingEnd.load(std::memory_order_relaxed)) == 0 ||
        out == nullptr || out->try_push == nullptr)
        return;
    const uint32_t begins = pendingBegin.exchange(0), values = pendingValue.exchange(0), ends = pendingEnd.exchange(0);
    uint32_t unsent[3] = {0, 0, 0};
    for (int i = 0; i < kParamCount; ++i) {
        const uint32_t bit = 1u << i;
        if (begins & bit) {
            const clap_event_param_gesture_t g = {{sizeof g, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0},
                                                  static_cast<clap_id>(i)};
            if (!out->try_push(out, &g.header)) unsent[0] |= bit;
        }
        if (values & bit) {
            clap_event_param_value_t v{};
            v.header = {sizeof v, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            v.param_id = static_cast<clap_id>(i);
            v.note_id = -1, v.port_index = -1, v.channel = -1, v.key = -1;
            v.value = toHost(i, reported[i].load(std::memory_order_relaxed));
            if (!out->try_push(out, &v.header)) unsent[1] |= bit;
        }
        if (ends & bit) {
            const clap_event_param_gesture_t g = {{sizeof g, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_END, 0},
                                                  static_cast<clap_id>(i)};
            if (!out->try_push(out, &g.header)) unsent[2] |= bit;
        }
    }
    if (unsent[0]) pendingBegin.fetch_or(unsent[0]);
    if (unsent[1]) pendingValue.fetch_or(unsent[1]);
    if (unsent[2]) pendingEnd.fetch_or(unsent[2]);
}

// ---- What the instrument tells its host ----------------------------------------------------

void Plugin::parameterAutomated(int index, float value) {
    if (index < 0 || index >= kParamCount) return;
    reported[index].store(value, std::memory_order_relaxed);
    pendingValue.fetch_or(1u << index, std::memory_order_relaxed);
    wake();
}

void Plugin::beginEdit(int index) {
    if (index >= 0 && index < kParamCount) pendingBegin.fetch_or(1u << index, std::memory_order_relaxed);
}

void Plugin::endEdit(int index) {
    if (index >= 0 && index < kParamCount) pendingEnd.fetch_or(1u << index, std::memory_order_relaxed);
}

// ---- Parameters ------------------------------------------------------------------------------

double Plugin::toHost(int index, float value) const {
    const int count = valueCounts[index];
    if (count < 2) return value;
    const double v = value < 0 ? 0 : value > 1 ? 1 : value;
    return static_cast<double>(std::lround(v * (count - 1)));
}

float Plugin::fromHost(int index, double value) const {
    const int count = valueCounts[index];
    if (count < 2) return static_cast<float>(value < 0 ? 0 : value > 1 ? 1 : value);
    const double step = std::round(value < 0 ? 0 : value > count - 1 ? count - 1 : value);
    return static_cast<float>(step / (count - 1));
}

bool Plugin::paramInfo(uint32_t index, clap_param_info_t* info) const {
    if (stage == Stage::Created || info == nullptr || index >= static_cast<uint32_t>(kParamCount)) return false;
    const int i = static_cast<int>(index);
    *info = clap_param_info_t{};
    info->id = index;
    info->flags = CLAP_PARAM_IS_AUTOMATABLE | (valueCounts[i] >= 2 ? CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM : 0);
    copyText(info->name, sizeof info->name, paramNames[i]);
    info->min_value = 0;
    info->max_value = valueCounts[i] >= 2 ? valueCounts[i] - 1 : 1;
    info->default_value = toHost(i, factory->programs[0].values[i]);
    return true;
}

bool Plugin::paramValue(clap_id id, double* value) const {
    if (stage == Stage::Created || value == nullptr || id >= static_cast<clap_id>(kParamCount)) return false;
    *value = toHost(static_cast<int>(id), instrument->parameter(static_cast<int>(id)));
    return true;
}

bool Plugin::valueToText(clap_id id, double value, char* text, uint32_t capacity) const {
    if (stage == Stage::Created || text == nullptr || capacity == 0 || id >= static_cast<clap_id>(kParamCount) ||
        std::isnan(value))
        return false;
    copyText(text, capacity, binding::valueText(static_cast<int>(id), fromHost(static_cast<int>(id), value)));
    return true;
}

bool Plugin::textToValue(clap_id id, const char* text, double* value) const {
    if (stage == Stage::Created || text == nullptr || value == nullptr || id >= static_cast<clap_id>(kParamCount))
        return false;
    float v = 0;
    if (!binding::textValue(static_cast<int>(id), std::string(text, strnlen(text, CLAP_NAME_SIZE)), v)) return false;
    *value = toHost(static_cast<int>(id), v);
    return true;
}

// Outside processing (main thread, inactive) or instead of it (audio thread, active).
void Plugin::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
    if (stage == Stage::Created) return;
    if (stage == Stage::Initialised && !onMainThreadNow()) return;
    const uint32_t count = in && in->size && in->get ? in->size(in) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* event = in->get(in, i);
        if (event != nullptr && event->space_id == CLAP_CORE_EVENT_SPACE_ID) readEvent(*event, nullptr);
    }
    if (count > 0) wake();
    writeOutputEvents(out);
}

// The host learns values changed on the main thread (a state or preset load) by a rescan.
void Plugin::valuesChangedOutsideProcessing() {
    for (int i = 0; i < kParamCount; ++i) reported[i].store(instrument->parameter(i), std::memory_order_relaxed);
    wake();
    if (hostExtensions.params != nullptr) hostExtensions.params->rescan(host, CLAP_PARAM_RESCAN_VALUES);
}

// ---- State -----------------------------------------------------------------------------------

bool Plugin::save(const clap_ostream_t* stream) {
    if (stage == Stage::Created || stream == nullptr || stream->write == nullptr || !onMainThreadNow()) return false;
    binding::Bank saved = *bank;
    for (int i = 0; i < kParamCount; ++i) saved.programs[saved.current].values[i] = instrument->parameter(i);
    const std::vector<uint8_t> blob = binding::encodeBank(saved);
    size_t written = 0;
    while (written < blob.size()) {
        const int64_t n = stream->write(stream, blob.data() + written, blob.size() - written);
        if (n <= 0 || static_cast<uint64_t>(n) > blob.size() - written) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool Plugin::load(const clap_istream_t* stream) {
    if (stage == Stage::Created || stream == nullptr || stream->read == nullptr || !onMainThreadNow()) return false;
    // One byte more than a bank, to tell a longer stream from a bank.
    std::vector<uint8_t> blob(binding::kBankBlobSize + 1);
    size_t got = 0;
    while (got < blob.size()) {
        const int64_t n = stream->read(stream, blob.data() + got, blob.size() - got);
        if (n == 0) break;
        if (n < 0 || static_cast<uint64_t>(n) > blob.size() - got) {
            log(CLAP_LOG_ERROR, "the saved bank could not be read; the bank stays as it was");
            return false;
        }
        got += static_cast<size_t>(n);
    }
    auto restored = std::make_unique<binding::Bank>();
    std::string reason;
    if (!binding::decodeBank(blob.data(), got, *restored, reason)) {
        log(CLAP_LOG_ERROR, ("the saved bank is damaged (" + reason + "); the bank stays as it was").c_str());
        return false;
    }
    instrument->writeBank(*restored, "CLAP: bank restored");
    bank = std::move(restored);
    valuesChangedOutsideProcessing();
    return true;
}

// ---- Presets ---------------------------------------------------------------------------------

bool Plugin::loadPreset(uint32_t kind, const char*, const char* key) {
    if (stage == Stage::Created || !onMainThreadNow()) return false;
    char* end = nullptr;
    const long program = key != nullptr ? std::strtol(key, &end, 10) : -1;
    const bool found = kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && key != nullptr && *key != 0 && *end == 0 &&
                       program >= 0 && program < kFactoryPresetCount;
    const clap_host_preset_load_t* told = hostExtensions.presetLoad;
    if (!found) {
        if (told != nullptr) told->on_error(host, kind, nullptr, key, 0, "no such factory program in Brisklet");
        return false;
    }
    for (int i = 0; i < kParamCount; ++i) instrument->setParameter(i, factory->programs[program].values[i]);
    valuesChangedOutsideProcessing();
    if (told != nullptr) told->loaded(host, kind, nullptr, key);
    return true;
}

// ---- Editor ----------------------------------------------------------------------------------

// The editor idles; what its drags moved is told with the next block, or, for a host that is not
// processing, through the flush it is asked for.
void Plugin::editorTick() {
    clock.tick();
    const bool pending = (pendingBegin.load(std::memory_order_relaxed) | pendingValue.load(std::memory_order_relaxed) |
                          pendingEnd.load(std::memory_order_relaxed)) != 0;
    if (pending && hostExtensions.params != nullptr) hostExtensions.params->request_flush(host);
}

bool Plugin::guiApiSupported(const char* api, bool floating) const {
#if defined(_WIN32)
    const char* own = CLAP_WINDOW_API_WIN32;
#else
    const char* own = CLAP_WINDOW_API_X11;
#endif
    return api != nullptr && !floating && std::strcmp(api, own) == 0;
}

bool Plugin::guiCreate(const char* api, bool floating) {
    if (stage == Stage::Created || !onMainThreadNow() || !guiApiSupported(api, floating) || clock.running() ||
        editorCreated)
        return false;
    [[maybe_unused]] const bool ticking = clock.start(host, hostExtensions.timers, hostExtensions.fds, [this] { instrument->idleEditor(); });
#if defined(_WIN32)
    // The editor's window runs on the host's message loop; the host's timer, where it has one,
    // idles it as a VST 2 host would, else a timer of the host's window (set_parent).
    editorCreated = true;
    return true;
#else
    if (!ticking) log(CLAP_LOG_ERROR, "the host offers neither timers nor file descriptor watching, which the editor needs");
    return ticking;
#endif
}

void Plugin::guiDestroy() {
    if (onMainThreadNow()) closeEditor();
}

void Plugin::closeEditor() {
    if (editorOpen) instrument->closeEditor();
    editorOpen = editorCreated = false;
    clock.stop();
}

bool Plugin::guiSetScale(double scale) {
    if (stage == Stage::Created || !onMainThreadNow() || !(scale > 0) || !std::isfinite(scale)) return false;
    return instrument->setEditorScale(static_cast<float>(scale));
}

bool Plugin::guiSize(uint32_t* width, uint32_t* height) {
    if (stage == Stage::Created || width == nullptr || height == nullptr || !onMainThreadNow()) return false;
    int w = kEditorWidth, h = kEditorHeight;
    if (!instrument->editorSize(w, h)) w = kEditorWidth, h = kEditorHeight;
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
}

// The panel has one size: any size asked for is answered with it.
bool Plugin::guiAdjustSize(uint32_t* width, uint32_t* height) { return guiSize(width, height); }

bool Plugin::guiSetSize(uint32_t width, uint32_t height) {
    uint32_t w = 0, h = 0;
    return guiSize(&w, &h) && width == w && height == h;
}

bool Plugin::guiSetParent(const clap_window_t* window) {
    if (stage == Stage::Created || window == nullptr || !onMainThreadNow() || editorOpen) return false;
#if defined(_WIN32)
    if (!editorCreated || window->api == nullptr || std::strcmp(window->api, CLAP_WINDOW_API_WIN32) != 0 ||
        window->win32 == nullptr)
        return false;
    void* parent = window->win32;
#else
    if (!clock.running() || window->api == nullptr || std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0 ||
        window->x11 == 0)
        return false;
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(window->x11));
#endif
    editorOpen = instrument->openEditor(parent);
#if defined(_WIN32)
    // Without the host's timers a timer of its window idles the editor, as the VST 3 view's does.
    if (editorOpen && !clock.running())
        clock.startWindowTimer(parent, [this] {
            if (onMainThreadNow()) editorTick();
        });
#endif
    return editorOpen;
}

}  // namespace clapbinding
