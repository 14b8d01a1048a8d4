// A private X server on a free display number, which it reports through -displayfd; stopped
// when the object goes.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace support {

// The Xvfb program, or empty when it is not installed (Debian package xvfb).
inline std::string findXvfb() {
    for (const char* path : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

// It does not reset when its last client goes (a reset refuses the connections
// that arrive meanwhile), so tests may close every connection between them.
class Xvfb {
public:
    // screen: width x height x depth of its one screen.
    explicit Xvfb(const std::string& program, const char* screen = "640x480x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            // The server goes with the test, even when the test dies.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        ssize_t got = 0;
        for (ssize_t n; got < 31 && (n = read(fds[0], buffer + got, 31 - got)) > 0;) {
            got += n;
            if (buffer[got - 1] == '\n') break;
        }
        close(fds[0]);
        if (got > 0) display = ":" + std::string(buffer, buffer + got - (buffer[got - 1] == '\n' ? 1 : 0));
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    std::string display;  // ":N", empty if it did not start

private:
    pid_t pid = -1;
};

}  // namespace support
