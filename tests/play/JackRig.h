// What the play tests run against: a JACK server of their own (dummy back end, a unique name),
// a small JACK client that sends MIDI and records what comes back, and `brisklet play` run as a
// user runs it. Everything is stopped when the objects go, also when a test fails.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace rig {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kPeriod = 64;  // frames

inline std::string uniqueName(const std::string& prefix) {
    std::random_device seed;
    return prefix + std::to_string(getpid()) + "-" + std::to_string(seed() % 100000);
}

// Waits for a child for up to timeout; its exit status, -1 if it died of a signal, or -2 when it
// is still running (then it is killed and reaped).
inline int waitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
}

// Runs program with args in folder, its output into log; env holds NAME=VALUE settings.
inline pid_t spawn(const std::vector<std::string>& args, const std::string& folder, const std::string& log,
                   const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    FILE* out = std::fopen(log.c_str(), "w");
    if (out) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(out), STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Measuring what a test's client recorded.

constexpr float kAudible = 1e-4f;  // the first sample above this is where a sound starts

// Waits up to timeout for condition; true if it came.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

inline size_t firstAudible(const std::vector<float>& samples, size_t from = 0) {
    for (size_t i = from; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > kAudible) return i;
    return samples.size();
}

// Amplitude of the component at hz in samples [from, from + length): one DFT bin.
inline double amplitudeAt(const std::vector<float>& s, double hz, size_t from, size_t length) {
    double re = 0, im = 0;
    for (size_t i = 0; i < length; ++i) {
        const double phase = 2 * M_PI * hz * static_cast<double>(i) / kRate;
        re += s[from + i] * std::cos(phase);
        im += s[from + i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(length);
}

// The strongest frequency between 100 and 1000 Hz, in steps of step Hz, in length frames of s from
// `from` (half a second by default); 0 when s is too short.
inline double dominantHz(const std::vector<float>& s, size_t from, size_t length = kRate / 2, double step = 1) {
    if (from + length > s.size()) return 0;
    double best = 0, bestHz = 0;
    for (double hz = 100; hz <= 1000; hz += step) {
        const double a = amplitudeAt(s, hz, from, length);
        if (a > best) best = a, bestHz = hz;
    }
    return bestHz;
}

// How the server runs its graph. Asynchronous is how users run JACK: a client that is late for its
// cycle is an xrun and its block is lost. Synchronous waits for every client each cycle (up to
// seconds), so no block is lost however late a thread wakes: for the tests that compare sound.
enum class Graph { Asynchronous, Synchronous };

// jackd -n NAME -d dummy -r 44100 -p 64, ready once a client can connect. Its real-time threads
// run above the usual priority, so other programs' audio on a shared machine does not hold them up.
class JackServer {
public:
    explicit JackServer(const std::string& folder, Graph graph = Graph::Asynchronous) : name(nameForThisTree()) {
        jack_set_error_function([](const char*) {});  // "cannot connect" while the server starts
        jack_set_info_function([](const char*) {});
        log = folder + "/jackd.log";
        std::vector<std::string> args{"/usr/bin/jackd", "-P", "70", "-n", name};
        if (graph == Graph::Synchronous) args.insert(args.end(), {"-S", "-t", "2000"});
        args.insert(args.end(), {"-d", "dummy", "-r", std::to_string(kRate), "-p", std::to_string(kPeriod)});
        pid = spawn(args, folder, log, {"JACK_NO_AUDIO_RESERVATION=1"});
        for (int i = 0; i < 200 && !ready; ++i) {
            jack_status_t status;
            jack_client_t* probe = jack_client_open(
                "probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, name.c_str());
            if (probe) {
                jack_client_close(probe);
                ready = true;
            } else {
                std::this_thread::sleep_for(50ms);
            }
        }
    }
    ~JackServer() { stop(); }
    // Also removes what a server stopped under its clients leaves in /dev/shm (the clients'
    // semaphores, named after it); libjack's registry of segments stays for other servers.
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitFor(pid, 10s);
        pid = -1;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec))
            if (entry.path().filename().string().find(name) != std::string::npos)
                std::filesystem::remove_all(entry.path(), ec);
    }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // One name per build tree, used by its tests one after another (they run alone): a server
    // that dies under its clients keeps its slot in libjack's registry of servers, which has room
    // for eight, and only a server of the same name takes the slot back (and its memory).
    static std::string nameForThisTree() {
        return "brisklet-test-" + std::to_string(std::hash<std::string>{}(BRISKLET_EXE) % 1000000);
    }

    std::string name;  // the server's name, for JACK_DEFAULT_SERVER
    std::string log;   // its output
    bool ready = false;

private:
    pid_t pid = -1;
};

// A JACK client with a MIDI output and a stereo input: sends the notes it is given at their frames
// and records everything that comes in, with the server's xruns counted. Its frames are its own
// count of the frames it has processed, not the server's clock: the dummy server moves its clock
// on over the cycles it missed when its timer woke late, while every client still sees every
// block, so the recording holds each block once, in order, without gaps.
class TestClient {
public:
    static constexpr const char* kName = "brisklet-test";

    TestClient(const std::string& server, double seconds)
        : left(static_cast<size_t>(seconds * kRate)), right(left.size()) {
        jack_status_t status;
        client =
            jack_client_open(kName, static_cast<jack_options_t>(JackNoStartServer | JackServerName | JackUseExactName),
                             &status, server.c_str());
        if (!client) return;
        midiOut = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        inLeft = jack_port_register(client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        inRight = jack_port_register(client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &TestClient::process, this);
        jack_set_xrun_callback(client, &TestClient::xrun, this);
        jack_activate(client);
    }
    ~TestClient() {
        if (client) jack_client_close(client);
    }
    bool ok() const { return client && midiOut && inLeft && inRight; }

    // Frames processed so far: the frame the next cycle starts at.
    int64_t now() const { return processed.load(); }
    // Messages sent at the given frames; before recording starts.
    void schedule(int64_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
        const int n = scheduled.load();
        notes[n] = {frame, {status, data1, data2}};
        scheduled.store(n + 1);
    }
    // Starts recording from the next cycle on; firstFrame() is the frame of the first sample.
    void record() { recording.store(true); }
    int64_t firstFrame() const { return startFrame.load(); }
    size_t recorded() const { return count.load(); }
    bool connected() const { return jack_port_connected(inLeft) > 0 && jack_port_connected(inRight) > 0; }
    int xruns() const { return xrunCount.load(); }
    // Asks the server for another period, as a user's control panel does.
    bool setPeriod(jack_nframes_t frames) { return jack_set_buffer_size(client, frames) == 0; }
    // Ports of other clients whose name begins with prefix (what play left behind).
    std::vector<std::string> portsOf(const std::string& prefix) const {
        std::vector<std::string> found;
        const std::string own = std::string(kName) + ":";
        const char** ports = jack_get_ports(client, nullptr, nullptr, 0);
        for (const char** p = ports; p && *p; ++p) {
            const std::string port = *p;
            if (port.rfind(prefix, 0) == 0 && port.rfind(own, 0) != 0) found.push_back(port);
        }
        jack_free(ports);
        return found;
    }

    std::vector<float> left, right;  // recorded, from firstFrame()

private:
    struct Note {
        int64_t frame;
        uint8_t data[3];
    };

    static int process(jack_nframes_t frames, void* user) {
        auto* self = static_cast<TestClient*>(user);
        const int64_t cycleStart = self->processed.load(std::memory_order_relaxed);
        self->processed.store(cycleStart + frames);
        void* midi = jack_port_get_buffer(self->midiOut, frames);
        jack_midi_clear_buffer(midi);
        const int n = self->scheduled.load();
        for (int& i = self->sent; i < n && self->notes[i].frame < cycleStart + frames; ++i) {
            const int64_t at = std::max<int64_t>(self->notes[i].frame - cycleStart, 0);
            jack_midi_event_write(midi, static_cast<jack_nframes_t>(at), self->notes[i].data, 3);
        }
        if (!self->recording.load()) return 0;
        if (self->count.load(std::memory_order_relaxed) == 0) self->startFrame.store(cycleStart);
        size_t at = static_cast<size_t>(cycleStart - self->startFrame.load());
        const auto* l = static_cast<const float*>(jack_port_get_buffer(self->inLeft, frames));
        const auto* r = static_cast<const float*>(jack_port_get_buffer(self->inRight, frames));
        for (jack_nframes_t f = 0; f < frames && at < self->left.size(); ++f, ++at) {
            self->left[at] = l[f];
            self->right[at] = r[f];
        }
        self->count.store(std::max<size_t>(at, 1), std::memory_order_release);
        return 0;
    }
    static int xrun(void* user) {
        static_cast<TestClient*>(user)->xrunCount.fetch_add(1);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* midiOut = nullptr;
    jack_port_t* inLeft = nullptr;
    jack_port_t* inRight = nullptr;
    Note notes[16]{};
    std::atomic<int> scheduled{0};
    int sent = 0;  // process thread only
    std::atomic<int64_t> processed{0};
    std::atomic<bool> recording{false};
    std::atomic<int64_t> startFrame{0};
    std::atomic<size_t> count{0};
    std::atomic<int> xrunCount{0};
};

// Two clients wired as play's are (a MIDI input from the test client, a stereo output into it)
// that do nothing but clear their outputs: the graph of play without play's work, to tell what
// the machine's server does from what play does.
class StandIn {
public:
    explicit StandIn(const std::string& server) {
        midi = open("stand-in-midi", server);
        audio = open("stand-in-audio", server);
        if (!midi || !audio) return;
        midiIn = jack_port_register(midi, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        outs[0] = jack_port_register(audio, "out_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        outs[1] = jack_port_register(audio, "out_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(midi, &StandIn::nothing, nullptr);
        jack_set_process_callback(audio, &StandIn::silence, this);
        const std::string test = std::string(TestClient::kName) + ":";
        wired = midiIn && outs[0] && outs[1] && jack_activate(midi) == 0 && jack_activate(audio) == 0 &&
                jack_connect(midi, (test + "midi_out").c_str(), jack_port_name(midiIn)) == 0 &&
                jack_connect(audio, jack_port_name(outs[0]), (test + "in_l").c_str()) == 0 &&
                jack_connect(audio, jack_port_name(outs[1]), (test + "in_r").c_str()) == 0;
    }
    ~StandIn() {
        for (jack_client_t* c : {midi, audio})
            if (c) jack_client_close(c);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    bool ok() const { return wired; }

private:
    static jack_client_t* open(const char* name, const std::string& server) {
        jack_status_t status;
        return jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                                server.c_str());
    }
    static int nothing(jack_nframes_t, void*) { return 0; }
    static int silence(jack_nframes_t frames, void* user) {
        for (jack_port_t* out : static_cast<StandIn*>(user)->outs)
            std::fill_n(static_cast<float*>(jack_port_get_buffer(out, frames)), frames, 0.0f);
        return 0;
    }

    jack_client_t* midi = nullptr;
    jack_client_t* audio = nullptr;
    jack_port_t* midiIn = nullptr;
    jack_port_t* outs[2] = {nullptr, nullptr};
    bool wired = false;
};

// `brisklet play` in a folder of its own, pointed at the test's server, its data folder in it.
class Play {
public:
    Play(const std::vector<std::string>& args, const std::string& folder, const std::string& server,
         const std::vector<std::string>& extraEnv = {})
        : log(folder + "/play.log") {
        std::vector<std::string> argv{BRISKLET_EXE, "play"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The kept bank goes into the test's folder, never the user's.
        std::vector<std::string> env{"JACK_DEFAULT_SERVER=" + server, "JACK_NO_AUDIO_RESERVATION=1",
                                     "XDG_DATA_HOME=" + folder + "/data"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        // An earlier run's log would answer said() before this one has written anything.
        std::filesystem::remove(log);
        pid = spawn(argv, folder, log, env);
    }
    ~Play() {
        if (pid > 0) stop();
    }
    // Ctrl+C, then its exit status (-2 if it did not end within the timeout and had to be killed).
    int stop() {
        kill(pid, SIGINT);
        return wait(10s);
    }
    // As a crash or a power cut would end it: no chance to save anything.
    void killNow() {
        ::kill(pid, SIGKILL);
        wait(10s);
    }
    int wait(std::chrono::milliseconds timeout) {
        const int status = waitFor(pid, timeout);
        pid = -1;
        return status;
    }
    bool said(const std::string& text) const { return output().find(text) != std::string::npos; }
    std::string output() const { return readFile(log); }

private:
    std::string log;
    pid_t pid = -1;
};

}  // namespace rig
