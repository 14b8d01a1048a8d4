// What makes the editor idle while it is open, since a CLAP plug-in has no event loop of its own:
// a timer of the host's (timer-support), else a timer file descriptor that the host watches
// (posix-fd-support, Linux), else on Windows a timer of the host's window. Each tick calls the
// instrument's effEditIdle on the main thread.
#pragma once

#include <functional>

#include "host/clap/clap.h"

namespace clapbinding {

class EditorClock {
public:
    static constexpr uint32_t kPeriodMs = 20;

    EditorClock() = default;
    ~EditorClock() { stop(); }
    EditorClock(const EditorClock&) = delete;
    EditorClock& operator=(const EditorClock&) = delete;

    // Starts ticking through the host's timers or fds; false when the host offers neither.
    bool start(const clap_host_t* host, const clap_host_timer_support_t* timers,
               const clap_host_posix_fd_support_t* fds, std::function<void()> onTick);
    // Windows, for a host without timers: a timer of the host's window, which calls onWindowTick
    // on the thread that owns the window (the host's main thread). Ended by stop().
    bool startWindowTimer(void* window, std::function<void()> onWindowTick);
    void stop();
    bool running() const { return timerRegistered || fd >= 0 || timerWindow != nullptr; }

    bool ownsTimer(clap_id id) const { return timerRegistered && id == timerId; }
    bool ownsFd(int which) const { return fd >= 0 && which == fd; }
    void tick();  // from on_timer or on_fd
    void windowTimerFired() {
        if (onWindowTick) onWindowTick();
    }

private:
    const clap_host_t* host = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* fds = nullptr;
    std::function<void()> onTick;
    bool timerRegistered = false;
    clap_id timerId = CLAP_INVALID_ID;
    int fd = -1;  // the timer fd registered with the host, or -1
    void* timerWindow = nullptr;  // the window whose timer ticks, or null
    std::function<void()> onWindowTick;
};

}  // namespace clapbinding
