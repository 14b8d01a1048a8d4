// One Brisklet instance as a CLAP plug-in: the clap_plugin_t record a host holds, over the
// instrument driven through its VST 2 interface (binding::Instrument). It translates the host's
// lifecycle, its events and extensions into the instrument's calls, and what the instrument tells
// its host (a parameter moved by MIDI or the editor) into output events.
//
// Threads as CLAP has them: init, activate, the extensions' main-thread calls and the editor on
// the main thread; start/stop_processing, reset, process (and flush while active) on the audio
// thread. A call in the wrong state is refused (false, an error status or nothing), and where the
// host has thread-check, a main-thread call from another thread too.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "binding/BankState.h"
#include "binding/EventScheduler.h"
#include "binding/Instrument.h"
#include "clap/EditorClock.h"
#include "host/clap/clap.h"

namespace clapbinding {

inline constexpr char kPluginId[] = "com.tolvix.brisklet";
inline constexpr int kFactoryPresetCount = 11;  // programs 0..10 of a new bank, the factory programs
const clap_plugin_descriptor_t& descriptor();

class Plugin final : public binding::InstrumentListener {
public:
    static const clap_plugin_t* create(const clap_host_t* host);
    // The instance behind a record the host passes, or null for a record that is not one.
    static Plugin* of(const clap_plugin_t* plugin);

    // Host extensions it calls, each whole or null.
    struct HostExtensions {
        const clap_host_thread_check_t* threadCheck = nullptr;
        const clap_host_log_t* log = nullptr;
        const clap_host_params_t* params = nullptr;
        const clap_host_timer_support_t* timers = nullptr;
        const clap_host_posix_fd_support_t* fds = nullptr;
        const clap_host_preset_load_t* presetLoad = nullptr;
    };

    // Lifecycle.
    bool init();
    void destroy();
    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process(const clap_process_t* process);
    const void* extension(const char* id) const;
    void onMainThread() {}

    // Parameters (id = the instrument's parameter index).
    bool paramInfo(uint32_t index, clap_param_info_t* info) const;
    bool paramValue(clap_id id, double* value) const;
    bool valueToText(clap_id id, double value, char* text, uint32_t capacity) const;
    bool textToValue(clap_id id, const char* text, double* value) const;
    void flush(const clap_input_events_t* in, const clap_output_events_t* out);

    // State: the whole bank.
    bool save(const clap_ostream_t* stream);
    bool load(const clap_istream_t* stream);

    // Presets: the factory programs inside the plug-in, by load key "0".."10".
    bool loadPreset(uint32_t kind, const char* location, const char* key);

    // Editor.
    bool guiApiSupported(const char* api, bool floating) const;
    bool guiCreate(const char* api, bool floating);
    void guiDestroy();
    bool guiSetScale(double scale);
    bool guiSize(uint32_t* width, uint32_t* height);
    bool guiAdjustSize(uint32_t* width, uint32_t* height);
    bool guiSetSize(uint32_t width, uint32_t height);
    bool guiSetParent(const clap_window_t* window);
    void editorTick();
    bool ownsTimer(clap_id id) const { return clock.ownsTimer(id); }
    bool ownsFd(int fd) const { return clock.ownsFd(fd); }

    // InstrumentListener.
    void parameterAutomated(int index, float value) override;
    void beginEdit(int index) override;
    void endEdit(int index) override;

    bool onMainThreadNow() const;

private:
    explicit Plugin(const clap_host_t* host);
    ~Plugin();

    enum class Stage { Created, Initialised, Active, Processing };

    // Parameter values as the host sees them: stepped ones as their step number.
    double toHost(int index, float value) const;
    float fromHost(int index, double value) const;

    void readEvents(const clap_input_events_t* in, binding::EventScheduler* scheduler);
    void readEvent(const clap_event_header_t& event, binding::EventScheduler* scheduler);
    void readTransport(const clap_event_transport_t& transport, int64_t frame, binding::EventScheduler& scheduler);
    bool runsOn(const clap_event_transport_t& transport) const;
    void noteToMidi(const clap_event_note_t& note, binding::EventScheduler& scheduler);
    void releaseAll(int64_t frame, binding::EventScheduler& scheduler);
    void setFromHost(int64_t frame, const clap_event_param_value_t& event, binding::EventScheduler* scheduler);
    void reportFixedParameters();
    void writeOutputEvents(const clap_output_events_t* out);
    void wake() { woken.store(true, std::memory_order_relaxed); }
    void valuesChangedOutsideProcessing();
    void log(int32_t severity, const char* message) const;
    void closeEditor();
    clap_process_status sleepStatus(const float* left, const float* right, uint32_t frames, bool events);

    clap_plugin_t record;
    const clap_host_t* host;
    HostExtensions hostExtensions;
    Stage stage = Stage::Created;
    uint32_t maxFrames = 0;

    std::unique_ptr<binding::Instrument> instrument;
    std::unique_ptr<binding::EventScheduler> scheduler;
    // The bank as saved: read once, replaced on load; its current program's values are read from
    // the instrument when saving. The factory programs' values, for preset loads.
    std::unique_ptr<binding::Bank> bank;
    std::unique_ptr<binding::Bank> factory;
    std::string paramNames[binding::kParamCount];
    int valueCounts[binding::kParamCount] = {};

    // What the host was told of each parameter, and what it is still to be told: bit i of each
    // mask for parameter i (gesture begins, values, gesture ends, in that order per parameter).
    std::atomic<float> reported[binding::kParamCount];
    std::atomic<uint32_t> pendingBegin{0}, pendingValue{0}, pendingEnd{0};
    std::atomic<bool> resetWanted{false};
    // Sleeping: set when process answered sleep; cleared by any event, or by a change from the
    // main thread (woken).
    bool asleep = false;
    std::atomic<bool> woken{false};
    uint64_t silentFrames = 0;  // frames of exact zeros on end
    // The block-start transport last applied (size 0: none yet), and the frames played since.
    clap_event_transport_t lastTransport{};
    uint64_t framesSinceTransport = 0;
    double secondsPerFrame = 0;  // at the rate activate gave

    EditorClock clock;
    bool editorOpen = false;  // effEditOpen taken, effEditClose not yet sent
    bool editorCreated = false;  // Windows: create taken, destroy not yet (Linux: the clock runs)
};

}  // namespace clapbinding
