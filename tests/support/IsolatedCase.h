// What the hostile-host tests stand on: a case run in a process of its own, so that a crash or a
// hang fails that case alone and says how, and memory that ends at an inaccessible page, so that
// one byte read or written too far crashes the case.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/TempFolder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#endif

namespace support {

// How a case ended: empty when it passed, else how it failed.
using Outcome = std::string;

#if defined(_WIN32)
// Each case runs as a process of its own: the test program starts itself again for the running
// test alone, with BRISKLET_CASE giving the case's number within the test. There every other case
// is skipped, and the process's exit code tells how the case went.
inline Outcome runIsolated(const std::function<void()>& body, unsigned timeoutSeconds = 60) {
    static const ::testing::TestInfo* test = nullptr;
    static int number = 0;  // of this case within the running test
    const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
    number = running == test ? number + 1 : 0;
    test = running;
    if (const char* wanted = std::getenv("BRISKLET_CASE")) {
        if (std::atoi(wanted) == number) body();
        return {};
    }
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string command = std::string("\"") + program +
                          "\" --gtest_catch_exceptions=0 --gtest_filter=" + running->test_suite_name() + "." +
                          running->name();
    // The case's temporary files (a copy of the library, its settings and log) go to a folder of
    // its own, removed here once the process has ended, however it ended.
    const TempFolder scratch("brisklet-case-");
    char previousTemp[2][MAX_PATH];
    const char* const tempVariables[2] = {"TMP", "TEMP"};
    for (int i = 0; i < 2; ++i) {
        if (!GetEnvironmentVariableA(tempVariables[i], previousTemp[i], MAX_PATH)) previousTemp[i][0] = 0;
        SetEnvironmentVariableA(tempVariables[i], scratch.path.string().c_str());
    }
    SetEnvironmentVariableA("BRISKLET_CASE", std::to_string(number).c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // Wine now and then fails to start a process while many come and go: a few more tries.
    bool started = false;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt) Sleep(200);
        started =
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
        if (!started) error = GetLastError();
    }
    SetEnvironmentVariableA("BRISKLET_CASE", nullptr);
    for (int i = 0; i < 2; ++i) SetEnvironmentVariableA(tempVariables[i], previousTemp[i][0] ? previousTemp[i] : nullptr);
    if (!started) return "could not start the case's process: error " + std::to_string(error);
    Outcome outcome;
    if (WaitForSingleObject(child.hProcess, timeoutSeconds * 1000) == WAIT_TIMEOUT) {
        TerminateProcess(child.hProcess, 1);
        outcome = "hung: no answer within " + std::to_string(timeoutSeconds) + " s";
    } else {
        DWORD code = 0;
        GetExitCodeProcess(child.hProcess, &code);
        char crash[48];
        std::snprintf(crash, sizeof crash, "crashed: exception 0x%08lX", static_cast<unsigned long>(code));
        outcome = code == 0 ? "" : code == 1 ? "failed the checks reported above" : crash;
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return outcome;
}
#else
// Failed checks of the running test so far.
inline int failedChecks() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}

// Runs body in a forked child; a failed check there fails the case too. The child ends without
// running destructors, so its temporary files (a copy of the library, a bundle) go to a folder of
// the case's own, removed here however the child ended.
inline Outcome runIsolated(const std::function<void()>& body, unsigned timeoutSeconds = 60) {
    const TempFolder scratch("brisklet-case-");
    std::fflush(stdout);
    std::fflush(stderr);
    const int failedBefore = failedChecks();
    const pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        setenv("TMPDIR", scratch.path.c_str(), 1);
        alarm(timeoutSeconds);
        body();
        std::fflush(stdout);
        _exit(failedChecks() > failedBefore ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "" : "failed the checks reported above";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return "hung: no answer within " + std::to_string(timeoutSeconds) + " s";
    if (WIFSIGNALED(status)) return std::string("crashed: ") + strsignal(WTERMSIG(status));
    return "ended oddly";
}
#endif

// size writable bytes followed directly by an inaccessible page, starting at a multiple of align
// (LV2 hosts align atoms to 8 bytes): the page begins right after them when size is a multiple.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t size, size_t align = 1) {
        const size_t page = pageSize();
        const size_t aligned = (size + align - 1) / align * align;
        const size_t pages = (aligned + page - 1) / page;
        length = (pages + 1) * page;
#if defined(_WIN32)
        base = static_cast<char*>(VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base + pages * page, page, PAGE_NOACCESS, &old);
#else
        base = static_cast<char*>(mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base + pages * page, page, PROT_NONE);
#endif
        bytes = base + pages * page - aligned;
    }
    ~GuardedBytes() {
#if defined(_WIN32)
        VirtualFree(base, 0, MEM_RELEASE);
#else
        munmap(base, length);
#endif
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    char* data() { return bytes; }

private:
    static size_t pageSize() {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    }

    size_t length;
    char* base;
    char* bytes;
};

}  // namespace support
