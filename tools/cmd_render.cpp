// brisklet render: plays a Standard MIDI File, or the built-in demo, through a plug-in into a WAV file.
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/CommandError.h"
#include "tools/CommandSettings.h"
#include "tools/Demo.h"
#include "tools/HostQueries.h"
#include "tools/MidiFile.h"
#include "tools/Renderer.h"
#include "tools/commands.h"

namespace {

struct RenderOptions {
    std::string midiFile;             // empty: the demo
    std::string output;               // WAV file; default from the input's name
    std::string bankFile;             // .fxb to play from; empty: the factory bank
    std::string program;              // number or name; empty: the song's own choice
    std::string programFile;          // .fxp to play as the current program
    std::vector<std::string> params;  // NAME=VALUE
    double rate = 44100;              // Hz
    int block = 512;                  // frames
    double tempo = 120;               // BPM where the file has no tempo
    double tail = 2;                  // seconds after the last note
    std::string format = "float";     // "float" (32-bit) or "pcm24"
    std::string plugin;               // shared object to load
};

class WavWriter {
public:
    WavWriter(const std::string& path, double rate, bool pcm24) {
        SF_INFO info{};
        info.samplerate = static_cast<int>(std::lround(rate));
        info.channels = 2;
        info.format = SF_FORMAT_WAV | (pcm24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
        file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr) failCommand("cannot write '" + path + "': " + sf_strerror(nullptr));
        if (pcm24) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        // No PEAK chunk: it carries the time of writing, and the same render should give the same
        // file byte for byte.
        sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    }
    ~WavWriter() { sf_close(file); }
    void write(const float* left, const float* right, int frames) {
        interleaved.resize(2 * static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        sf_writef_float(file, interleaved.data(), frames);
    }

private:
    SNDFILE* file = nullptr;         // open for writing
    std::vector<float> interleaved;  // one block, left and right alternating
};

// A bar on standard error, redrawn when the percentage changes; only on a terminal.
class ProgressBar {
public:
    ProgressBar() : enabled(isatty(STDERR_FILENO) != 0) {}
    void show(int64_t done, int64_t total) {
        if (!enabled || total <= 0) return;
        const int percent = static_cast<int>(done * 100 / total);
        if (percent == shown) return;
        shown = percent;
        const int width = 40, filled = percent * width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                     std::string(width - filled, ' ').c_str(), percent);
        if (done >= total) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    bool enabled;    // standard error is a terminal
    int shown = -1;  // percentage on screen
};

std::string decibels(double level) {
    if (level <= 0) return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20 * std::log10(level));
    return text;
}

// A WAV file counts its bytes in 32 bits: a longer render would only make a broken file, so it is
// refused before anything is written. (Room is left for the header's chunks.)
void refuseLongerThanWav(const std::string& what, int64_t frames, double rate, bool pcm24) {
    const int64_t bytesPerFrame = 2 * (pcm24 ? 3 : 4);
    const int64_t mostFrames = (int64_t(0xFFFFFFFF) - 4096) / bytesPerFrame;
    if (frames <= mostFrames) return;
    char message[160];
    std::snprintf(message, sizeof message, "lasts %.1f hours: longer than a WAV file holds (%.1f hours at %.0f Hz%s)",
                  frames / rate / 3600, mostFrames / rate / 3600, rate, pcm24 ? " in pcm24" : "");
    failCommand(what + " " + message);
}

void render(const RenderOptions& o) {
    const bool demo = o.midiFile.empty();
    std::string output = o.output;
    if (output.empty())
        output = demo ? "demo.wav" : std::filesystem::path(o.midiFile).filename().replace_extension(".wav").string();

    Song song;
    if (!demo) {
        std::string error;
        if (!readMidiFile(o.midiFile, o.rate, o.tempo, song, error)) failCommand(error);
    }

    std::unique_ptr<PluginHost> host = loadOrFail(o.plugin);
    if (!o.bankFile.empty()) loadBankFileOrFail(*host, o.bankFile);
    if (!o.program.empty()) selectProgramOrFail(*host, o.program);
    if (!o.programFile.empty()) loadProgramFileOrFail(*host, o.programFile);
    const std::vector<ParamSetting> params = parseParamSettings(*host, o.params);
    auto applyParams = [&] { applyParamSettings(*host, params); };
    applyParams();

    if (demo) {
        // A chosen program replaces the demo's own program switches.
        song = makeDemoSong(o.rate,
                            [&](const std::string& name) { return o.program.empty() && o.programFile.empty() ? findProgram(*host, name) : -1; });
    }

    RenderSettings settings;
    settings.sampleRate = o.rate;
    settings.blockSize = o.block;
    settings.tailSeconds = o.tail;
    settings.afterProgramChange = applyParams;
    const bool pcm24 = o.format == "pcm24";
    refuseLongerThanWav(demo ? "the demo" : "'" + o.midiFile + "'", songFrames(song, settings), o.rate, pcm24);

    WavWriter wav(output, o.rate, pcm24);
    ProgressBar bar;
    settings.sink = [&](const float* l, const float* r, int n) { wav.write(l, r, n); };
    settings.progress = [&](int64_t done, int64_t total) { bar.show(done, total); };
    const RenderResult result = renderSong(*host, song, settings);

    std::printf("%s: %.2f s (%lld frames at %.0f Hz), peak %s, RMS %s, %.1fx real time%s\n", output.c_str(),
                result.frames / o.rate, static_cast<long long>(result.frames), o.rate, decibels(result.peak).c_str(),
                decibels(result.rms()).c_str(), result.realTimeFactor(o.rate),
                result.nonFinite ? (", " + std::to_string(result.nonFinite) + " non-finite samples").c_str() : "");
}

}  // namespace

void addRenderCommand(CLI::App& app) {
    CLI::App* cmd = app.add_subcommand("render", "Play a MIDI file (or the built-in demo) into a WAV file");
    auto o = std::make_shared<RenderOptions>();
    o->plugin = defaultPluginPath();
    cmd->add_option("song", o->midiFile, "Standard MIDI File, type 0 or 1 (default: the built-in demo)");
    cmd->add_option("-o,--output", o->output, "WAV file to write (default: demo.wav, or the song's name)");
    cmd->add_option("--program", o->program, "Program to play, by number or name");
    cmd->add_option("--bank", o->bankFile, "VST 2 bank file (.fxb) to play from, with its current program");
    cmd->add_option("--program-file", o->programFile, "VST 2 program file (.fxp) to play as the current program");
    cmd->add_option("--param", o->params, "Set a parameter, NAME=VALUE with VALUE from 0 to 1 (repeatable)")
        ->allow_extra_args(false);
    cmd->add_option("--rate", o->rate, "Sample rate in Hz")->check(CLI::Range(8000.0, 384000.0));
    cmd->add_option("--block", o->block, "Frames per processing block")->check(CLI::Range(1, 8192));
    cmd->add_option("--tempo", o->tempo, "Tempo in BPM where the file sets none")->check(CLI::Range(1.0, 1000.0));
    cmd->add_option("--tail", o->tail, "Seconds rendered after the last note")->check(CLI::Range(0.0, 600.0));
    cmd->add_option("--format", o->format, "Sample format of the WAV file")->check(CLI::IsMember({"float", "pcm24"}));
    cmd->add_option("--plugin", o->plugin,
                    "VST 2 instrument to play (default: Brisklet.so beside this program or in ../lib/vst)");
    cmd->callback([o] { render(*o); });
}
