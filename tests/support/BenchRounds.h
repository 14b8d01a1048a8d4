// What the benches that set one build against another share: rounds that alternate between the
// two, their best and median, and the VST 2 build's round as the reference.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/EventList.h"
#include "tools/PluginHost.h"
#include "tools/Song.h"

namespace support {

// A contender's times, one a round.
struct Timings {
    std::vector<double> rounds;
    double best() const { return *std::min_element(rounds.begin(), rounds.end()); }
    double median() const {
        std::vector<double> sorted = rounds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// A warm-up round of each (code, tables and buffers into the caches), then `rounds` rounds of
// each, the two taking turns at going first, so that neither always runs on a warmer cache or
// alone meets a busy moment of the machine.
inline std::pair<Timings, Timings> alternatingRounds(int rounds, const std::function<double()>& a,
                                                     const std::function<double()>& b) {
    std::pair<Timings, Timings> timings;
    for (int round = 0; round <= rounds; ++round) {
        double ta = 0, tb = 0;
        if (round % 2) ta = a(), tb = b();
        else tb = b(), ta = a();
        if (round == 0) continue;
        timings.first.rounds.push_back(ta), timings.second.rounds.push_back(tb);
    }
    return timings;
}

// Nanoseconds per frame in the VST 2 build's own calls (processEvents and processReplacing) for
// `seconds` of the song in blocks of `block` frames at `rate`, with a transport rolling at tempo,
// after `preRoll` frames of silence that are not timed.
inline double vst2Round(const std::string& library, const Song& song, int block, double seconds, double rate,
                        double tempo, int64_t preRoll = 0) {
    std::string error;
    auto host = PluginHost::load(library, error);
    if (!host) std::fprintf(stderr, "%s\n", error.c_str()), std::exit(1);
    host->setTransport(rate, tempo, true);
    host->resume(rate, block);
    std::vector<float> l(block), r(block);
    float* outputs[2] = {l.data(), r.data()};
    for (int64_t pos = 0; pos < preRoll; pos += block) {
        host->effect()->processReplacing(host->effect(), nullptr, outputs, block);
        host->advanceTransport(block);
    }
    EventList list;
    const int64_t total = static_cast<int64_t>(seconds * rate);
    size_t next = 0;
    std::chrono::steady_clock::duration inPlugin{};
    for (int64_t pos = 0; pos < total; pos += block) {
        const int frames = static_cast<int>(std::min<int64_t>(block, total - pos));
        list.clear();
        for (; next < song.events.size() && song.events[next].frame < pos + frames; ++next) {
            const SongEvent& e = song.events[next];
            if (e.program < 0) list.midi(static_cast<int>(std::max<int64_t>(e.frame - pos, 0)), e.data[0], e.data[1], e.data[2]);
        }
        VstEvents* events = list.empty() ? nullptr : list.get();
        const auto start = std::chrono::steady_clock::now();
        if (events) host->dispatch(effProcessEvents, 0, 0, events);
        host->effect()->processReplacing(host->effect(), nullptr, outputs, frames);
        inPlugin += std::chrono::steady_clock::now() - start;
        host->advanceTransport(frames);
    }
    return std::chrono::duration<double>(inPlugin).count() * 1e9 / static_cast<double>(total);
}

}  // namespace support
