// `brisklet play` run as a user runs it, against a JACK server of the test's own: MIDI from a JACK
// client, sound recorded by it, a MIDI file against `brisklet render`, and the errors.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "JackRig.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/SmfBuilder.h"
#include "tools/PresetFiles.h"
#include "tools/play/BankKeeper.h"

namespace {

using namespace std::chrono_literals;
using rig::kPeriod;
using rig::amplitudeAt;
using rig::dominantHz;
using rig::firstAudible;
using rig::kRate;
using rig::waitUntil;

// Frames from a message to its sound: the plug-in applies it after its 64-frame sub-block and
// starts the note at the next two control ticks (88.2 frames apart at 44.1 kHz); play hands it on
// in the period it came with, at its frame; the server's graph, a loop from the test's client
// through play and back to it, adds up to two periods.
constexpr size_t kPlugInResponse = 64 + 2 * 89;
constexpr size_t kGraphDelay = 2 * kPeriod;

class Play : public testing::Test {
protected:
    void SetUp() override {
        plugin = folder.file("Brisklet.so");
        std::filesystem::copy_file(BRISKLET_PLUGIN, plugin);
    }
    std::vector<std::string> through(std::vector<std::string> args) const {
        args.insert(args.end(), {"--audio", "jack", "--device", rig::TestClient::kName, "--buffer",
                                 std::to_string(kPeriod), "--plugin", plugin});
        return args;
    }

    support::TempFolder folder;
    std::string plugin;  // the copy named Brisklet.so; its settings file lands beside it
};

class PlayThroughJack : public Play {
protected:
    void SetUp() override {
        Play::SetUp();
        startServer(rig::Graph::Asynchronous);
        ASSERT_TRUE(server->ready) << "jackd (Debian package jackd2) did not start:\n" << rig::readFile(server->log);
    }
    // The tests of one tree share one server name, so a running server is stopped first.
    void startServer(rig::Graph graph) {
        server.reset();
        server = std::make_unique<rig::JackServer>(folder.path.string(), graph);
    }
    std::unique_ptr<rig::JackServer> server;
};

// The xruns the client saw in each ten-second window, until a window without one or after `tries`.
std::vector<int> xrunsPerWindow(const rig::TestClient& client, int tries) {
    std::vector<int> windows;
    while (static_cast<int>(windows.size()) < tries && (windows.empty() || windows.back() > 0)) {
        const int before = client.xruns();
        std::this_thread::sleep_for(10s);
        windows.push_back(client.xruns() - before);
    }
    return windows;
}

std::string listed(const std::vector<int>& counts) {
    std::string text;
    for (int n : counts) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

// The ports of every client but the test's own, sorted.
std::vector<std::string> otherPorts(const rig::TestClient& client) {
    std::vector<std::string> ports;
    for (const std::string& p : client.portsOf(""))
        if (p.rfind("system:", 0) != 0) ports.push_back(p);
    std::sort(ports.begin(), ports.end());
    return ports;
}

TEST_F(PlayThroughJack, IsOneClientWithThreePortsAndANoteSoundsAt440HzOnTime) {
    // A server that waits for every client each cycle, so that a late wake-up on a busy machine
    // loses no block of the note; the graph and so the delays are those of a user's server.
    startServer(rig::Graph::Synchronous);
    ASSERT_TRUE(server->ready) << rig::readFile(server->log);
    rig::TestClient client(server->name, 3);
    ASSERT_TRUE(client.ok());
    rig::Play play(through({"--midi", "jack", "--no-window"}), folder.path.string(), server->name);
    ASSERT_TRUE(waitUntil([&] { return client.connected() && play.said("Playing"); }, 10s)) << play.output();
    EXPECT_EQ(otherPorts(client), (std::vector<std::string>{"Brisklet:midi_in", "Brisklet:out_left", "Brisklet:out_right"}));

    client.record();
    ASSERT_TRUE(waitUntil([&] { return client.recorded() > 0; }, 2s));
    const int64_t noteFrame = client.now() + kRate / 2;
    client.schedule(noteFrame, 0x90, 69, 100);
    client.schedule(noteFrame + kRate, 0x80, 69, 0);
    ASSERT_TRUE(waitUntil([&] { return client.recorded() >= client.left.size(); }, 10s));
    EXPECT_EQ(play.stop(), 0) << play.output();
    EXPECT_TRUE(std::filesystem::exists(folder.file("Brisklet.ini"))) << "the plug-in was not closed";
    EXPECT_TRUE(client.portsOf("Brisklet").empty());

    const size_t event = static_cast<size_t>(noteFrame - client.firstFrame());
    const size_t onset = firstAudible(client.left);
    ASSERT_LT(onset, client.left.size()) << "no sound";
    EXPECT_GE(onset, event) << "sound before the note";
    EXPECT_LE(onset - event, kPlugInResponse + kGraphDelay) << "play held the note back";
    EXPECT_NEAR(dominantHz(client.left, onset + kRate / 10), 440.0, 1.0);
}

TEST_F(PlayThroughJack, FollowsTheServerToALongerPeriodAndPlaysOn) {
    startServer(rig::Graph::Synchronous);
    ASSERT_TRUE(server->ready) << rig::readFile(server->log);
    rig::TestClient client(server->name, 2);
    ASSERT_TRUE(client.ok());
    rig::Play play(through({"--midi", rig::TestClient::kName, "--no-window"}), folder.path.string(), server->name);
    ASSERT_TRUE(waitUntil([&] { return client.connected() && play.said("Playing"); }, 10s)) << play.output();
    ASSERT_TRUE(client.setPeriod(4 * kPeriod));
    EXPECT_TRUE(waitUntil([&] { return play.said("Now at 44100 Hz, 256 frames a block\n"); }, 2s)) << play.output();
    client.record();
    ASSERT_TRUE(waitUntil([&] { return client.recorded() > 0; }, 2s));
    client.schedule(client.now() + kRate / 10, 0x90, 69, 100);
    ASSERT_TRUE(waitUntil([&] { return client.recorded() >= client.left.size(); }, 10s));
    EXPECT_EQ(play.stop(), 0) << play.output();
    const size_t onset = firstAudible(client.left);
    ASSERT_LT(onset + kRate, client.left.size()) << "no sound after the period changed";
    EXPECT_NEAR(dominantHz(client.left, onset + kRate / 10), 440.0, 1.0);
}

TEST_F(PlayThroughJack, PlaysTenSecondsWithoutAnXrunAndReportsTheXrunsItWasToldOf) {
    rig::TestClient client(server->name, 0);
    ASSERT_TRUE(client.ok());
    const int xrunsAtStart = client.xruns();
    rig::Play play(through({"--midi", "jack", "--no-window"}), folder.path.string(), server->name);
    ASSERT_TRUE(waitUntil([&] { return client.connected() && play.said("Playing"); }, 10s)) << play.output();
    client.schedule(client.now(), 0x90, 69, 100);  // a note held throughout: the voices at work

    // On a busy shared machine the server misses a cycle now and then whoever its clients are (a
    // 1.45 ms period leaves no room for a late wake-up), so up to five windows are tried: a client
    // that blocks or works too long spoils every one of them.
    const std::vector<int> withPlay = xrunsPerWindow(client, 5);
    const int serverXruns = client.xruns() - xrunsAtStart;
    EXPECT_EQ(play.stop(), 0) << play.output();
    // play reports the xruns the server told it of (two in one block count once).
    int reported = -1;
    const std::string out = play.output();
    const size_t at = out.find(" xruns");
    if (at != std::string::npos) reported = std::stoi(out.substr(out.rfind(' ', at - 1) + 1));
    EXPECT_GE(reported, serverXruns > 0 ? 1 : 0) << out;
    EXPECT_LE(reported, serverXruns) << out;
    if (withPlay.back() == 0) return;

    // Every window had xruns: the same graph without play's work tells whether this machine can
    // keep the period at all. Where it can, play is at fault. Where it cannot (a virtual machine
    // whose timers wake a period late), xruns say nothing of play: their counts go up and down
    // with the machine's neighbours by more than play could add, so the test says it was skipped.
    rig::StandIn standIn(server->name);
    ASSERT_TRUE(standIn.ok());
    const std::vector<int> without = xrunsPerWindow(client, 3);
    const std::string counts = "xruns per ten seconds with play: " + listed(withPlay) +
                               "; with a stand-in that does no work: " + listed(without);
    ASSERT_GT(without.back(), 0) << "the server keeps the period without play: " << counts;
    if (!HasFailure()) GTEST_SKIP() << "this machine's JACK server misses cycles with no work in its graph; " << counts;
}

TEST_F(PlayThroughJack, WhatCannotStartSaysWhatToDoInOneLineAndExitsWith2) {
    rig::TestClient client(server->name, 1);
    ASSERT_TRUE(client.ok());
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string serverName;  // JACK_DEFAULT_SERVER
        const char* advice;      // part of the line
    } cases[] = {
        {"no server", {"--midi", "none", "--no-window"}, rig::uniqueName("no-such-server-"), "start it"},
        {"no such device", {"--device", "99", "--midi", "none", "--no-window"}, server->name, "--list"},
        {"no such MIDI port", {"--midi", "jack:no-such-port", "--no-window"}, server->name, "--midi none"},
        {"a damaged bank file", {"--bank", "damaged.fxb", "--midi", "none", "--no-window"}, server->name,
         "'damaged.fxb' is cut short"},
    };
    std::vector<uint8_t> bank = fxbBytes({{{"One", std::vector<float>(29, 0.5f)}}, 0}, {0x424B4C31, 1, 29, 256});
    bank.pop_back();
    writeBytes(folder.file("damaged.fxb"), bank);
    for (const auto& c : cases) {
        std::vector<std::string> args{"--audio", "jack", "--buffer", "64", "--plugin", plugin};
        args.insert(args.end(), c.args.begin(), c.args.end());
        rig::Play play(args, folder.path.string(), c.serverName);
        EXPECT_EQ(play.wait(20s), 2) << c.what << ":\n" << play.output();  // -2: it hung
        const std::string out = play.output();
        EXPECT_EQ(out.rfind("brisklet: error: ", 0), 0u) << c.what << ":\n" << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.what << ":\n" << out;
        EXPECT_NE(out.find(c.advice), std::string::npos) << c.what << ":\n" << out;
        EXPECT_TRUE(client.portsOf("Brisklet").empty()) << c.what << ": ports left on the server";
    }
}

TEST_F(PlayThroughJack, AServerThatGoesAwayEndsPlayWithOneLineAndStatus1) {
    rig::Play play({"--audio", "jack", "--midi", "jack", "--no-window", "--plugin", plugin}, folder.path.string(),
                   server->name);
    ASSERT_TRUE(waitUntil([&] { return play.said("Playing"); }, 10s)) << play.output();
    server->stop();
    EXPECT_EQ(play.wait(10s), 1) << play.output();  // -2: it hung
    EXPECT_TRUE(play.said("brisklet: error: the audio device failed")) << play.output();
    EXPECT_TRUE(std::filesystem::exists(folder.file("Brisklet.ini"))) << "the plug-in was not closed";
    // A server of the same name, stopped cleanly, frees what the dead one left in the registry.
    startServer(rig::Graph::Asynchronous);
    EXPECT_TRUE(server->ready);
}

// The bank play keeps in the test's data folder; empty when there is none or it cannot be read.
PresetBank keptBank(const support::TempFolder& folder, std::string& error) {
    PresetBank bank;
    readFxbFile(folder.file("data") + "/Brisklet/bank.fxb", {0x424B4C31, 1, 29, 256}, bank, error);
    return bank;
}

TEST_F(PlayThroughJack, EditsAreThereAtTheNextStartAfterACleanStopAndAfterAKill) {
    rig::TestClient client(server->name, 0);
    ASSERT_TRUE(client.ok());
    {
        // Edits from the command line, then Ctrl+C.
        rig::Play play(through({"--midi", "none", "--no-window", "--program", "3", "--param", "Volume=0.25"}),
                       folder.path.string(), server->name);
        ASSERT_TRUE(waitUntil([&] { return play.said("Playing"); }, 10s)) << play.output();
        EXPECT_EQ(play.stop(), 0) << play.output();
    }
    std::string error;
    PresetBank bank = keptBank(folder, error);
    ASSERT_EQ(bank.programs.size(), 256u) << error;
    EXPECT_EQ(bank.current, 3);
    EXPECT_EQ(bank.programs[3].name, "Noisic Tune");
    EXPECT_FLOAT_EQ(bank.programs[3].values[0], 0.25f);
    EXPECT_FLOAT_EQ(bank.programs[0].values[0], 0.8f) << "another program changed";

    {
        // Started again it plays the kept bank; a MIDI controller moves the cutoff (CC 23), and
        // play is killed a little after the save's delay.
        rig::Play play(through({"--midi", rig::TestClient::kName, "--no-window"}), folder.path.string(), server->name);
        ASSERT_TRUE(waitUntil([&] { return client.connected() && play.said("Playing"); }, 10s)) << play.output();
        client.schedule(client.now(), 0xB0, 23, 127);
        std::this_thread::sleep_for(BankKeeper::kSaveDelay + 1500ms);
        play.killNow();
    }
    bank = keptBank(folder, error);
    ASSERT_EQ(bank.programs.size(), 256u) << error;
    EXPECT_EQ(bank.current, 3);
    EXPECT_FLOAT_EQ(bank.programs[3].values[0], 0.25f) << "the kept bank was not played";
    EXPECT_FLOAT_EQ(bank.programs[3].values[7], 1.0f) << "the controller's edit was lost";
    // Nothing half-written beside it.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("data") + "/Brisklet"))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"bank.fxb"});

    // --factory starts from the factory bank, and what it plays then is kept.
    {
        rig::Play play(through({"--midi", "none", "--no-window", "--factory"}), folder.path.string(), server->name);
        ASSERT_TRUE(waitUntil([&] { return play.said("Playing"); }, 10s)) << play.output();
        EXPECT_EQ(play.stop(), 0) << play.output();
    }
    bank = keptBank(folder, error);
    EXPECT_EQ(bank.current, 0);
    EXPECT_NEAR(bank.programs[3].values[0], 0.4579, 1e-4);
}

// Sixteen notes in two tempos after a second of silence (so play is connected before it sounds).
std::string writeSong(const std::string& path) {
    SmfTrack t;
    t.tempo(0, 500000).event(960, {0xC0, 8});  // Space Chorus: echo and chorus, so the state carries on
    for (int i = 0; i < 16; ++i) {
        if (i == 8) t.tempo(0, 375000);
        t.event(i == 0 ? 0 : 120, {0x90, static_cast<uint8_t>(57 + i % 5 * 3), 100});
        t.event(100, {0x80, static_cast<uint8_t>(57 + i % 5 * 3), 0});
    }
    writeBytes(path, smfBytes(0, 480, {t.end()}));
    return path;
}

std::vector<float> readChannel(const std::string& path, int channel) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> all(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    std::vector<float> one;
    for (sf_count_t i = 0; i < info.frames; ++i) one.push_back(all[static_cast<size_t>(i * info.channels + channel)]);
    return one;
}

TEST_F(PlayThroughJack, AMidiFileComesOutAsRenderWritesIt) {
    const std::string song = writeSong(folder.file("song.mid"));
    const std::string wav = folder.file("song.wav");
    const std::string render = std::string(BRISKLET_EXE) + " render " + song + " -o " + wav +
                               " --block 64 --tail 1 --plugin " + plugin + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(("cd " + folder.path.string() + " && " + render).c_str()), 0);
    const std::vector<float> rendered[2] = {readChannel(wav, 0), readChannel(wav, 1)};
    ASSERT_FALSE(rendered[0].empty());

    // A server that waits for every client each cycle: a late wake-up on a busy machine then
    // delays a block instead of losing it.
    startServer(rig::Graph::Synchronous);
    ASSERT_TRUE(server->ready) << rig::readFile(server->log);
    rig::TestClient client(server->name, rendered[0].size() / double(kRate) + 3);
    ASSERT_TRUE(client.ok());
    client.record();
    rig::Play play(through({song, "--midi", "none", "--no-window", "--tail", "1"}), folder.path.string(), server->name);
    ASSERT_EQ(play.wait(20s), 0) << play.output();  // ends by itself at the end of the file
    ASSERT_TRUE(play.said("Played")) << play.output();

    const std::vector<float>* played[2] = {&client.left, &client.right};
    const size_t renderStart = firstAudible(rendered[0]), playStart = firstAudible(client.left);
    ASSERT_LT(renderStart, rendered[0].size());
    ASSERT_LT(playStart, client.left.size()) << "no sound came";
    // Up to render's last whole block: its shorter last block cuts the plug-in's sub-blocks
    // where play's full one does not.
    const size_t length = rendered[0].size() / kPeriod * kPeriod - renderStart;
    ASSERT_LE(playStart + length, client.left.size());
    for (int c = 0; c < 2; ++c) {
        size_t differing = 0, first = length;
        for (size_t i = 0; i < length; ++i)
            if ((*played[c])[playStart + i] != rendered[c][renderStart + i]) {
                ++differing;
                first = std::min(first, i);
            }
        EXPECT_EQ(differing, 0u) << "channel " << c << ", the first " << first << " frames into the sound; "
                                 << client.xruns() << " xruns";
    }
}

}  // namespace
