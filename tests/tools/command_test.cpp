// The brisklet command run as a user runs it, in a folder of its own with a copy of the plug-in.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SmfBuilder.h"
#include "tests/support/TempFolder.h"

namespace {

// Both peers are optional on the test machine: the tests that use them look for the file first and
// skip, or leave the peer out, when it is absent.
const char* const kAmsynth = "/usr/lib/vst/amsynth_vst.so";
const char* const kNekobi = "/usr/lib/vst/Nekobi-vst.so";

struct Outcome {
    int exitCode;        // -1 when the command died of a signal
    std::string output;  // standard output and standard error together
};

// Makes one shell word of s. Single quotes keep spaces, $ and * literal; a quote inside closes the
// word, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class BriskletCommand : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = folder.file("Brisklet.so");
        // gtest builds a new fixture for each test, so the folder is empty here. copy_file throws
        // when the source is missing, which fails the test before its body runs.
        std::filesystem::copy_file(BRISKLET_PLUGIN, plugin);
    }

    // Goes through the shell with the test's folder as the current one, so relative names in args,
    // such as chord.wav, land where folder.file() finds them. The next run overwrites out.txt, so
    // the text is read back and returned by value.
    Outcome run(const std::vector<std::string>& args) const {
        // In the sanitizer build, leaks inside Debian's plug-ins are theirs, not ours.
        const std::string suppressions = folder.file("lsan.supp");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the command starts.
        std::ofstream(suppressions) << "leak:/usr/lib/vst/\n";
        std::string command = "cd " + quote(folder.path.string()) + " && LSAN_OPTIONS=suppressions=" +
                              quote(suppressions) + " " + quote(BRISKLET_EXE);
        for (const std::string& a : args) command += " " + quote(a);
        // The order counts: 2>&1 after the file redirection sends standard error to the file as
        // well; placed before it, errors would go to the test's own output.
        command += " >" + quote(folder.file("out.txt")) + " 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(folder.file("out.txt"));
        std::stringstream text;
        text << in.rdbuf();
        // WEXITSTATUS means something only when WIFEXITED holds, so other endings become -1, which
        // no test here expects.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    }

    // A one-second song: a chord of three notes from 0 to 0.75 s at 120 BPM (480 pulses a quarter).
    std::string writeSong() const {
        SmfTrack t;
        t.event(0, {0x90, 57, 100}).event(0, {0x90, 60, 100}).event(0, {0x90, 64, 100});
        // The 720 pulses stand before the first note off alone; the other two follow at delta 0.
        // 720 / 480 = 1.5 quarters of 0.5 s, which is 0.75 s. The track has no tempo event, so the
        // 120 BPM must come from the command's default.
        t.event(720, {0x80, 57, 0}).event(0, {0x80, 60, 0}).event(0, {0x80, 64, 0}).end();
        const std::string path = folder.file("chord.mid");
        writeBytes(path, smfBytes(0, 480, {t}));
        return path;
    }

    support::TempFolder folder;
    std::string plugin;  // the copy named Brisklet.so
};

struct Wav {
    SF_INFO info{};
    float peak = 0;
};

// When the file cannot be opened, peak stays 0, so a test that expects sound fails on its own
// check instead of reading through a null handle.
Wav readWav(const std::string& path) {
    Wav wav;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (f == nullptr) return wav;
    // libsndfile counts in frames, with one sample per channel in each: 55125 stereo frames need
    // 110250 floats.
    std::vector<float> samples(static_cast<size_t>(wav.info.frames * wav.info.channels));
    sf_readf_float(f, samples.data(), wav.info.frames);
    sf_close(f);
    for (float s : samples) wav.peak = std::max(wav.peak, std::fabs(s));
    return wav;
}

TEST_F(BriskletCommand, InfoPrintsBriskletsIdentity) {
    const Outcome r = run({"info", "--plugin", plugin});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Each text is looked for anywhere in the output, so the column spacing must match exactly,
    // while the order of the lines and any further lines are free.
    for (const char* line : {"Effect name:      Brisklet", "Vendor:           Tolvix",
                             "Product:          Brisklet", "Unique ID:        'BKL1' (0x424B4C31)",
                             "Inputs, outputs:  0, 2", "Programs:         256", "Parameters:       29",
                             "is synth", "receiveVstEvents        1  yes", "receiveVstTimeInfo     -1  no"})
        EXPECT_NE(r.output.find(line), std::string::npos) << "missing: " << line << "\n" << r.output;
}

TEST_F(BriskletCommand, InfoWorksOnPeerPlugins) {
    for (const char* peer : {kAmsynth, kNekobi}) {
        // With neither peer installed the loop checks nothing and the test passes.
        if (!std::filesystem::exists(peer)) continue;
        const Outcome r = run({"info", "--plugin", peer});
        EXPECT_EQ(r.exitCode, 0) << peer << "\n" << r.output;
        EXPECT_NE(r.output.find("Effect name:"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("canDo:"), std::string::npos) << r.output;
    }
}

TEST_F(BriskletCommand, RenderWritesTheSongAndItsTail) {
    const std::string song = writeSong();
    // The last note ends at 0.75 s = 33075 frames; the tail adds 0.5 s.
    const Outcome r = run({"render", song, "-o", "chord.wav", "--tail", "0.5", "--block", "300",
                       "--plugin", plugin});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("x real time"), std::string::npos) << r.output;
    const Wav wav = readWav(folder.file("chord.wav"));
    // 55125 frames are 183 blocks of 300 and one of 225, so the length must not be rounded up to
    // whole blocks.
    EXPECT_EQ(wav.info.frames, 33075 + 22050);
    EXPECT_EQ(wav.info.channels, 2);
    EXPECT_EQ(wav.info.samplerate, 44100);
    EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    const Outcome pcm = run({"render", song, "-o", "chord24.wav", "--rate", "48000", "--format", "pcm24",
                         "--tail", "0", "--plugin", plugin});
    ASSERT_EQ(pcm.exitCode, 0) << pcm.output;
    const Wav wav24 = readWav(folder.file("chord24.wav"));
    // 0.75 s at 48000 Hz is 36000 frames; the tail of 0 adds none.
    EXPECT_EQ(wav24.info.frames, 36000);
    EXPECT_EQ(wav24.info.samplerate, 48000);
    EXPECT_EQ(wav24.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
}

TEST_F(BriskletCommand, RenderThroughAmsynthIsAudible) {
    if (!std::filesystem::exists(kAmsynth)) GTEST_SKIP() << kAmsynth << " is not installed";
    const Outcome r = run({"render", writeSong(), "-o", "amsynth.wav", "--plugin", kAmsynth});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Wav wav = readWav(folder.file("amsynth.wav"));
    // Neither --tail nor --rate is given, so this also pins the defaults: 88200 frames are a 2 s
    // tail at 44100 Hz.
    EXPECT_EQ(wav.info.frames, 33075 + 88200);
    EXPECT_GT(wav.peak, 1e-3f);
}

TEST_F(BriskletCommand, RenderWithoutASongPlaysTheDemo) {
    const Outcome r = run({"render", "--plugin", plugin});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("demo.wav:"), std::string::npos) << r.output;
    const Wav wav = readWav(folder.file("demo.wav"));
    // A range from 882000 to 1543500 frames, so the demo can change somewhat without breaking the
    // test.
    EXPECT_GE(wav.info.frames, 20 * 44100);
    EXPECT_LE(wav.info.frames, 35 * 44100);
}

TEST_F(BriskletCommand, BenchReportsEveryPlugin) {
    std::vector<std::string> args{"bench", "--seconds", "0.5", "--rounds", "1", "--plugin", plugin};
    const bool peer = std::filesystem::exists(kAmsynth);
    if (peer) args.insert(args.end(), {"--vs", kAmsynth});
    const Outcome r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The space after the name matters: the plug-in's path holds "Brisklet.so", which would
    // satisfy a search for the bare name.
    EXPECT_NE(r.output.find("Brisklet "), std::string::npos) << r.output;
    if (peer) {
        EXPECT_NE(r.output.find(kAmsynth), std::string::npos) << r.output;
    }
}

TEST_F(BriskletCommand, BadInputFailsWithOneClearLine) {
    // The header is good (type 0, one track, 96 pulses a quarter), but the track chunk declares 40
    // bytes and one follows.
    writeBytes(folder.file("garbled.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 40, 0x90});
    writeBytes(folder.file("not-a-plugin.so"), {'h', 'e', 'l', 'l', 'o'});
    // At the 384000 Hz given below, 5280 spans of about 1.73e15 frames come to 9.13e18, just under
    // 2^63 (9.22e18).
    writeBytes(folder.file("endless.mid"), farSongBytes(5280));
    SmfTrack fourHours;  // a note held for four hours at 120 BPM, 480 pulses a quarter
    // 14400 s at 2 quarters a second and 480 pulses a quarter are 13824000 pulses, which still fit
    // one delta. As stereo floats at 44100 Hz that is about 5.1e9 bytes, more than a 32-bit size
    // can state.
    fourHours.event(0, {0x90, 60, 100}).event(4 * 3600 * 2 * 480, {0x80, 60, 0}).end();
    writeBytes(folder.file("four-hours.mid"), smfBytes(0, 480, {fourHours}));
    // A good song, given by its full path, so that in the cases using it the option or plug-in is
    // what fails.
    const std::string song = writeSong();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"render", "garbled.mid"}, "cannot read MIDI file"},
        {{"render", "missing.mid"}, "cannot open MIDI file"},
        {{"render", "endless.mid", "--rate", "384000"}, "cannot read MIDI file 'endless.mid': an event lies further"},
        {{"render", "four-hours.mid"}, "'four-hours.mid' lasts 4.0 hours: longer than a WAV file holds (3.4 hours"},
        {{"render", song, "--program", "No Such Sound"}, "no program 'No Such Sound'"},
        {{"render", song, "--program", "999"}, "no program '999'"},
        {{"render", song, "--param", "NoSuchParam=0.5"}, "no parameter named 'NoSuchParam'"},
        {{"render", song, "--param", "volume=loud"}, "is not a number from 0 to 1"},
        {{"render", song, "--param", "Volume=1.5"}, "is not a number from 0 to 1"},
        {{"render", song, "--param", "Volume"}, "NAME=VALUE"},
        {{"render", song, "--rate", "0"}, "--rate"},
        {{"render", song, "--block", "many"}, "--block"},
        {{"render", song, "--plugin", "not-a-plugin.so"}, "cannot load plug-in"},
        {{"info", "--plugin", "/nonexistent/x.so"}, "cannot load plug-in"},
        {{"bench", "--vs", "/nonexistent/x.so", "--seconds", "0.1"}, "cannot load plug-in"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // A case that names its own --plugin keeps it, since that plug-in is what it tests. The
        // others get the good copy, so the failure comes from the argument under test.
        if (args[0] != "bench" && std::find(args.begin(), args.end(), "--plugin") == args.end())
            args.insert(args.end(), {"--plugin", plugin});
        if (args[0] == "bench") args.insert(args.end(), {"--plugin", plugin});
        const Outcome r = run(args);
        // Exactly 1, the command's own refusal: a crash, or a shell that cannot find the program,
        // gives another code.
        EXPECT_EQ(r.exitCode, 1) << args[1] << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << "expected '" << c.message << "' in\n" << r.output;
    }
}

}  // namespace
