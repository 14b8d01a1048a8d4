/*
 * Turns a CLAP host's C calls into calls on the Plugin behind the record. pluginRecord() gives a
 * new instance its function table, and pluginExtension() finds the static extension tables by id.
 * Calls that need an instance pass the record through Plugin::of() first, so a foreign record gets
 * a neutral answer such as false, 0 or an error. In the other direction, queryHostExtensions()
 * collects the host's tables, which Plugin::init() keeps. The tables hold no state of an instance,
 * so all instances share them.
 */
#include "clap/Extensions.h"

#include <cstring>

namespace clapbinding {

namespace {

// Reported by voiceInfo() both as the voices in use and as the most there can be.
constexpr int kVoices = 8;

// Calls f on the instance behind a record, or answers fallback for a record that is not one.
template <typename R, typename F>
R with(const clap_plugin_t* plugin, R fallback, F f) {
    // R is deduced from fallback alone, so the result of f must convert to the fallback's type.
    Plugin* self = Plugin::of(plugin);
    return self != nullptr ? f(*self) : fallback;
}

// ---- The plug-in record ----------------------------------------------------------------------

bool CLAP_ABI init(const clap_plugin_t* p) { return with(p, false, [](Plugin& s) { return s.init(); }); }
void CLAP_ABI destroy(const clap_plugin_t* p) {
    // The void calls look the instance up by hand, since with() needs a fallback value to return.
    // Here the record is a member of the Plugin that destroy() deletes, so p dangles once the call
    // returns.
    if (Plugin* self = Plugin::of(p)) self->destroy();
}
bool CLAP_ABI activate(const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames) {
    return with(p, false, [&](Plugin& s) { return s.activate(rate, minFrames, maxFrames); });
}
void CLAP_ABI deactivate(const clap_plugin_t* p) {
    if (Plugin* self = Plugin::of(p)) self->deactivate();
}
bool CLAP_ABI startProcessing(const clap_plugin_t* p) {
    return with(p, false, [](Plugin& s) { return s.startProcessing(); });
}
void CLAP_ABI stopProcessing(const clap_plugin_t* p) {
    if (Plugin* self = Plugin::of(p)) self->stopProcessing();
}
void CLAP_ABI reset(const clap_plugin_t* p) {
    if (Plugin* self = Plugin::of(p)) self->reset();
}
clap_process_status CLAP_ABI process(const clap_plugin_t* p, const clap_process_t* block) {
    return with(p, CLAP_PROCESS_ERROR, [&](Plugin& s) { return s.process(block); });
}
const void* CLAP_ABI getExtension(const clap_plugin_t* p, const char* id) {
    // The stage is not looked at, so a host can fetch tables before init(). Methods that need the
    // instrument, such as paramValue() and save(), refuse by themselves until then.
    return Plugin::of(p) != nullptr ? pluginExtension(id) : nullptr;
}
void CLAP_ABI onMainThread(const clap_plugin_t* p) {
    if (Plugin* self = Plugin::of(p)) self->onMainThread();
}

// ---- Ports -----------------------------------------------------------------------------------

uint32_t CLAP_ABI audioPortCount(const clap_plugin_t* p, bool isInput) {
    // There is one output and no audio input, so the count depends on the direction asked for;
    // notePortCount() is its mirror image.
    return Plugin::of(p) != nullptr && !isInput ? 1 : 0;
}
bool CLAP_ABI audioPortGet(const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
    if (Plugin::of(p) == nullptr || isInput || index != 0 || info == nullptr) return false;
    *info = clap_audio_port_info_t{};
    info->id = 0;
    std::strcpy(info->name, "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    // Plugin::process() relies on this: it answers an error for a block with frames whose first
    // output has fewer than two channels.
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    // With no input port there is no buffer the output could share for in-place processing.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}
const clap_plugin_audio_ports_t audioPorts = {audioPortCount, audioPortGet};

uint32_t CLAP_ABI notePortCount(const clap_plugin_t* p, bool isInput) {
    return Plugin::of(p) != nullptr && isInput ? 1 : 0;
}
bool CLAP_ABI notePortGet(const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info) {
    if (Plugin::of(p) == nullptr || !isInput || index != 0 || info == nullptr) return false;
    *info = clap_note_port_info_t{};
    info->id = 0;
    // CLAP notes become MIDI messages in noteToMidi(), while raw MIDI goes to the scheduler as it
    // is. The MIDI dialect is needed for controllers and pitch bend, because readEvent() drops
    // CLAP note expressions.
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    std::strcpy(info->name, "Notes");
    return true;
}
const clap_plugin_note_ports_t notePorts = {notePortCount, notePortGet};

// ---- Parameters ------------------------------------------------------------------------------

uint32_t CLAP_ABI paramCount(const clap_plugin_t* p) {
    // A compile-time constant, so the count is right even before init(), when paramInfo() still
    // answers false.
    return Plugin::of(p) != nullptr ? static_cast<uint32_t>(binding::kParamCount) : 0;
}
bool CLAP_ABI paramInfo(const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
    // paramInfo() hands out the index itself as the parameter's id, which is why the calls below
    // can take an id straight to an array index after a range check.
    return with(p, false, [&](Plugin& s) { return s.paramInfo(index, info); });
}
bool CLAP_ABI paramValue(const clap_plugin_t* p, clap_id id, double* value) {
    return with(p, false, [&](Plugin& s) { return s.paramValue(id, value); });
}
bool CLAP_ABI valueToText(const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t capacity) {
    return with(p, false, [&](Plugin& s) { return s.valueToText(id, value, text, capacity); });
}
bool CLAP_ABI textToValue(const clap_plugin_t* p, clap_id id, const char* text, double* value) {
    return with(p, false, [&](Plugin& s) { return s.textToValue(id, text, value); });
}
void CLAP_ABI flush(const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
    if (Plugin* self = Plugin::of(p)) self->flush(in, out);
}
const clap_plugin_params_t params = {paramCount, paramInfo, paramValue, valueToText, textToValue, flush};

// ---- State, presets ---------------------------------------------------------------------------

bool CLAP_ABI stateSave(const clap_plugin_t* p, const clap_ostream_t* stream) {
    return with(p, false, [&](Plugin& s) { return s.save(stream); });
}
bool CLAP_ABI stateLoad(const clap_plugin_t* p, const clap_istream_t* stream) {
    return with(p, false, [&](Plugin& s) { return s.load(stream); });
}
const clap_plugin_state_t state = {stateSave, stateLoad};

bool CLAP_ABI presetFromLocation(const clap_plugin_t* p, uint32_t kind, const char* location, const char* key) {
    // loadPreset() ignores the location and goes by the kind and the key, a decimal program number
    // as providerMetadata() announces it.
    return with(p, false, [&](Plugin& s) { return s.loadPreset(kind, location, key); });
}
const clap_plugin_preset_load_t presetLoad = {presetFromLocation};

// ---- Editor ----------------------------------------------------------------------------------

bool CLAP_ABI guiIsApiSupported(const clap_plugin_t* p, const char* api, bool floating) {
    return with(p, false, [&](Plugin& s) { return s.guiApiSupported(api, floating); });
}
bool CLAP_ABI guiPreferredApi(const clap_plugin_t* p, const char** api, bool* floating) {
    // Nothing is written unless both results can be. The choice below has to match
    // guiApiSupported(), which accepts this one API and only embedded, or guiCreate() would refuse
    // what was recommended here.
    if (Plugin::of(p) == nullptr || api == nullptr || floating == nullptr) return false;
#if defined(_WIN32)
    *api = CLAP_WINDOW_API_WIN32;
#else
    *api = CLAP_WINDOW_API_X11;
#endif
    *floating = false;
    return true;
}
bool CLAP_ABI guiCreate(const clap_plugin_t* p, const char* api, bool floating) {
    return with(p, false, [&](Plugin& s) { return s.guiCreate(api, floating); });
}
void CLAP_ABI guiDestroy(const clap_plugin_t* p) {
    if (Plugin* self = Plugin::of(p)) self->guiDestroy();
}
bool CLAP_ABI guiSetScale(const clap_plugin_t* p, double scale) {
    return with(p, false, [&](Plugin& s) { return s.guiSetScale(scale); });
}
bool CLAP_ABI guiGetSize(const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
    return with(p, false, [&](Plugin& s) { return s.guiSize(width, height); });
}
// The panel has one size. guiSetSize() still answers true when asked for exactly that size, and
// guiAdjustSize() replaces any other with it.
bool CLAP_ABI guiCanResize(const clap_plugin_t*) { return false; }
bool CLAP_ABI guiResizeHints(const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; }
bool CLAP_ABI guiAdjustSize(const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
    return with(p, false, [&](Plugin& s) { return s.guiAdjustSize(width, height); });
}
bool CLAP_ABI guiSetSize(const clap_plugin_t* p, uint32_t width, uint32_t height) {
    return with(p, false, [&](Plugin& s) { return s.guiSetSize(width, height); });
}
bool CLAP_ABI guiSetParent(const clap_plugin_t* p, const clap_window_t* window) {
    return with(p, false, [&](Plugin& s) { return s.guiSetParent(window); });
}
// Only embedded editors are created, so there is no floating window to keep above another or to
// give a title.
bool CLAP_ABI guiSetTransient(const clap_plugin_t*, const clap_window_t*) { return false; }
void CLAP_ABI guiSuggestTitle(const clap_plugin_t*, const char*) {}
// The panel shows and hides with the host's window it lives in.
bool CLAP_ABI guiShow(const clap_plugin_t* p) { return Plugin::of(p) != nullptr; }
bool CLAP_ABI guiHide(const clap_plugin_t* p) { return Plugin::of(p) != nullptr; }
const clap_plugin_gui_t gui = {guiIsApiSupported, guiPreferredApi, guiCreate,       guiDestroy,     guiSetScale,
                               guiGetSize,        guiCanResize,    guiResizeHints,  guiAdjustSize,  guiSetSize,
                               guiSetParent,      guiSetTransient, guiSuggestTitle, guiShow,        guiHide};

void CLAP_ABI onTimer(const clap_plugin_t* p, clap_id id) {
    Plugin* self = Plugin::of(p);
    // The id is checked because a tick may arrive for a timer that is not the clock's, or after
    // stop() has given it up. editorTick() then idles the editor and, if edits are waiting to be
    // told, asks the host for a flush.
    if (self != nullptr && self->ownsTimer(id) && self->onMainThreadNow()) self->editorTick();
}
const clap_plugin_timer_support_t timerSupport = {onTimer};

// The event flags go unread, as the clock registers its descriptor for reading only. After stop()
// ownsFd() is false for every descriptor, so a late call does nothing.
void CLAP_ABI onFd(const clap_plugin_t* p, int fd, uint32_t) {
    Plugin* self = Plugin::of(p);
    if (self != nullptr && self->ownsFd(fd) && self->onMainThreadNow()) self->editorTick();
}
const clap_plugin_posix_fd_support_t fdSupport = {onFd};

// ---- Latency, tail, voices -------------------------------------------------------------------

uint32_t CLAP_ABI latency(const clap_plugin_t*) { return 0; }
const clap_plugin_latency_t latencyInfo = {latency};

// The echo can ring on with its feedback for as long as it likes: the tail has no fixed end, and
// process answers sleep once the output has fallen to digital silence.
uint32_t CLAP_ABI tail(const clap_plugin_t* p) { return Plugin::of(p) != nullptr ? UINT32_MAX : 0; }
const clap_plugin_tail_t tailInfo = {tail};

// Count and capacity are the same, as the number of voices is fixed. The zero flags claim no
// support for overlapping notes: noteToMidi() passes on key and channel but no note id, so two
// notes on one key could not be told apart.
bool CLAP_ABI voiceInfo(const clap_plugin_t* p, clap_voice_info_t* info) {
    if (Plugin::of(p) == nullptr || info == nullptr) return false;
    *info = {kVoices, kVoices, 0};
    return true;
}
const clap_plugin_voice_info_t voices = {voiceInfo};

template <typename T>
const T* hostExtension(const clap_host_t* host, const char* id) {
    if (host->get_extension == nullptr) return nullptr;
    // The cast trusts the caller to pair T with the right id; a mismatch would compile and then
    // call through the wrong table.
    return static_cast<const T*>(host->get_extension(host, id));
}

}  // namespace

clap_plugin_t pluginRecord() {
    // Filled by position, so the order must stay that of clap_plugin_t. plugin_data starts null
    // and the Plugin constructor points it at the instance; until then Plugin::of() answers null
    // for the record.
    return {&descriptor(), nullptr,        init,    destroy,      activate,     deactivate,
            startProcessing, stopProcessing, reset, process, getExtension, onMainThread};
}

const void* pluginExtension(const char* id) {
    if (id == nullptr) return nullptr;
    struct Offer {
        const char* id;
        const void* table;
    };
    // The host keeps the pointers it is given, so they lead to constants that live as long as the
    // library. Preset load is listed under two ids with the same table.
    static const Offer offers[] = {
        {CLAP_EXT_AUDIO_PORTS, &audioPorts}, {CLAP_EXT_NOTE_PORTS, &notePorts},
        {CLAP_EXT_PARAMS, &params},          {CLAP_EXT_STATE, &state},
        {CLAP_EXT_GUI, &gui},                {CLAP_EXT_TIMER_SUPPORT, &timerSupport},
        {CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport}, {CLAP_EXT_LATENCY, &latencyInfo},
        {CLAP_EXT_TAIL, &tailInfo},          {CLAP_EXT_VOICE_INFO, &voices},
        {CLAP_EXT_PRESET_LOAD, &presetLoad}, {CLAP_EXT_PRESET_LOAD_COMPAT, &presetLoad},
    };
    // Compared by content, since the host's id string comes from another binary and has another
    // address.
    for (const Offer& offer : offers)
        if (std::strcmp(id, offer.id) == 0) return offer.table;
    return nullptr;
}

// Called from Plugin::init() and not from the constructor, as CLAP lets a plug-in ask for host
// extensions only once init has begun. A table that lacks one of the tested functions counts as
// absent, so Plugin need only test the table pointer before a call. Without a thread check, for
// example, onMainThreadNow() answers true, and without a log messages go to stderr.
Plugin::HostExtensions queryHostExtensions(const clap_host_t* host) {
    Plugin::HostExtensions h;
    if (auto* e = hostExtension<clap_host_thread_check_t>(host, CLAP_EXT_THREAD_CHECK);
        e && e->is_main_thread && e->is_audio_thread)
        h.threadCheck = e;
    if (auto* e = hostExtension<clap_host_log_t>(host, CLAP_EXT_LOG); e && e->log) h.log = e;
    if (auto* e = hostExtension<clap_host_params_t>(host, CLAP_EXT_PARAMS); e && e->rescan && e->clear && e->request_flush)
        h.params = e;
    if (auto* e = hostExtension<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT);
        e && e->register_timer && e->unregister_timer)
        h.timers = e;
    // modify_fd is required too, although EditorClock calls only register_fd and unregister_fd.
    if (auto* e = hostExtension<clap_host_posix_fd_support_t>(host, CLAP_EXT_POSIX_FD_SUPPORT);
        e && e->register_fd && e->modify_fd && e->unregister_fd)
        h.fds = e;
    // loadPreset() calls on_error and loaded without testing them, so both must be there.
    if (auto* e = hostExtension<clap_host_preset_load_t>(host, CLAP_EXT_PRESET_LOAD); e && e->on_error && e->loaded)
        h.presetLoad = e;
    return h;
}

const void* Plugin::extension(const char* id) const { return pluginExtension(id); }

}  // namespace clapbinding
