/*
 * Plays a LivePlayer through an RtAudio stream and lists the devices that can be chosen for it.
 * Opening settles the API, device and rate and leaves the stream idle; starting it supplies the
 * player, which then fills each block on RtAudio's callback. The callback shares only atomic
 * counters with the main thread, which polls for a fault or a stream that ended by itself.
 * RtAudio's exceptions stay inside: they become error text while opening, starting or listing, and
 * are dropped while stopping and closing.
 */
#include "tools/play/AudioOutput.h"

#include <RtAudio.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "tools/play/DeviceChoice.h"
#include "tools/play/LivePlayer.h"
#include "tools/play/QuietStderr.h"

namespace {

// RtAudio reports faults of a running stream through a callback without a user pointer: the
// first one is kept here for the main thread (one stream at a time).
std::atomic<bool> faultReported{false};
char faultText[256];

// Warnings are passed over. The compare-exchange succeeds for the first error only, so later ones
// do not replace its text, which is cut to 255 characters.
void onAudioError(RtAudioError::Type type, const std::string& text) {
    if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
    bool expected = false;
    if (!faultReported.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return;
    std::snprintf(faultText, sizeof faultText, "%s", text.c_str());
}

std::string apiNames() {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    std::string names;
    for (RtAudio::Api api : apis) {
        if (api == RtAudio::RTAUDIO_DUMMY) continue;
        names += (names.empty() ? "" : ", ") + RtAudio::getApiName(api);
    }
    return names;
}

// The index in the result is RtAudio's device number, so a device without outputs keeps its place
// under an empty name. If device 0 only records and device 1 plays, the first entry is empty and
// the second is named.
std::vector<std::string> outputNames(RtAudio& audio) {
    QuietStderr quiet;
    std::vector<std::string> names;
    const unsigned count = audio.getDeviceCount();
    for (unsigned i = 0; i < count; ++i) {
        const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
        names.push_back(info.probed && info.outputChannels > 0 ? info.name : std::string());
    }
    return names;
}

// A rate asked for is passed on unchecked. Otherwise the device's preferred rate wins, then 44100
// if it is listed or nothing is, then the last one listed: 48000 and 96000 give 96000.
unsigned chooseRate(const RtAudio::DeviceInfo& info, unsigned wanted) {
    if (wanted != 0) return wanted;
    if (info.preferredSampleRate != 0) return info.preferredSampleRate;
    const std::vector<unsigned>& rates = info.sampleRates;
    if (rates.empty() || std::find(rates.begin(), rates.end(), 44100u) != rates.end()) return 44100;
    return rates.back();
}

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::open(const AudioSettings& settings, std::string& error) {
    RtAudio::Api api = RtAudio::UNSPECIFIED;
    if (!settings.api.empty()) {
        api = RtAudio::getCompiledApiByName(settings.api);
        // An unknown name comes back as UNSPECIFIED, which must be refused here, since passed on
        // it would mean the system's choice.
        if (api == RtAudio::UNSPECIFIED || api == RtAudio::RTAUDIO_DUMMY) {
            error = "there is no audio API '" + settings.api + "'; choose one of " + apiNames() + " with --audio";
            return nullptr;
        }
    }
    // The constructor is private, so make_unique cannot be used. On each failure below, the
    // destructor closes whatever was opened.
    std::unique_ptr<AudioOutput> out(new AudioOutput);
    // The flag outlives a stream, so an earlier fault would otherwise be reported against this
    // one.
    faultReported.store(false);
    try {
        {
            QuietStderr quiet;
            out->audio = std::make_unique<RtAudio>(api);
        }
        out->audio->showWarnings(false);
        RtAudio& audio = *out->audio;
        const std::string apiName = RtAudio::getApiDisplayName(audio.getCurrentApi());
        const std::vector<std::string> names = outputNames(audio);
        if (names.empty()) {
            error = audio.getCurrentApi() == RtAudio::UNIX_JACK
                        ? "cannot connect to the JACK server; start it (jackd or qjackctl) or choose another "
                          "--audio API (brisklet play --list shows them)"
                        : "no audio output device found for " + apiName +
                              "; choose another with --audio (brisklet play --list shows them)";
            return nullptr;
        }
        unsigned device = audio.getDefaultOutputDevice();
        if (!settings.device.empty()) {
            const int chosen = chooseDevice(names, settings.device);
            if (chosen < 0) {
                error = "there is no " + apiName + " output device '" + settings.device +
                        "'; brisklet play --list shows the devices and their numbers";
                return nullptr;
            }
            // The position in names serves as the device number because outputNames leaves no
            // device out.
            device = static_cast<unsigned>(chosen);
        }
        const RtAudio::DeviceInfo info = [&] {
            QuietStderr quiet;
            return audio.getDeviceInfo(device);
        }();
        if (!info.probed || info.outputChannels < 2) {
            error = apiName + " device " + std::to_string(device) + " ('" + info.name +
                    "') has no stereo output; choose another with --device (brisklet play --list)";
            return nullptr;
        }
        RtAudio::StreamParameters parameters;
        parameters.deviceId = device;
        parameters.nChannels = 2;
        RtAudio::StreamOptions options;
        // Non-interleaved output puts the whole left channel before the right, which the callback
        // relies on.
        options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_SCHEDULE_REALTIME;
        options.streamName = "brisklet";
        unsigned rate = chooseRate(info, settings.rate);
        unsigned frames = settings.buffer;
        // RtAudio may change frames to the block size it really uses, so it is stored only
        // afterwards. The object's address is handed to the callback and must stay the same while
        // the stream is open.
        audio.openStream(&parameters, nullptr, RTAUDIO_FLOAT32, rate, &frames, &AudioOutput::callback, out.get(),
                         &options, &onAudioError);
        // Catches an open that failed without an exception; the reason is added if onAudioError
        // received one.
        if (!audio.isStreamOpen()) {
            error = "cannot open " + apiName + " device '" + info.name + "'" +
                    (faultReported.load() ? std::string(": ") + faultText : std::string());
            return nullptr;
        }
        out->rate = audio.getStreamSampleRate() != 0 ? audio.getStreamSampleRate() : rate;
        out->frames = frames;
        out->name = apiName + ": " + info.name;
    } catch (const RtAudioError& e) {
        error =
            "cannot open the audio output: " + e.getMessage() + " (brisklet play --list shows the APIs and devices)";
        return nullptr;
    }
    return out;
}

AudioOutput::~AudioOutput() {
    // audio is null if creating RtAudio threw. stop copes with that, because running is still
    // false then and it returns at once.
    stop();
    try {
        if (audio && audio->isStreamOpen()) audio->closeStream();
    } catch (const RtAudioError&) {}
}

bool AudioOutput::start(LivePlayer& live, std::string& error) {
    // Set before the stream starts, because the callback may run before startStream returns. The
    // player must live until the stream has stopped.
    player = &live;
    try {
        audio->startStream();
    } catch (const RtAudioError& e) {
        error = "cannot start " + name + ": " + e.getMessage();
        return false;
    }
    running = true;
    return true;
}

void AudioOutput::stop() {
    if (!running) return;
    // Cleared first, so that failed does not take a deliberate stop for a fault and a second call
    // does nothing.
    running = false;
    try {
        if (audio->isStreamRunning()) audio->stopStream();
    } catch (const RtAudioError&) {}
}

bool AudioOutput::failed(std::string& reason) const {
    if (faultReported.load(std::memory_order_acquire)) {
        reason = faultText;
        return true;
    }
    // Before start and after stop an idle stream is normal; only one that ended while running
    // counts as failed.
    if (running && !audio->isStreamRunning()) {
        reason = "the stream stopped";
        return true;
    }
    return false;
}

int AudioOutput::callback(void* output, void*, unsigned int frames, double, unsigned int status, void* user) {
    // Read before any other work, so the time given to the player is that of the callback's entry.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    auto* self = static_cast<AudioOutput*>(user);
    if (status & RTAUDIO_OUTPUT_UNDERFLOW) self->xruns.fetch_add(1, std::memory_order_relaxed);
    auto* left = static_cast<float*>(output);
    // With 256 frames, left is samples 0 to 255 and right is 256 to 511.
    self->player->render(left, left + frames, static_cast<int>(frames), now);
    self->blocks.fetch_add(1, std::memory_order_relaxed);
    // Zero keeps the stream going.
    return 0;
}

void listAudioDevices(std::FILE* out) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    std::fprintf(out, "Audio (--audio API --device N|NAME):\n");
    for (RtAudio::Api api : apis) {
        // play is a JACK client of its own (listed apart), not through RtAudio.
        if (api == RtAudio::RTAUDIO_DUMMY || api == RtAudio::UNIX_JACK) continue;
        std::fprintf(out, "  %s (%s)\n", RtAudio::getApiName(api).c_str(), RtAudio::getApiDisplayName(api).c_str());
        try {
            // Copied out first, so that the RtAudio object is gone and the quiet scope has ended
            // before printing.
            std::vector<RtAudio::DeviceInfo> devices;
            {
                QuietStderr quiet;
                RtAudio audio(api);
                audio.showWarnings(false);
                const unsigned count = audio.getDeviceCount();
                for (unsigned i = 0; i < count; ++i) devices.push_back(audio.getDeviceInfo(i));
            }
            int shown = 0;
            for (unsigned i = 0; i < devices.size(); ++i) {
                const RtAudio::DeviceInfo& info = devices[i];
                // Skipped devices still use up their number, so the list can have gaps but matches
                // --device.
                if (!info.probed || info.outputChannels == 0) continue;
                std::fprintf(out, "    %2u  %s (%u outputs)%s\n", i, info.name.c_str(), info.outputChannels,
                             info.isDefaultOutput ? ", default" : "");
                ++shown;
            }
            if (shown == 0) std::fprintf(out, "    no output device\n");
        } catch (const RtAudioError& e) {
            std::fprintf(out, "    not available: %s\n", e.getMessage().c_str());
        }
    }
}
