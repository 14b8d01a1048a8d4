// brisklet_play_jack_bench [SECONDS] [ROUNDS]: the processor time of `brisklet play` against jalv
// playing Brisklet.lv2, each on the same JACK server (dummy back end, 44.1 kHz, 64-frame periods)
// with eight notes held. The two take turns: in each round one of them runs alone, is given the
// notes, settles for a second and is then measured for SECONDS (10 by default) from its
// /proc/PID/stat (user + system time); ROUNDS rounds each (5 by default). Prints every round and
// the best and median share of a core, and play's as a multiple of jalv's.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/play/JackRig.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr uint8_t kChord[8] = {48, 52, 55, 60, 64, 67, 72, 76};

// A JACK client that sends the chord's note-ons once whenever it is asked to, and hears what the
// contender plays (so that a round without sound is told of).
class ChordSender {
public:
    explicit ChordSender(const std::string& server) {
        jack_status_t status;
        client = jack_client_open("bench-notes", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                  &status, server.c_str());
        if (!client) return;
        out = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &ChordSender::process, this);
        jack_activate(client);
    }
    ~ChordSender() {
        if (client) jack_client_close(client);
    }
    bool ok() const { return client && out && in; }
    bool connectTo(const std::string& midiPort, const std::string& audioPort) const {
        return jack_connect(client, jack_port_name(out), midiPort.c_str()) == 0 &&
               jack_connect(client, audioPort.c_str(), jack_port_name(in)) == 0;
    }
    void send() {
        loudest.store(0);
        pending.store(true);
    }
    float peak() const { return loudest.load(); }

private:
    static int process(jack_nframes_t frames, void* user) {
        auto* self = static_cast<ChordSender*>(user);
        void* buffer = jack_port_get_buffer(self->out, frames);
        jack_midi_clear_buffer(buffer);
        if (self->pending.exchange(false))
            for (uint8_t note : kChord) {
                const uint8_t on[3] = {0x90, note, 100};
                jack_midi_event_write(buffer, 0, on, 3);
            }
        const auto* heard = static_cast<const float*>(jack_port_get_buffer(self->in, frames));
        float peak = self->loudest.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(heard[i]));
        self->loudest.store(peak, std::memory_order_relaxed);
        return 0;
    }
    jack_client_t* client = nullptr;
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;
    std::atomic<bool> pending{false};
    std::atomic<float> loudest{0};
};

// Clock ticks of user and system time that process pid has used.
long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

bool hasPort(const std::string& server, const std::string& port) {
    jack_status_t status;
    jack_client_t* probe = jack_client_open("bench-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                            &status, server.c_str());
    if (!probe) return false;
    const bool found = jack_port_by_name(probe, port.c_str()) != nullptr;
    jack_client_close(probe);
    return found;
}

struct Contender {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string midiPort;   // its MIDI input
    std::string audioPort;  // its left output
};

// One round: starts the contender, gives it the chord and measures it; its share of a core.
double measure(const Contender& c, const std::string& folder, const rig::JackServer& server, ChordSender& sender,
               double seconds) {
    std::vector<std::string> env{"JACK_DEFAULT_SERVER=" + server.name, "JACK_NO_AUDIO_RESERVATION=1"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    // jalv reads commands from its standard input: a pipe that stays open while it runs.
    int keepOpen[2];
    if (pipe(keepOpen) != 0) return -1;
    const int savedInput = dup(STDIN_FILENO);
    dup2(keepOpen[0], STDIN_FILENO);
    const pid_t child = rig::spawn(c.args, folder, folder + "/" + c.name + ".log", env);
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    close(keepOpen[0]);
    bool ready = false;
    for (int i = 0; i < 200 && !ready; ++i) {
        ready = hasPort(server.name, c.midiPort);
        if (!ready) std::this_thread::sleep_for(50ms);
    }
    double share = -1;
    if (ready && sender.connectTo(c.midiPort, c.audioPort)) {
        std::this_thread::sleep_for(200ms);
        sender.send();
        std::this_thread::sleep_for(1s);
        const long before = cpuTicks(child);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        share = static_cast<double>(cpuTicks(child) - before) / sysconf(_SC_CLK_TCK) / seconds;
        if (sender.peak() < 1e-3f) std::fprintf(stderr, "%s played no sound: the notes did not reach it\n", c.name);
    } else {
        std::fprintf(stderr, "%s did not start:\n%s", c.name, rig::readFile(folder + "/" + c.name + ".log").c_str());
    }
    kill(child, SIGTERM);
    rig::waitFor(child, 10s);
    close(keepOpen[1]);
    return share;
}

void report(const char* name, std::vector<double> shares, double& median) {
    std::sort(shares.begin(), shares.end());
    median = shares[shares.size() / 2];
    std::printf("%-7s best %.2f %%, median %.2f %% of a core\n", name, 100 * shares.front(), 100 * median);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    support::TempFolder folder;
    const std::string dir = folder.path.string();
    rig::JackServer server(dir);
    if (!server.ready) {
        std::fprintf(stderr, "jackd did not start:\n%s", rig::readFile(server.log).c_str());
        return 1;
    }
    // jalv finds the bundle of this build and nothing else.
    std::filesystem::create_directory(dir + "/lv2");
    std::filesystem::create_directory_symlink(BRISKLET_LV2_BUNDLE, dir + "/lv2/Brisklet.lv2");
    ChordSender sender(server.name);
    if (!sender.ok()) return 1;
    const Contender contenders[2] = {
        {"play",
         {BRISKLET_EXE, "play", "--audio", "jack", "--no-window", "--midi", "none", "--plugin", BRISKLET_PLUGIN},
         {"XDG_DATA_HOME=" + dir + "/data"},
         "Brisklet:midi_in", "Brisklet:out_left"},
        {"jalv", {"/usr/bin/jalv", "-n", "jalv-brisklet", "urn:tolvix:brisklet"}, {"LV2_PATH=" + dir + "/lv2"},
         "jalv-brisklet:events_in", "jalv-brisklet:out_left"},
    };
    std::vector<double> shares[2];
    for (int r = 0; r < rounds; ++r)
        for (int c = 0; c < 2; ++c) {
            const double share = measure(contenders[c], dir, server, sender, seconds);
            if (share < 0) return 1;
            shares[c].push_back(share);
            std::printf("round %d  %-5s %.2f %% of a core\n", r + 1, contenders[c].name, 100 * share);
            std::fflush(stdout);
        }
    double medians[2];
    report("play", shares[0], medians[0]);
    report("jalv", shares[1], medians[1]);
    std::printf("play / jalv: %.2f (median)\n", medians[0] / medians[1]);
    return 0;
}
