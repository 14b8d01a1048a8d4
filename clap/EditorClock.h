// What makes the editor idle while it is open, since a CLAP plug-in has no event loop of its own:
// a timer of the host's (timer-support), else a timer file descriptor that the host watches
// (posix-fd-support, Linux). Each tick calls the instrument's effEditIdle on the main thread.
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
    void stop();
    bool running() const { return timerRegistered || fd >= 0; }

    bool ownsTimer(clap_id id) const { return timerRegistered && id == timerId; }
    bool ownsFd(int which) const { return fd >= 0 && which == fd; }
    void tick();  // from on_timer or on_fd

private:
    const clap_host_t* host = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* fds = nullptr;
    std::function<void()> onTick;
    bool timerRegistered = false;
    clap_id timerId = CLAP_INVALID_ID;
    int fd = -1;  // the timer fd registered with the host, or -1
};

}  // namespace clapbinding
