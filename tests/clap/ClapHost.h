// A small CLAP host for the tests: loads a plug-in file and its clap_entry, creates an
// instance and drives it as a DAW does. It knows only the binary interface (host/clap/clap.h).
// Its host record offers thread-check (this thread is the main one and, while processing, the
// audio one), log (kept), params (rescans and flush requests counted), timer-support and
// posix-fd-support (run by pump()) and preset-load; a test may hide any of them.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <poll.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "host/clap/clap.h"

namespace claphost {

// The plug-in file: loaded (dlopen, LoadLibraryA on Windows), its entry initialised; deinit and
// unloaded when it goes.
class Library {
public:
    // Never throws for a failed load: entry stays null and error says why, so a test checks entry
    // or factory() before going on.
    explicit Library(const std::string& path) {
#if defined(_WIN32)
        handle = LoadLibraryA(path.c_str());
        if (handle == nullptr) {
            error = "LoadLibraryA failed with error " + std::to_string(GetLastError());
            return;
        }
        entry = reinterpret_cast<const clap_plugin_entry_t*>(GetProcAddress(static_cast<HMODULE>(handle), "clap_entry"));
#else
        // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL
        // keeps the plug-in's symbols from serving libraries loaded after it.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            error = dlerror();
            return;
        }
        entry = static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry"));
#endif
        // After a failed init the entry is dropped, so the destructor does not call deinit for it.
        // The handle is kept, and the file is still unloaded.
        if (entry == nullptr || !entry->init(path.c_str())) {
            error = "no clap_entry, or its init failed";
            entry = nullptr;
        }
    }
    // deinit runs while its code is still mapped, and only after a successful init. Hosts made
    // from this library must be gone by now, since their plug-in's code goes with it.
    ~Library() {
        if (entry) entry->deinit();
#if defined(_WIN32)
        if (handle) FreeLibrary(static_cast<HMODULE>(handle));
#else
        if (handle) dlclose(handle);
#endif
    }
    // A copy would call deinit and unload the file a second time.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Null if the file did not load or offers no such factory; Host::create() accepts that and
    // returns false.
    const clap_plugin_factory_t* factory() const {
        return entry ? static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID)) : nullptr;
    }

    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    std::string error;
};

// Events as a host hands them over: each one copied into its own storage, in the order added.
class EventQueue {
public:
    // Copies the event and returns the copy, so a test can still change fields before the block
    // runs. The reference holds until clear(): when the outer vector grows it moves the inner
    // ones, whose memory stays in place.
    template <typename T>
    T& add(const T& event) {
        // The count is in 8-byte words, not bytes: a 32-byte event gets 48 words. The words are
        // zeroed, and the spare ones take any read past the event.
        storage.emplace_back(sizeof(T) + 16);
        std::memcpy(storage.back().data(), &event, sizeof(T));
        return *reinterpret_cast<T*>(storage.back().data());
    }
    // For events no struct describes, such as ones with an odd size. Nothing is checked; a size
    // shorter than a header leaves the remaining header fields zero.
    void addRaw(const void* bytes, size_t size) {
        storage.emplace_back(size + 16);
        std::memcpy(storage.back().data(), bytes, size);
    }
    void clear() { storage.clear(); }
    size_t size() const { return storage.size(); }
    const clap_event_header_t* at(size_t i) const {
        return reinterpret_cast<const clap_event_header_t*>(storage[i].data());
    }

    // Fills in the table on each call with this queue as its context, so the pointer is good as
    // long as the queue stays where it is. An index past the end gives null.
    const clap_input_events_t* input() {
        list = {this, [](const clap_input_events_t* l) { return static_cast<uint32_t>(self(l)->storage.size()); },
                [](const clap_input_events_t* l, uint32_t i) {
                    return i < self(l)->storage.size() ? self(l)->at(i) : nullptr;
                }};
        return &list;
    }

private:
    static EventQueue* self(const clap_input_events_t* l) { return static_cast<EventQueue*>(l->ctx); }
    std::vector<std::vector<uint64_t>> storage;  // 8-byte aligned
    clap_input_events_t list{};
};

// Output events the plug-in pushes: parameter values and gestures, kept in order.
struct OutputEvents {
    // One entry for a value or for either end of a gesture; type tells them apart, and a gesture
    // carries value 0.
    struct Value {
        uint16_t type;
        clap_id param;
        double value;
    };
    // Grows from block to block; the host does not empty it, so a test that looks at one block
    // clears it first.
    std::vector<Value> received;
    bool refuse = false;  // try_push answers false
    // The table points back at this object, so a copied OutputEvents would still record into the
    // original. Events of other types are accepted but not kept.
    clap_output_events_t list{this, [](const clap_output_events_t* l, const clap_event_header_t* e) {
                                  auto* self = static_cast<OutputEvents*>(l->ctx);
                                  if (self->refuse) return false;
                                  if (e->type == CLAP_EVENT_PARAM_VALUE)
                                      self->received.push_back(
                                          {e->type, reinterpret_cast<const clap_event_param_value_t*>(e)->param_id,
                                           reinterpret_cast<const clap_event_param_value_t*>(e)->value});
                                  else if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END)
                                      self->received.push_back(
                                          {e->type, reinterpret_cast<const clap_event_param_gesture_t*>(e)->param_id, 0});
                                  return true;
                              }};
};

// time is the frame within the block. note_id -1 tells the plug-in that the host gives no id,
// leaving port, channel and key to identify the note.
inline clap_event_note_t note(uint16_t type, uint32_t time, int key, double velocity, int channel = 0) {
    clap_event_note_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    e.note_id = -1, e.port_index = 0, e.channel = static_cast<int16_t>(channel), e.key = static_cast<int16_t>(key);
    e.velocity = velocity;
    return e;
}
inline clap_event_midi_t midi(uint32_t time, uint8_t status, uint8_t d1, uint8_t d2) {
    clap_event_midi_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.data[0] = status, e.data[1] = d1, e.data[2] = d2;
    return e;
}
inline clap_event_param_value_t paramValue(uint32_t time, clap_id id, double value) {
    clap_event_param_value_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    // -1 for note, port, channel and key addresses the parameter as a whole and not a single
    // voice.
    e.param_id = id, e.note_id = -1, e.port_index = -1, e.channel = -1, e.key = -1, e.value = value;
    return e;
}
// A rolling transport at tempo from the song's start (tempo 0: none).
inline clap_event_transport_t transportAt(double tempo, bool playing = true) {
    clap_event_transport_t t{};
    t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    // With tempo 0 none of the timeline flags is set, so the tempo and the 4/4 below are present
    // but not declared valid. Playing is independent of that: a transport can roll without a
    // tempo.
    t.flags = (tempo > 0 ? uint32_t{CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE} : 0u) |
              (playing ? uint32_t{CLAP_TRANSPORT_IS_PLAYING} : 0u);
    t.tempo = tempo;
    t.tsig_num = 4, t.tsig_denom = 4;
    return t;
}

// The host record and its extensions, and one plug-in instance made through it.
class Host {
public:
    // Extensions the host offers; a test clears some before create().
    bool offerThreadCheck = true, offerLog = true, offerParams = true, offerTimers = true, offerFds = true,
         offerPresetLoad = true;
    bool audioThread = false;  // what is_audio_thread answers
    bool mainThread = true;    // what is_main_thread answers

    std::vector<std::string> logged;
    // Counters of what the plug-in asked for. The host only counts, so a test that wants a flush
    // or a rescan done must do it itself.
    int rescans = 0, flushRequests = 0, presetsLoaded = 0, presetErrors = 0;
    struct Timer {
        clap_id id;
        uint32_t period;
    };
    std::vector<Timer> timers;
    std::vector<int> fds;

    const clap_plugin_t* plugin = nullptr;

    // The record carries this as its host_data, which of() turns back into the Host, so the object
    // must not move. The three empty callbacks are the requests for restart, processing and a
    // main-thread call, which are accepted and ignored.
    explicit Host(const Library& library) : library(library) {
        record = {kClapVersion, this, "Brisklet test host", "Tolvix", "", "1", &Host::getExtension,
                  [](const clap_host_t*) {}, [](const clap_host_t*) {}, [](const clap_host_t*) {}};
    }
    // A test that ends early still leaves the plug-in through the proper steps.
    ~Host() { destroy(); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const clap_host_t* host() const { return &record; }

    // Makes and initialises one instance; false leaves plugin null. An instance made earlier has
    // to be destroyed first, because the pointer is overwritten.
    bool create(const char* id = "com.tolvix.brisklet") {
        const clap_plugin_factory_t* f = library.factory();
        plugin = f ? f->create_plugin(f, &record, id) : nullptr;
        if (plugin == nullptr) return false;
        // A plug-in whose init failed still has to be destroyed, as it was created.
        if (!plugin->init(plugin)) {
            plugin->destroy(plugin);
            plugin = nullptr;
            return false;
        }
        return true;
    }
    // Undoes the states in reverse, as CLAP requires: stop processing, deactivate, destroy. A
    // second call finds plugin null and does nothing, so the destructor may follow an explicit
    // destroy().
    void destroy() {
        if (plugin == nullptr) return;
        if (processing) stopProcessing();
        if (active) plugin->deactivate(plugin);
        plugin->destroy(plugin);
        plugin = nullptr;
        active = false;
    }

    // Sizes the output buffers to maxFrames, the most a later process() may ask for. The channel
    // pointers are set again because assign may have moved the memory.
    bool activate(double rate = 44100, uint32_t maxFrames = 4096) {
        active = plugin->activate(plugin, rate, 1, maxFrames);
        if (active) {
            left.assign(maxFrames, 0), right.assign(maxFrames, 0);
            channels[0] = left.data(), channels[1] = right.data();
        }
        return active;
    }
    bool startProcessing() {
        // One thread plays both parts, so the answers to the thread checks are switched for the
        // length of the call and set back after it.
        audioThread = true, mainThread = false;
        processing = plugin->start_processing(plugin);
        audioThread = false, mainThread = true;
        return processing;
    }
    void stopProcessing() {
        audioThread = true, mainThread = false;
        plugin->stop_processing(plugin);
        audioThread = false, mainThread = true;
        processing = false;
    }

    // Null if the plug-in lacks the extension. T must be the struct that belongs to id; the cast
    // cannot check it.
    template <typename T>
    const T* extension(const char* id) const {
        return static_cast<const T*>(plugin->get_extension(plugin, id));
    }

    // One block of frames with the queued events (then cleared) and an optional transport, as
    // from the audio thread. The output lands in left and right.
    clap_process_status process(uint32_t frames, const clap_event_transport_t* transport = nullptr) {
        clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
        // A steady time of -1 means that the host keeps none. There are no audio inputs and one
        // stereo output, and a null transport stands for a free-running host.
        clap_process_t p{-1, frames, transport, nullptr, &output, 0, 1, events.input(), &out.list};
        audioThread = true, mainThread = false;
        const clap_process_status status = plugin->process(plugin, &p);
        audioThread = false, mainThread = true;
        // The mask starts at 0 for each block; a bit the plug-in sets declares that channel
        // constant.
        lastConstantMask = output.constant_mask;
        // The input events belong to this block alone, while those the plug-in pushed stay in out.
        events.clear();
        return status;
    }

    // Runs the timers and fds that are due, as a host's main loop does, for about ms milliseconds.
    void pump(int ms) {
        const auto* timer = extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
        const auto* fd = extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
        // Runs in rounds of about 10 ms, so 25 makes three of them. Each round calls every
        // registered timer once; the period it was registered with is not consulted.
        for (int waited = 0; waited < ms; waited += 10) {
#if defined(_WIN32)
            (void)fd;
            Sleep(10);
#else
            // Built anew each round from a copy of fds, so a handler may register or remove
            // descriptors while the results are gone through.
            std::vector<pollfd> watched;
            for (int f : fds) watched.push_back({f, POLLIN, 0});
            // The timeout also paces the loop: with no descriptors poll just waits. A ready
            // descriptor ends the wait early, so a busy one makes the whole pump shorter than ms.
            poll(watched.data(), watched.size(), 10);
            for (const pollfd& w : watched)
                if (w.revents & POLLIN) fd->on_fd(plugin, w.fd, CLAP_POSIX_FD_READ);
#endif
            for (const Timer& t : timers) timer->on_timer(plugin, t.id);
        }
    }

    // Filled by the test before process(), which hands them over in the order added and does not
    // sort them by time.
    EventQueue events;
    OutputEvents out;
    std::vector<float> left, right;
    uint64_t lastConstantMask = 0;
    bool active = false, processing = false;

private:
    // The way back from the C callbacks to the object, through the host_data set in the
    // constructor.
    static Host& of(const clap_host_t* h) { return *static_cast<Host*>(h->host_data); }

    // The flags are read at each query, so hiding an extension works only if it is done before the
    // plug-in asks. Null is CLAP's answer for an extension that is not supported.
    static const void* getExtension(const clap_host_t* h, const char* id) {
        Host& self = of(h);
        if (self.offerThreadCheck && std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &threadCheck;
        if (self.offerLog && std::strcmp(id, CLAP_EXT_LOG) == 0) return &logExtension;
        if (self.offerParams && std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
        if (self.offerTimers && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timerSupport;
        if (self.offerFds && std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &fdSupport;
        if (self.offerPresetLoad && std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0) return &presetLoad;
        return nullptr;
    }

    // Shared by all hosts; the callbacks find their instance through the record. As static members
    // they may use the private of() in their initialisers.
    static const clap_host_thread_check_t threadCheck;
    static const clap_host_log_t logExtension;
    static const clap_host_params_t params;
    static const clap_host_timer_support_t timerSupport;
    static const clap_host_posix_fd_support_t fdSupport;
    static const clap_host_preset_load_t presetLoad;

    // Held by reference: the library has to outlive the host, whose destructor still calls into
    // the plug-in.
    const Library& library;
    clap_host_t record{};
    // Null until the first successful activate(), then the starts of left and right.
    float* channels[2] = {nullptr, nullptr};
};

// The host extensions' tables, once the host is complete.
inline const clap_host_thread_check_t Host::threadCheck = {
    [](const clap_host_t* h) { return of(h).mainThread; }, [](const clap_host_t* h) { return of(h).audioThread; }};
// Drops the severity and keeps the text; a null message is stored as an empty string.
inline const clap_host_log_t Host::logExtension = {
    [](const clap_host_t* h, int32_t, const char* message) { of(h).logged.push_back(message ? message : ""); }};
// Counts rescans whatever their flags, and ignores requests to clear a parameter.
inline const clap_host_params_t Host::params = {[](const clap_host_t* h, uint32_t) { ++of(h).rescans; },
                                              [](const clap_host_t*, clap_id, uint32_t) {},
                                              [](const clap_host_t* h) { ++of(h).flushRequests; }};
inline const clap_host_timer_support_t Host::timerSupport = {
    [](const clap_host_t* h, uint32_t period, clap_id* id) {
        Host& self = of(h);
        *id = static_cast<clap_id>(self.timers.size() + 7);
        self.timers.push_back({*id, period});
        return true;
    },
    [](const clap_host_t* h, clap_id id) {
        // Removes the first match and returns at once, since the erase shifts the entries behind
        // it. An unknown id gives false.
        auto& list = of(h).timers;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].id == id) {
                list.erase(list.begin() + static_cast<long>(i));
                return true;
            }
        return false;
    }};
// The event flags are not kept, as pump() waits for readable data only; modifying a descriptor's
// flags therefore succeeds and changes nothing.
inline const clap_host_posix_fd_support_t Host::fdSupport = {
    [](const clap_host_t* h, int fd, uint32_t) {
        of(h).fds.push_back(fd);
        return true;
    },
    [](const clap_host_t*, int, uint32_t) { return true; },
    [](const clap_host_t* h, int fd) {
        auto& list = of(h).fds;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == fd) {
                list.erase(list.begin() + static_cast<long>(i));
                return true;
            }
        return false;
    }};
// Counts the outcomes the plug-in reports, without their location or message.
inline const clap_host_preset_load_t Host::presetLoad = {
    [](const clap_host_t* h, uint32_t, const char*, const char*, int32_t, const char*) { ++of(h).presetErrors; },
    [](const clap_host_t* h, uint32_t, const char*, const char*) { ++of(h).presetsLoaded; }};

}  // namespace claphost
