/*
 * Keeps an open editor idling from one of three sources: a host timer, a timerfd the host watches,
 * or a window timer on Windows. start() tries the first two and reports whether one took hold;
 * startWindowTimer() refuses while a source is already running. tick() runs the callback given to
 * start(), windowTimerFired() the one given to startWindowTimer(), and stop() undoes whichever
 * source is registered.
 */
#include "clap/EditorClock.h"

#if defined(__linux__)
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#elif defined(_WIN32)
#include <windows.h>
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
    // 20 ms becomes 20,000,000 ns, within tv_nsec's limit of one second; a zero it_value would
    // leave the timer disarmed.
    period.it_interval.tv_nsec = period.it_value.tv_nsec = long(kPeriodMs) * 1000000;
    if (timerfd_settime(fd, 0, &period, nullptr) != 0 || !fds->register_fd(host, fd, CLAP_POSIX_FD_READ)) {
        close(fd);
        // Back to -1, so that running() and stop() do not take the closed descriptor for a live
        // one.
        fd = -1;
        return false;
    }
    return true;
#else
    return false;
#endif
}

#if defined(_WIN32)
namespace {
void CALLBACK windowTimer(HWND, UINT, UINT_PTR id, DWORD) {
    reinterpret_cast<EditorClock*>(id)->windowTimerFired();
}
}  // namespace
#endif

// The timer's id is the clock.
bool EditorClock::startWindowTimer(void* window, std::function<void()> tickFunction) {
#if defined(_WIN32)
    if (running() || window == nullptr) return false;
    onWindowTick = std::move(tickFunction);
    if (SetTimer(static_cast<HWND>(window), reinterpret_cast<UINT_PTR>(this), kPeriodMs, windowTimer) == 0) return false;
    timerWindow = window;
    return true;
#else
    (void)window, (void)tickFunction;
    return false;
#endif
}

void EditorClock::stop() {
#if defined(_WIN32)
    if (timerWindow != nullptr) KillTimer(static_cast<HWND>(timerWindow), reinterpret_cast<UINT_PTR>(this));
#endif
    timerWindow = nullptr;
    if (timerRegistered) timers->unregister_timer(host, timerId);
    timerRegistered = false;
    timerId = CLAP_INVALID_ID;
#if defined(__linux__)
    if (fd >= 0) {
        // The host stops watching before the close, after which the number may be reused for
        // another file.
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
        // Reading clears the expiration count; unread, the descriptor would stay readable and the
        // host would call again at once.
        if (read(fd, &expirations, sizeof expirations) < 0) { /* nothing due yet */ }
    }
#endif
    if (onTick) onTick();
}

}  // namespace clapbinding
