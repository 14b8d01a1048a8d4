// Brisklet.lv2 in jalv, a real LV2 host, on a JACK server of the test's own: a note from a JACK
// client of the test to jalv's MIDI input, its two outputs recorded by that client, and jalv ended
// as a user ends it at its prompt.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "tests/play/JackRig.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using rig::dominantHz;
using rig::firstAudible;
using rig::kRate;
using rig::waitUntil;

constexpr const char* kJalv = "/usr/bin/jalv";
constexpr const char* kClient = "brisklet-jalv";  // jalv's JACK client, its exact name

// jalv in folder with the bundle's folder as its LV2_PATH, its prompt on a pipe: closing the pipe
// is a user's Ctrl+D, on which jalv closes the plug-in and leaves the server.
class Jalv {
public:
    Jalv(const std::string& folder, const std::string& lv2Path, const std::string& server)
        : log(folder + "/jalv.log") {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(pipeEnds[1]);
            dup2(pipeEnds[0], STDIN_FILENO);
            if (chdir(folder.c_str()) != 0) _exit(126);
            setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
            setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
            setenv("LV2_PATH", lv2Path.c_str(), 1);
            setenv("HOME", folder.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
            // An uninstrumented host loading the sanitizer build's libraries: their runtime first,
            // and the host's own leaks are not ours to report.
            if (const std::string preload = BRISKLET_HOST_PRELOAD; preload.find_first_not_of(' ') != std::string::npos) {
                setenv("LD_PRELOAD", preload.c_str(), 1);
                setenv("ASAN_OPTIONS", "detect_leaks=0:halt_on_error=1", 1);
            }
            FILE* out = std::fopen(log.c_str(), "w");
            if (out) {
                dup2(fileno(out), STDOUT_FILENO);
                dup2(fileno(out), STDERR_FILENO);
            }
            execl(kJalv, kJalv, "-x", "-n", kClient, "urn:tolvix:brisklet", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[0]);
        prompt = pipeEnds[1];
    }
    ~Jalv() {
        if (pid > 0) quit();
    }
    // End of input at the prompt; jalv's exit status (-1 killed by a signal, -2 did not end).
    int quit() {
        if (prompt >= 0) close(prompt);
        prompt = -1;
        const int status = rig::waitFor(pid, 10s);
        pid = -1;
        return status;
    }
    bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    std::string output() const { return rig::readFile(log); }

private:
    std::string log;
    pid_t pid = -1;
    int prompt = -1;
};

// Connects two ports on the server, as a patchbay does.
bool wire(const std::string& server, const std::vector<std::pair<std::string, std::string>>& connections) {
    jack_status_t status;
    jack_client_t* patchbay = jack_client_open(
        "brisklet-patchbay", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, server.c_str());
    if (!patchbay) return false;
    bool ok = true;
    for (const auto& [from, to] : connections) ok = ok && jack_connect(patchbay, from.c_str(), to.c_str()) == 0;
    jack_client_close(patchbay);
    return ok;
}

TEST(Jalv, PlaysANoteFromItsJackMidiInputAt440HzOnBothOutputsAndQuitsCleanly) {
    if (!std::filesystem::exists(kJalv)) GTEST_SKIP() << kJalv << " is not installed (Debian package jalv)";
    support::TempFolder folder("brisklet-jalv-");
    // A copy of the bundle: the instrument writes its settings file beside its library.
    const std::filesystem::path plugins = folder.path / "lv2";
    std::filesystem::create_directories(plugins);
    std::filesystem::copy(BRISKLET_LV2_BUNDLE, plugins / "Brisklet.lv2", std::filesystem::copy_options::recursive);

    // Every block of the note, however late a thread wakes on a busy machine.
    rig::JackServer server(folder.path.string(), rig::Graph::Synchronous);
    ASSERT_TRUE(server.ready) << "jackd (Debian package jackd2) did not start:\n" << rig::readFile(server.log);
    {
        rig::TestClient client(server.name, 3);
        ASSERT_TRUE(client.ok());
        Jalv jalv(folder.path.string(), plugins.string(), server.name);
        const std::string self = std::string(kClient) + ":";
        ASSERT_TRUE(waitUntil([&] { return client.portsOf(self).size() == 3 || !jalv.running(); }, 20s)) << jalv.output();
        ASSERT_EQ(client.portsOf(self),
                  (std::vector<std::string>{self + "events_in", self + "out_left", self + "out_right"}))
            << jalv.output();
        const std::string test = std::string(rig::TestClient::kName) + ":";
        ASSERT_TRUE(wire(server.name, {{test + "midi_out", self + "events_in"},
                                       {self + "out_left", test + "in_l"},
                                       {self + "out_right", test + "in_r"}}));

        client.record();
        ASSERT_TRUE(waitUntil([&] { return client.recorded() > 0; }, 5s));
        const int64_t noteFrame = client.now() + kRate / 2;
        client.schedule(noteFrame, 0x90, 69, 100);
        client.schedule(noteFrame + kRate, 0x80, 69, 0);
        ASSERT_TRUE(waitUntil([&] { return client.recorded() >= client.left.size(); }, 20s))
            << client.recorded() << " of " << client.left.size() << " frames recorded; jalv said:\n" << jalv.output();

        EXPECT_EQ(jalv.quit(), 0) << jalv.output();
        EXPECT_TRUE(std::filesystem::exists(plugins / "Brisklet.lv2" / "Brisklet.ini")) << "the plug-in was not closed";
        EXPECT_TRUE(client.portsOf(self).empty());

        const size_t event = static_cast<size_t>(noteFrame - client.firstFrame());
        for (const std::vector<float>* channel : {&client.left, &client.right}) {
            const size_t onset = firstAudible(*channel);
            ASSERT_LT(onset, channel->size()) << "no sound";
            EXPECT_GE(onset, event) << "sound before the note";
            EXPECT_NEAR(dominantHz(*channel, onset + kRate / 10), 440.0, 1.0);
        }
    }  // the test's client goes before its server
}

}  // namespace
