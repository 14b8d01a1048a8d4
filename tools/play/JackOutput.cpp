/*
 * Runs play as a JACK client. Opening connects to the server, registers the ports, picks the
 * partners to connect to and sets the callbacks, but nothing runs until start activates the client
 * and makes the connections. From then on JACK calls process for each block, which turns the
 * block's MIDI into framed messages and has the LivePlayer fill both output buffers. The callbacks
 * share the JackOutput object with the main thread through atomics, and the player pointer has to
 * be set before activation. When the server goes away, the shutdown callback leaves a reason and a
 * flag that failed and stop read.
 */
#include "tools/play/JackOutput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "tools/play/DeviceChoice.h"

namespace {

// Taken from the steady clock, as the arrival times in TimedMidi are, so that the player can
// compare the two.
int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The full names of the ports of the given type and flags, other clients' only.
std::vector<std::string> portsOf(jack_client_t* client, const char* type, unsigned long flags) {
    std::vector<std::string> names;
    // The colon belongs to the prefix: without it a client called "Brisklet" would also leave out
    // the ports of "Brisklet-01".
    const std::string own = std::string(jack_get_client_name(client)) + ":";
    const char** ports = jack_get_ports(client, nullptr, type, flags);
    // JACK returns null instead of an empty list when no port matches, so the loop tests the array
    // itself before its entries.
    for (const char** p = ports; p && *p; ++p)
        if (std::strncmp(*p, own.c_str(), own.size()) != 0) names.push_back(*p);
    jack_free(ports);
    return names;
}

// JACK names a port "client:port", so the text before the first colon is the client. A name
// without a colon comes back whole.
std::string clientOf(const std::string& port) { return port.substr(0, port.find(':')); }

// Each port's client is compared with the last one added, so a run of ports from one client gives
// one entry: a:1, a:2, b:1 become a, b. listJack prints this list and choosePlayback searches it,
// so the numbers shown are the numbers accepted.
std::vector<std::string> clientsWithAudioInputs(jack_client_t* client) {
    std::vector<std::string> clients;
    for (const std::string& port : portsOf(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput))
        if (clients.empty() || clients.back() != clientOf(port)) clients.push_back(clientOf(port));
    return clients;
}

// The two audio inputs that out_left and out_right feed: the system's playback, or the first two
// of the client named by device (its number or a part of its name, as --list shows them).
bool choosePlayback(jack_client_t* client, const std::string& device, std::vector<std::string>& chosen,
                    std::string& error) {
    if (device.empty()) {
        // With no physical input, chosen stays empty and this still succeeds; start then makes no
        // sound connection.
        chosen = portsOf(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | JackPortIsPhysical);
    } else {
        const std::vector<std::string> inputs = portsOf(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
        const std::vector<std::string> clients = clientsWithAudioInputs(client);
        const int at = chooseDevice(clients, device);
        if (at < 0) {
            error = "there is no JACK client '" + device + "' with audio inputs; brisklet play --list shows them";
            return false;
        }
        for (const std::string& port : inputs)
            if (clientOf(port) == clients[at]) chosen.push_back(port);
    }
    // From here chosen holds either no port or exactly two, which start relies on when it reads
    // entries 0 and 1.
    if (chosen.size() > 2) chosen.resize(2);
    if (chosen.size() == 1) chosen.push_back(chosen.front());  // a mono output gets both sides
    return true;
}

// The MIDI sources --midi names: every physical one ("all"), every one ("jack"), none, or those
// whose names hold a part (after "jack:", if given).
bool chooseMidiSources(jack_client_t* client, const std::string& choice, std::vector<std::string>& chosen,
                       std::string& error) {
    // "none", "all" and "jack" succeed even with nothing to connect. Only a number or part that
    // matches no source is an error.
    if (choice == "none") return true;
    if (choice == "all") {
        chosen = portsOf(client, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput | JackPortIsPhysical);
        return true;
    }
    const std::vector<std::string> sources = portsOf(client, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    if (choice == "jack") {
        chosen = sources;
        return true;
    }
    // Both forms end up the same: "jack:2" and "2" each leave the part "2".
    const std::string part = choice.rfind("jack:", 0) == 0 ? choice.substr(5) : choice;
    std::vector<std::string> rest = sources;
    // chooseDevice gives one match at a time, so it is asked again until nothing is left. A taken
    // name is emptied, not erased, which keeps the remaining indexes equal to the numbers listJack
    // shows.
    for (int at; (at = chooseDevice(rest, part)) >= 0;) {
        chosen.push_back(rest[at]);
        rest[at].clear();  // taken; the next match is another port
        if (part.find_first_not_of("0123456789") == std::string::npos) break;  // a number names one port
    }
    if (chosen.empty()) {
        error = "there is no JACK MIDI source '" + part + "'; brisklet play --list shows them, or play with --midi none";
        return false;
    }
    return true;
}

}  // namespace

void listJack(std::FILE* out) {
    std::fprintf(out, "JACK (--audio jack: one client of play's own):\n");
    jack_status_t status;
    // JackNoStartServer keeps a mere listing from launching a server.
    jack_client_t* client = jack_client_open("brisklet-list", JackNoStartServer, &status);
    if (!client) {
        std::fprintf(out, "    no JACK server runs\n");
        return;
    }
    const std::vector<std::string> clients = clientsWithAudioInputs(client);
    std::fprintf(out, "  sound to (--device N|NAME; default: the system's playback):\n");
    for (size_t i = 0; i < clients.size(); ++i) std::fprintf(out, "    %2zu  %s\n", i, clients[i].c_str());
    const std::vector<std::string> sources = portsOf(client, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    std::fprintf(out, "  MIDI from (--midi jack:N|NAME, jack for all; default all: the physical ones):\n");
    if (sources.empty()) std::fprintf(out, "    no MIDI source\n");
    for (size_t i = 0; i < sources.size(); ++i) std::fprintf(out, "    %2zu  %s\n", i, sources[i].c_str());
    jack_client_close(client);
}

// On each failure path the unique_ptr destroys the half-built object, whose destructor closes the
// client if there is one. stop does nothing then, because active is still false.
std::unique_ptr<JackOutput> JackOutput::open(const JackSettings& settings, std::string& error, bool& noServer) {
    noServer = false;
    std::unique_ptr<JackOutput> out(new JackOutput);
    jack_status_t status;
    out->client = jack_client_open(settings.name.c_str(), JackNoStartServer, &status);
    if (!out->client) {
        // The status bit tells a missing server from one that answered but turned the client down,
        // and the two need different advice.
        noServer = (status & JackServerFailed) != 0;
        error = noServer ? "cannot connect to the JACK server; start it (jackd or qjackctl) or choose another "
                           "--audio API (brisklet play --list shows them)"
                         : "the JACK server refused the client '" + settings.name + "'; try another --name";
        return nullptr;
    }
    jack_client_t* c = out->client;
    out->name = std::string("JACK: ") + jack_get_client_name(c);
    // The server dictates rate and block size, so both are read from it; a requested rate can only
    // be checked, not set.
    out->rate = jack_get_sample_rate(c);
    out->frames = jack_get_buffer_size(c);
    if (settings.rate != 0 && settings.rate != out->rate) {
        error = "the JACK server runs at " + std::to_string(out->rate.load()) + " Hz, not " +
                std::to_string(settings.rate) + "; leave out --rate or start the server at that rate";
        return nullptr;
    }
    out->outLeft = jack_port_register(c, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | JackPortIsTerminal, 0);
    out->outRight = jack_port_register(c, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | JackPortIsTerminal, 0);
    out->midiIn = jack_port_register(c, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | JackPortIsTerminal, 0);
    if (!out->outLeft || !out->outRight || !out->midiIn) {
        error = "the JACK server refused play's ports; check the server's port limit (jackd -p)";
        return nullptr;
    }
    if (settings.connect && (!choosePlayback(c, settings.device, out->playbackPorts, error) ||
                             !chooseMidiSources(c, settings.midi, out->sources, error)))
        return nullptr;
    // JACK wants callbacks set before activation. They keep the object's bare address, which stays
    // valid after the return because only the owning pointer moves.
    jack_set_process_callback(c, &JackOutput::process, out.get());
    jack_set_xrun_callback(c, &JackOutput::xrun, out.get());
    jack_set_buffer_size_callback(c, &JackOutput::bufferSize, out.get());
    jack_set_sample_rate_callback(c, &JackOutput::sampleRateChanged, out.get());
    jack_on_info_shutdown(c, &JackOutput::shutdown, out.get());
    return out;
}

JackOutput::~JackOutput() {
    stop();
    if (client) jack_client_close(client);
}

bool JackOutput::start(LivePlayer& live, std::string& error) {
    // Set before activation, since process may run at once and uses player without a null check.
    player = &live;
    if (jack_activate(client) != 0) {
        error = "cannot start " + name + ": the server refused to activate it";
        return false;
    }
    active = true;
    // A connection that fails (the port went away meanwhile) is not worth stopping for.
    if (!playbackPorts.empty()) {
        // Connections come after activation because JACK refuses to connect the ports of an
        // inactive client.
        jack_connect(client, jack_port_name(outLeft), playbackPorts[0].c_str());
        jack_connect(client, jack_port_name(outRight), playbackPorts[1].c_str());
    }
    for (const std::string& source : sources) jack_connect(client, source.c_str(), jack_port_name(midiIn));
    return true;
}

// May be called repeatedly: the destructor calls it again after an explicit stop, and active lets
// only the first call through. Once the server is gone there is nothing to deactivate.
void JackOutput::stop() {
    if (!active) return;
    active = false;
    if (!serverGone.load()) jack_deactivate(client);
}

bool JackOutput::failed(std::string& reason) const {
    // The acquire pairs with the release store in shutdown, so a reader that sees the flag also
    // sees the complete reason.
    if (!serverGone.load(std::memory_order_acquire)) return false;
    reason = goneReason;
    return true;
}

int JackOutput::process(uint32_t frames, void* user) {
    // Read before any other work, so that it lies as near as possible to the moment JACK asked for
    // the block.
    const int64_t now = steadyNanos();
    auto* self = static_cast<JackOutput*>(user);
    auto* left = static_cast<float*>(jack_port_get_buffer(self->outLeft, frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(self->outRight, frames));
    void* midi = jack_port_get_buffer(self->midiIn, frames);
    // Channel messages only (the plug-in takes nothing else), in the order JACK keeps: by frame.
    int count = 0;
    const uint32_t events = jack_midi_get_event_count(midi);
    for (uint32_t i = 0; i < events && count < LivePlayer::kMaxEvents; ++i) {
        jack_midi_event_t e;
        // Empty events and those over three bytes, such as long system exclusive messages, do not
        // fit a FramedMidi and are skipped.
        if (jack_midi_event_get(&e, midi, i) != 0 || e.size == 0 || e.size > 3) continue;
        // Keeps status bytes 0x80 to 0xEF; 0xF0 and above are system messages.
        if (e.buffer[0] < 0x80 || e.buffer[0] >= 0xF0) continue;
        FramedMidi& m = self->framed[count++];
        m.frame = static_cast<int>(e.time);
        // Short messages are padded with zeros: a program change C0 05 becomes C0 05 00.
        for (size_t b = 0; b < 3; ++b) m.data[b] = b < e.size ? e.buffer[b] : 0;
    }
    self->player->render(left, right, static_cast<int>(frames), now, self->framed, count);
    self->blocks.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

int JackOutput::xrun(void* user) {
    static_cast<JackOutput*>(user)->xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// JACK calls these between blocks, never during process.
int JackOutput::bufferSize(uint32_t frames, void* user) {
    auto* self = static_cast<JackOutput*>(user);
    self->frames = frames;
    // player is null until start, and a change before then only needs storing. reconfigure takes
    // both values, so the one that did not change comes from its atomic.
    if (self->player) self->player->reconfigure(self->rate.load(), static_cast<int>(frames));
    return 0;
}

int JackOutput::sampleRateChanged(uint32_t rate, void* user) {
    auto* self = static_cast<JackOutput*>(user);
    self->rate = rate;
    if (self->player) self->player->reconfigure(rate, static_cast<int>(self->frames.load()));
    return 0;
}

void JackOutput::shutdown(jack_status_t, const char* reason, void* user) {
    auto* self = static_cast<JackOutput*>(user);
    // A long reason is cut to fit the buffer and still terminated. The text has to be complete
    // before the flag below is set, as failed reads it without a lock.
    std::snprintf(self->goneReason, sizeof self->goneReason, "the JACK server shut down%s%s",
                  reason && *reason ? ": " : "", reason ? reason : "");
    self->serverGone.store(true, std::memory_order_release);
}
