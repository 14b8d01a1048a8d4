#include "clap/EditorClock.h"

#if defined(__linux__)
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace clapbinding {

bool EditorClock::start(const clap_host_t* h, const clap_host_timer_support_t* t, const clap_host_posix_fd_support_t* f,
                        std::function<void()> tickFunction) {
    stop();
    host = h, timers = t, fds = f, onTick = std::move(tickFunction);
    if (timers != nullptr && timers->register_timer(host, kPeriodMs, &timerId) && timerId != CLAP_INVALID_ID) {
        timerRegistered = true;
        return true;
    }
#if defined(__linux__)
    if (fds == nullptr) return false;
    fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return false;
    itimerspec period{};
    period.it_interval.tv_nsec = period.it_value.tv_nsec = long(kPeriodMs) * 1000000;
    if (timerfd_settime(fd, 0, &period, nullptr) != 0 || !fds->register_fd(host, fd, CLAP_POSIX_FD_READ)) {
        close(fd);
        fd = -1;
        return false;
    }
    return true;
#else
    return false;
#endif
}

void EditorClock::stop() {
    if (timerRegistered) timers->unregister_timer(host, timerId);
    timerRegistered = false;
    timerId = CLAP_INVALID_ID;
#if defined(__linux__)
    if (fd >= 0) {
        fds->unregister_fd(host, fd);
        close(fd);
    }
#endif
    fd = -1;
}

void EditorClock::tick() {
#if defined(__linux__)
    if (fd >= 0) {
        uint64_t expirations = 0;
        if (read(fd, &expirations, sizeof expirations) < 0) { /* nothing due yet */ }
    }
#endif
    if (onTick) onTick();
}

}  // namespace clapbinding
