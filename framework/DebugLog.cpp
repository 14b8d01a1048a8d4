#include "framework/DebugLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "host/platform/win32.h"

namespace {
// One stream for the whole process. A restart reopens the same stream in place (freopen locks
// it), so a line being written by another instance's thread never meets a closed handle.
std::atomic<FILE*> logFile{nullptr};
std::atomic<DWORD> startTime{0};

int elapsed() { return static_cast<int>(GetTickCount() - startTime.load(std::memory_order_relaxed)); }

#if defined(_WIN32)
// A Windows host may free the DLL and load it again many times in one process (a plug-in scan
// does): the log closes when the DLL goes, or the open files would pile up in the C runtime and
// the last one stay locked. No instance exists then, and at the process's end Windows has stopped
// the other threads first. (On Linux the library is never unloaded.)
struct CloseWhenUnloaded {
    ~CloseWhenUnloaded() {
        if (FILE* file = logFile.exchange(nullptr)) std::fclose(file);
    }
} closeWhenUnloaded;
#endif
}  // namespace

namespace DebugLog {

void start() {
    FILE* file = logFile.load();
    file = file ? std::freopen("debug.log", "w", file) : std::fopen("debug.log", "w");
    logFile.store(file);
    startTime.store(GetTickCount(), std::memory_order_relaxed);
    if (file) {
        std::fprintf(file, "%10d--Debug Start--\n", elapsed());
        std::fflush(file);
    }
}

void write(const char* text) {
    FILE* file = logFile.load();
    if (!file) return;
    // The whole line goes out in one call, so lines from two threads do not interleave.
    char line[160];
    std::snprintf(line, sizeof line, "%10d:%.127s\n", elapsed(), text ? text : "");
    std::fputs(line, file);
    std::fflush(file);
}

void writef(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    write(text);
}

}  // namespace DebugLog
