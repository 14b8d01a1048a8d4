// brisklet play: the instrument as a program of its own. Sound and MIDI as one JACK client where
// JACK runs, else sound through RtAudio and MIDI in through RtMidi; the editor in a window with
// the computer keyboard as a piano; a MIDI file played in real time with its tempo as the
// transport; the bank kept in the data folder from one start to the next.
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/CommandError.h"
#include "tools/CommandSettings.h"
#include "tools/HostQueries.h"
#include "tools/HostWindow.h"
#include "tools/MidiFile.h"
#include "tools/PresetFiles.h"
#include "tools/commands.h"
#include "tools/play/AudioOutput.h"
#include "tools/play/BankKeeper.h"
#include "tools/play/ComputerKeyboard.h"
#include "tools/play/JackOutput.h"
#include "tools/play/KeyboardStrip.h"
#include "tools/play/LivePlayer.h"
#include "tools/play/MidiInputs.h"

namespace {

using namespace std::chrono_literals;

struct PlayOptions {
    std::string midiFile;  // empty: live playing only
    std::string plugin;
    AudioSettings audio;
    std::string midi = "all";
    std::string name = "Brisklet";  // the JACK client's
    bool noConnect = false;
    std::string bankFile;     // .fxb to start from; empty: the kept bank
    bool factory = false;     // start from the factory bank
    std::string programFile;  // .fxp to start with as the current program
    std::string program;
    std::vector<std::string> params;
    double tempo = 120;  // BPM where the file sets none, and of live playing
    double tail = 2;     // seconds played after the file's last message
    bool loop = false;
    bool noWindow = false;
    bool list = false;
    float scale = 0;  // the editor's; 0: the plug-in chooses
};

// How play gives up before it plays: one line on standard error, exit status 2. What was opened
// is closed on the way out.
[[noreturn]] void failToStart(const std::string& message) {
    std::fprintf(stderr, "brisklet: error: %s\n", message.c_str());
    throw CLI::RuntimeError(2);
}

// Ctrl+C and a polite kill only raise the flag; the main loop does the stopping.
std::atomic<bool> stopRequested{false};
extern "C" void requestStop(int) { stopRequested.store(true); }

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The JACK and ALSA libraries print their own complaints; play says what went wrong in one line.
void ignoreJackText(const char*) {}
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
void quietLibraries() {
    jack_set_error_function(ignoreJackText);
    jack_set_info_function(ignoreJackText);
    snd_lib_error_set_handler(ignoreAlsaError);
}

int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The editor in a window titled with the program, and the computer keyboard playing into a queue.
class PanelWindow {
public:
    PanelWindow(PluginHost& host, const LivePlayer& player, EventQueue& keys, std::function<void()> saveProgram)
        : host(host), player(player), keys(keys), saveProgram(std::move(saveProgram)) {
        ERect* rect = nullptr;
        host.dispatch(effEditGetRect, 0, 0, &rect);
        const bool hasEditor =
            (host.effect()->flags & effFlagsHasEditor) && rect && rect->right > rect->left && rect->bottom > rect->top;
        const int width = hasEditor ? rect->right - rect->left : 400;
        const int height = hasEditor ? rect->bottom - rect->top : 100;
        const int stripHeight = KeyboardStrip::heightFor(width);
        std::string error;
        const WindowIdentity identity{"brisklet", "Brisklet", windowIcon()};
        window = HostWindow::create(width, height + stripHeight, "brisklet", error, &identity);
        if (!window) failToStart(error + " (or play with --no-window)");
        editorOpen = hasEditor && host.dispatch(effEditOpen, 0, 0, window->systemWindow()) == 1;
        makeStrip(width, height);
        // The editor asks for another size when it reopens at a new scale: the window and the strip
        // under the panel follow it.
        host.onSizeWindow = [this](int w, int h) {
            window->resize(w, h + KeyboardStrip::heightFor(w));
            makeStrip(w, h);
            return true;
        };
        window->takeKeys(ComputerKeyboard::keys());
        window->onKey = [this](unsigned long keysym, bool pressed) { onKey(keysym, pressed); };
        showProgram();
    }
    ~PanelWindow() {
        if (editorOpen) host.dispatch(effEditClose);
        host.onSizeWindow = nullptr;
    }

    // The GUI's turn: events, the editor's idle, the title. False once the window is closed.
    bool idle() {
        if (!window->handleEvents()) return false;
        if (editorOpen) host.dispatch(effEditIdle);
        showProgram();
        strip->show(player.heldNotes());
        return true;
    }

private:
    // The strip under a panel of this size.
    void makeStrip(int panelWidth, int panelHeight) {
        strip.reset();
        strip = std::make_unique<KeyboardStrip>(*window, panelHeight, panelWidth, KeyboardStrip::heightFor(panelWidth));
        strip->onNote = [this](int note, bool on) {
            const uint8_t message[3] = {static_cast<uint8_t>(on ? 0x90 : 0x80), static_cast<uint8_t>(note),
                                        static_cast<uint8_t>(on ? keyboard.velocity() : 0)};
            send(message);
        };
    }
    void onKey(unsigned long keysym, bool pressed) {
        // Ctrl with a key is a command; a release always reaches the keyboard, so no note hangs.
        if (pressed && window->lastKeyHadControl()) {
            if (keysym == 's' || keysym == 'S') saveProgram();
            return;
        }
        const KeyAction a = pressed ? keyboard.press(keysym) : keyboard.release(keysym);
        if (a.messageSize > 0) send(a.message);
        if (a.programStep != 0) {
            const int count = host.effect()->numPrograms;
            if (count > 0) {
                const int current = static_cast<int>(host.dispatch(effGetProgram));
                host.dispatch(effSetProgram, 0, ((current + a.programStep) % count + count) % count);
            }
        }
    }
    void send(const uint8_t (&message)[3]) {
        TimedMidi m;
        m.arrival = steadyNanos();
        for (int i = 0; i < 3; ++i) m.data[i] = message[i];
        keys.push(m);
    }
    // The name is asked for only when the number changes: the plug-in may trace every call.
    void showProgram() {
        const int program = static_cast<int>(host.dispatch(effGetProgram));
        if (program == shownProgram) return;
        shownProgram = program;
        const std::string name = queryText(host, effGetProgramName);
        std::string effect = queryText(host, effGetEffectName);
        if (effect.empty()) effect = "brisklet";
        window->setTitle(effect + " - " + std::to_string(program) + " " + name);
    }

    PluginHost& host;
    const LivePlayer& player;  // the notes held
    EventQueue& keys;  // the keyboard's notes, for the audio thread
    std::function<void()> saveProgram;  // Ctrl+S
    ComputerKeyboard keyboard;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<KeyboardStrip> strip;  // destroyed before the window
    bool editorOpen = false;
    int shownProgram = -1;  // in the title
};

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text.empty() ? "none" : text;
}

// Waits while the music plays; returns a reason when the device failed, empty otherwise.
std::string playUntilDone(LiveOutput& audio, LivePlayer& player, PanelWindow* window, BankKeeper* keeper,
                          bool hasSong) {
    // A device that stops asking for sound is gone: JACK's server quit, a USB card was pulled.
    constexpr auto kFirstBlockTimeout = 5s, kSilenceTimeout = 2s;
    auto lastProgress = std::chrono::steady_clock::now();
    uint64_t lastBlocks = 0;
    unsigned frames = audio.bufferFrames(), rate = audio.sampleRate();
    std::string reason;
    while (!stopRequested.load()) {
        if (audio.bufferFrames() != frames || audio.sampleRate() != rate) {
            frames = audio.bufferFrames(), rate = audio.sampleRate();
            std::printf("Now at %u Hz, %u frames a block\n", rate, frames);
            std::fflush(stdout);
        }
        if (hasSong && player.songFinished()) break;
        if (window && !window->idle()) break;
        if (audio.failed(reason)) return reason;
        if (keeper) {
            const std::string error = keeper->idle();
            if (!error.empty()) std::fprintf(stderr, "brisklet: %s; the bank is kept in memory only\n", error.c_str());
        }
        const auto now = std::chrono::steady_clock::now();
        const uint64_t blocks = audio.blocksPlayed();
        if (blocks != lastBlocks) {
            lastBlocks = blocks;
            lastProgress = now;
        } else if (now - lastProgress > (blocks == 0 ? kFirstBlockTimeout : kSilenceTimeout)) {
            return blocks == 0 ? "it never asked for sound" : "it stopped asking for sound";
        }
        std::this_thread::sleep_for(10ms);
    }
    return {};
}

// The bank play starts with: a bank file, the factory bank, or the one kept from the last time.
void loadStartingBank(const PluginHost& host, const PlayOptions& o, const std::string& keptBank) {
    PresetBank bank;
    std::string error;
    if (!o.bankFile.empty()) {
        if (!readFxbFile(o.bankFile, presetIdentity(host), bank, error)) failToStart(error);
        writeBank(host, bank);
        return;
    }
    std::error_code ec;
    if (o.factory || keptBank.empty() || !std::filesystem::exists(keptBank, ec)) return;
    if (!readFxbFile(keptBank, presetIdentity(host), bank, error))
        failToStart(error + "; move it away, or start from the factory bank with --factory (which then replaces it)");
    writeBank(host, bank);
}

void loadProgramFile(const PluginHost& host, const std::string& path) {
    PresetProgram program;
    std::string error;
    if (!readFxpFile(path, presetIdentity(host), program, error)) failToStart(error);
    writeCurrentProgram(host, program);
}

// Ctrl+S: the current program as a program file in the data folder, named after the program.
void saveCurrentProgram(const PluginHost& host) {
    const PresetProgram program = readCurrentProgram(host);
    std::string name = program.name.empty() ? "Program" : program.name;
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) c = '_';
    const std::string folder = presetDataFolder() + "/programs";
    const std::string path = folder + "/" + name + ".fxp";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string error;
    if (writeFileAtomically(path, fxpBytes(program, presetIdentity(host)), error))
        std::printf("Saved program %d \"%s\" in %s\n", static_cast<int>(host.dispatch(effGetProgram)),
                    program.name.c_str(), path.c_str());
    else
        std::fprintf(stderr, "brisklet: %s\n", error.c_str());
    std::fflush(stdout);
}

// JACK where it was asked for, or where no API was named and a JACK server runs; else RtAudio.
std::unique_ptr<LiveOutput> openOutput(const PlayOptions& o, bool& jack) {
    std::string error;
    jack = o.audio.api == "jack" || o.audio.api.empty();
    if (jack) {
        JackSettings settings;
        settings.name = o.name;
        settings.device = o.audio.device;
        settings.connect = !o.noConnect;
        settings.midi = o.midi.rfind("alsa", 0) == 0 ? "none" : o.midi;
        settings.rate = o.audio.rate;
        bool noServer = false;
        std::unique_ptr<JackOutput> out = JackOutput::open(settings, error, noServer);
        if (out) return out;
        if (!noServer || !o.audio.api.empty()) failToStart(error);
        jack = false;
    }
    std::unique_ptr<AudioOutput> out = AudioOutput::open(o.audio, error);
    if (!out) failToStart(error);
    return out;
}

void play(const PlayOptions& o) {
    quietLibraries();
    if (o.list) {
        listJack(stdout);
        listAudioDevices(stdout);
        listMidiPorts(stdout);
        return;
    }
    std::string error, notice;
    std::unique_ptr<PluginHost> host = PluginHost::load(o.plugin, error);
    if (!host) failToStart(error);
    const std::string keptBank = savedBankPath(presetIdentity(*host));
    loadStartingBank(*host, o, keptBank);
    // The MIDI inputs and the player outlive the device, so the device stops first.
    std::unique_ptr<MidiInputs> midi;
    EventQueue keyboardQueue;
    std::unique_ptr<LivePlayer> player;
    bool jack = false;
    std::unique_ptr<LiveOutput> audio = openOutput(o, jack);
    // Under JACK, MIDI comes to its own port; RtMidi only for ALSA's sequencer when asked for.
    midi = MidiInputs::open(jack && o.midi.rfind("alsa", 0) != 0 ? "none" : o.midi, error, notice);
    if (!midi) failToStart(error);
    if (!notice.empty()) std::fprintf(stderr, "brisklet: %s\n", notice.c_str());

    Song song;
    if (!o.midiFile.empty() && !readMidiFile(o.midiFile, audio->sampleRate(), o.tempo, song, error)) failToStart(error);
    if (!o.program.empty()) selectProgramOrFail(*host, o.program);
    if (!o.programFile.empty()) loadProgramFile(*host, o.programFile);
    applyParamSettings(*host, parseParamSettings(*host, o.params));
    if (o.scale > 0) setEditorScale(*host, o.scale);

    // Kept from here on; what the command line set counts as the first edit.
    std::unique_ptr<BankKeeper> keeper;
    if (!keptBank.empty()) {
        keeper = std::make_unique<BankKeeper>(*host, keptBank);
        host->onAutomate = [k = keeper.get()](int, float) { k->noteEdit(); };
        if (!o.bankFile.empty() || o.factory || !o.program.empty() || !o.programFile.empty() || !o.params.empty())
            keeper->noteEdit();
    }
    // However play ends, the plug-in tells the keeper of no edit once it is gone.
    struct ForgetEdits {
        PluginHost& host;
        ~ForgetEdits() { host.onAutomate = nullptr; }
    } forgetEdits{*host};

    std::vector<EventQueue*> queues = midi->queues();
    queues.push_back(&keyboardQueue);
    LiveSettings settings;
    settings.sampleRate = audio->sampleRate();
    settings.maxBlock = static_cast<int>(audio->bufferFrames());
    settings.tempo = o.tempo;
    settings.tailSeconds = o.tail;
    settings.loop = o.loop;
    player = std::make_unique<LivePlayer>(*host, o.midiFile.empty() ? nullptr : &song, queues, settings);
    player->start();
    std::unique_ptr<PanelWindow> window;
    if (!o.noWindow) window = std::make_unique<PanelWindow>(*host, *player, keyboardQueue, [&] { saveCurrentProgram(*host); });

    catchStopSignals();
    if (!audio->start(*player, error)) failToStart(error);
    std::vector<std::string> midiNames = midi->portNames();
    if (jack) {
        const auto& sources = static_cast<JackOutput&>(*audio).midiSources();
        midiNames.insert(midiNames.begin(), sources.begin(), sources.end());
    }
    std::printf("Playing through %s at %u Hz, %u frames a block; MIDI in: %s. %s\n", audio->deviceName().c_str(),
                audio->sampleRate(), audio->bufferFrames(), joined(midiNames).c_str(),
                o.midiFile.empty() ? "Ctrl+C stops." : "Ctrl+C stops before the end.");
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();
    const std::string fault = playUntilDone(*audio, *player, window.get(), keeper.get(), !o.midiFile.empty());
    audio->stop();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (keeper) {
        host->onAutomate = nullptr;
        if (!keeper->finish(error)) std::fprintf(stderr, "brisklet: %s\n", error.c_str());
    }
    if (!fault.empty())
        failCommand("the audio device failed (" + fault + "); check it, or choose another (brisklet play --list)");
    std::printf("Played %.1f s, %llu xruns\n", seconds, static_cast<unsigned long long>(audio->underruns()));
}

}  // namespace

void addPlayCommand(CLI::App& app) {
    CLI::App* cmd = app.add_subcommand(
        "play", "Play the instrument live: sound device, MIDI inputs, its panel and the computer keyboard");
    auto o = std::make_shared<PlayOptions>();
    o->plugin = defaultPluginPath();
    cmd->add_option("song", o->midiFile, "Standard MIDI File to play in real time, then stop (or --loop)");
    cmd->add_option("--audio", o->audio.api, "Audio API: alsa, pulse or jack (default: the system's)");
    cmd->add_option("--device", o->audio.device, "Output device, by number or name (default: the API's default)");
    cmd->add_option("--rate", o->audio.rate, "Sample rate in Hz (default: the device's)")
        ->check(CLI::Range(8000u, 384000u));
    cmd->add_option("--buffer", o->audio.buffer, "Frames per audio block")->check(CLI::Range(16u, 8192u));
    cmd->add_option("--midi", o->midi,
                    "MIDI input: PORT (number or name), API:PORT, API (alsa, jack), all or none; under JACK, all "
                    "is every physical source and alsa takes the ALSA sequencer's");
    cmd->add_option("--name", o->name, "Name of play's JACK client (default: Brisklet)");
    cmd->add_flag("--no-connect", o->noConnect, "Under JACK, connect no port (a patchbay does it)");
    cmd->add_option("--bank", o->bankFile, "VST 2 bank file (.fxb) to start from instead of the kept bank");
    cmd->add_flag("--factory", o->factory, "Start from the factory bank instead of the kept bank")
        ->excludes(cmd->get_option("--bank"));
    cmd->add_option("--program-file", o->programFile, "VST 2 program file (.fxp) to start with as the current program");
    cmd->add_flag("--list", o->list, "List the audio APIs and devices and the MIDI inputs, then stop");
    cmd->add_flag("--no-window", o->noWindow, "Play without the panel's window");
    cmd->add_option("--scale", o->scale, "The panel's scale, 1 to 4 (rounded to 1, 1.25, 1.5, 1.75, 2, 2.5, 3 or 4)")
        ->check(CLI::Range(0.25f, 16.0f));
    cmd->add_flag("--loop", o->loop, "Play the song again and again");
    cmd->add_option("--program", o->program, "Program to start with, by number or name");
    cmd->add_option("--param", o->params, "Set a parameter, NAME=VALUE with VALUE from 0 to 1 (repeatable)")
        ->allow_extra_args(false);
    cmd->add_option("--tempo", o->tempo, "Tempo in BPM where the song sets none, and of live playing")
        ->check(CLI::Range(1.0, 1000.0));
    cmd->add_option("--tail", o->tail, "Seconds played after the song's last message")->check(CLI::Range(0.0, 600.0));
    cmd->add_option("--plugin", o->plugin, "VST 2 instrument to play (default: the Brisklet.so beside this program)");
    cmd->callback([o] { play(*o); });
}
