/*
 * Opens MIDI ports through RtMidi and fills one queue for each with the messages that come in.
 * open reads the user's choice, tries the APIs in turn with a short-lived probe, picks ports from
 * the probe's list and hands them to add, which opens each with an RtMidiIn of its own. RtMidi's
 * faults go to a callback, and MidiFaults::check turns them back into exceptions, so it has to
 * follow the calls that may fail. From then on received stamps and queues what arrives.
 */
#include "tools/play/MidiInputs.h"

#include <RtMidi.h>

#include <atomic>
#include <chrono>

#include "tools/play/DeviceChoice.h"
#include "tools/play/QuietStderr.h"

namespace {

constexpr const char* kClientName = "brisklet";

// This has to be the clock that render's now is read from, since LivePlayer subtracts one from the
// other.
int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where RtMidi reports its faults instead of printing them: while a port is being opened the first
// fault is kept and turned into an exception; once it plays, faults (a port that went away, a full
// buffer) are not worth stopping the music for.
struct MidiFaults {
    std::atomic<bool> opening{true};
    std::string first;  // written only while opening, on the opening thread

    static void report(RtMidiError::Type type, const std::string& text, void* user) {
        auto* self = static_cast<MidiFaults*>(user);
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
        if (self->opening.load() && self->first.empty()) self->first = text;
    }
    // Throws what was reported since the last check.
    void check() {
        if (first.empty()) return;
        const std::string text = first;
        first.clear();
        throw RtMidiError(text);
    }
};

// An error callback can be set only once the object exists, so the constructor's own output is
// hidden here. The redirection covers the whole process and therefore lasts for this one call.
std::unique_ptr<RtMidiIn> makeInput(RtMidi::Api api) {
    QuietStderr quiet;
    return std::make_unique<RtMidiIn>(api, kClientName);
}

// A name's position is its RtMidi port number, so an empty name has to stay in the list.
std::vector<std::string> portList(RtMidiIn& in) {
    std::vector<std::string> names;
    const unsigned count = in.getPortCount();
    for (unsigned i = 0; i < count; ++i) names.push_back(in.getPortName(i));
    return names;
}

}  // namespace

// RtMidi keeps raw pointers to the Input and its faults, so an Input stays on the heap at one
// address. port is declared last and thus destroyed first, while the queue and faults that its
// callbacks write to still exist.
struct MidiInputs::Input {
    MidiFaults faults;
    EventQueue queue;
    std::unique_ptr<RtMidiIn> port;

    static void received(double, std::vector<unsigned char>* message, void* user) {
        // Channel messages only: notes, controllers, programs, pressure and bend.
        if (message == nullptr || message->empty() || (*message)[0] < 0x80 || (*message)[0] >= 0xF0) return;
        TimedMidi m;
        m.arrival = steadyNanos();
        // Shorter messages leave the rest zero: a program change C0 05 is queued as C0 05 00.
        for (size_t i = 0; i < 3 && i < message->size(); ++i) m.data[i] = (*message)[i];
        static_cast<Input*>(user)->queue.push(m);  // a full queue drops the message
    }
};

std::unique_ptr<MidiInputs> MidiInputs::open(const std::string& choice, std::string& error, std::string& notice) {
    std::unique_ptr<MidiInputs> midi(new MidiInputs);
    if (choice == "none") return midi;

    // Split "API:PORT"; a bare API name means all of its ports.
    std::string apiName, port = choice;
    const size_t colon = choice.find(':');
    // A head that is no API name leaves choice whole, so a port name with a colon of its own still
    // works. "alsa:2" gives port "2" of ALSA, and "alsa" alone gives "all".
    const std::string head = choice.substr(0, colon);
    if (RtMidi::getCompiledApiByName(head) != RtMidi::UNSPECIFIED) {
        apiName = head;
        port = colon == std::string::npos ? "all" : choice.substr(colon + 1);
    }
    std::vector<RtMidi::Api> apis;
    if (apiName.empty()) RtMidi::getCompiledApi(apis);
    else apis.push_back(RtMidi::getCompiledApiByName(apiName));

    std::string reasons;
    for (RtMidi::Api api : apis) {
        if (api == RtMidi::RTMIDI_DUMMY) continue;
        std::vector<std::string> ports;
        try {
            // Declared before the probe, so it is still there if the probe reports a fault while
            // being destroyed.
            MidiFaults faults;
            std::unique_ptr<RtMidiIn> probe = makeInput(api);
            probe->setErrorCallback(&MidiFaults::report, &faults);
            ports = portList(*probe);
            faults.check();
            // JACK answers without a server too, with no ports; a port of our own tells.
            if (api == RtMidi::UNIX_JACK) probe->openVirtualPort("probe");
            // With the callback set, a refused virtual port is reported and not thrown; this check
            // makes it the exception that rules JACK out.
            faults.check();
        } catch (const RtMidiError&) {
            reasons += (reasons.empty() ? "" : ", ") + std::string(api == RtMidi::UNIX_JACK ? "no JACK server"
                                                                   : api == RtMidi::LINUX_ALSA
                                                                       ? "no ALSA sequencer"
                                                                       : RtMidi::getApiDisplayName(api) + " failed");
            continue;
        }
        if (port == "all") {
            if (!midi->add(api, -1, error)) return nullptr;
            for (int i = 0; i < static_cast<int>(ports.size()); ++i)
                if (!midi->add(api, i, error)) return nullptr;
            return midi;
        }
        // Without an API name, a port not found here is looked for in the next API, so a bare "1"
        // means the first API that has a port 1.
        const int chosen = chooseDevice(ports, port);
        if (chosen >= 0) {
            if (!midi->add(api, chosen, error)) return nullptr;
            return midi;
        }
        if (!apiName.empty() || apis.size() == 1) break;
    }
    // An API that works returns from the loop when port is "all", so here none did. That is no
    // error when the choice was left open, but it is when the user named the API.
    if (port == "all" && apiName.empty()) {
        notice = "no MIDI system (" + reasons + "); playing without MIDI input";
        return midi;
    }
    if (port == "all") {
        error = "cannot open " + apiName + " MIDI (" + reasons + "); choose another with --midi, or --midi none";
        return nullptr;
    }
    error = "there is no MIDI input '" + port + "'" + (reasons.empty() ? "" : " (" + reasons + ")") +
            "; brisklet play --list shows the ports and their numbers, --midi none plays without";
    return nullptr;
}

bool MidiInputs::add(int api, int port, std::string& error) {
    auto input = std::make_unique<Input>();
    try {
        input->port = makeInput(static_cast<RtMidi::Api>(api));
        input->port->setErrorCallback(&MidiFaults::report, &input->faults);
        // Set before the port opens, so that the first messages already reach the queue.
        input->port->setCallback(&Input::received, input.get());
        if (port < 0) {
            input->port->openVirtualPort("midi_in");
            names.push_back(std::string(kClientName) + " midi_in (for other programs to connect to)");
        } else {
            const std::string name = input->port->getPortName(port);
            input->port->openPort(port, "midi_in");
            names.push_back(name);
        }
        input->faults.check();
        input->faults.opening = false;
    } catch (const RtMidiError& e) {
        error = "cannot open MIDI input: " + e.getMessage() + "; choose another with --midi, or --midi none";
        return false;
    }
    inputs.push_back(std::move(input));
    return true;
}

MidiInputs::~MidiInputs() {
    for (auto& input : inputs) {
        // An exception leaving a destructor would end the program; caught here, it also lets the
        // remaining ports be closed.
        try {
            input->port->cancelCallback();
            input->port->closePort();
        } catch (const RtMidiError&) {}
    }
}

// The pointers lead into the Inputs owned here, so whoever drains the queues has to stop before
// this object is destroyed.
std::vector<EventQueue*> MidiInputs::queues() const {
    std::vector<EventQueue*> result;
    for (const auto& input : inputs) result.push_back(&input->queue);
    return result;
}

void listMidiPorts(std::FILE* out) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    std::fprintf(out, "MIDI inputs (--midi PORT, API:PORT, API, all or none):\n");
    for (RtMidi::Api api : apis) {
        if (api == RtMidi::RTMIDI_DUMMY) continue;
        std::fprintf(out, "  %s (%s)\n", RtMidi::getApiName(api).c_str(), RtMidi::getApiDisplayName(api).c_str());
        // Each API has a try of its own, so one that is not available does not keep the next from
        // being listed.
        try {
            MidiFaults faults;
            std::unique_ptr<RtMidiIn> in = makeInput(api);
            in->setErrorCallback(&MidiFaults::report, &faults);
            const std::vector<std::string> ports = portList(*in);
            faults.check();
            if (ports.empty()) std::fprintf(out, "    no input port\n");
            for (size_t i = 0; i < ports.size(); ++i) std::fprintf(out, "    %2zu  %s\n", i, ports[i].c_str());
        } catch (const RtMidiError& e) {
            std::fprintf(out, "    not available: %s\n", e.getMessage().c_str());
        }
    }
}
