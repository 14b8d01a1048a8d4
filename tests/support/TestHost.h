// The host side of the tests: one callback for every plug-in a test creates, answering as a
// host does and recording what the plug-in told it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/vst2/aeffect.h"

namespace support {

// What the host answers and what it has seen. The records are guarded by `lock`: an editor's
// thread and the audio thread may both call the host.
struct TestHost {
    VstIntPtr version = 2400;  // answer to audioMasterVersion
    bool answerTime = true;    // false: audioMasterGetTime answers null
    VstTimeInfo time{};        // the answer to audioMasterGetTime
    // Records Volume (parameter 0) at each time query: each query opens a sub-block, so the value
    // shows which events the previous sub-blocks applied. Off by default (it allocates).
    bool recordVolumeAtQuery = false;
    // Runs at every audioMasterIdle, as a host's own work would (say, closing the editor).
    std::function<void(AEffect*)> onIdle;

    // A host without records answers only: the shared one, which lives as long as the process.
    explicit TestHost(bool records = true) : records(records) {}
    const bool records;

    struct Automation {
        int index;
        float value;
    };
    std::mutex lock;
    int timeQueries = 0;                // audioMasterGetTime calls
    std::vector<float> volumeAtQuery;   // see recordVolumeAtQuery
    std::vector<Automation> automated;  // audioMasterAutomate calls
    std::vector<std::string> edits;     // "begin N", "end N", in order
    std::vector<VstIntPtr> wantMidi;    // values of audioMasterWantMidi
    std::vector<std::pair<int, int>> sizeWindow;  // audioMasterSizeWindow: width, height

    // A playing transport at bpm; 0 leaves the tempo out. Without a call the host has no tempo.
    void setTempo(double bpm) {
        time = {};
        time.tempo = bpm;
        time.sampleRate = 44100;
        time.flags = kVstTransportPlaying | kVstPpqPosValid | (bpm > 0 ? kVstTempoValid : 0);
    }
    void clearRecords() {
        std::lock_guard<std::mutex> guard(lock);
        timeQueries = 0;
        volumeAtQuery.clear();
        automated.clear();
        edits.clear();
        wantMidi.clear();
    }
};

// The host that hostCallback answers for: a test's own while it has set one, else a shared one.
inline std::atomic<TestHost*> activeHost{nullptr};
inline TestHost& currentHost() {
    static TestHost shared(false);
    TestHost* host = activeHost.load();
    return host ? *host : shared;
}

inline VstIntPtr VSTCALL hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                                      float opt) {
    TestHost& host = currentHost();
    switch (opcode) {
        case audioMasterVersion: return host.version;
        case audioMasterGetTime: {
            std::lock_guard<std::mutex> guard(host.lock);
            ++host.timeQueries;
            if (host.records && host.recordVolumeAtQuery && effect)
                host.volumeAtQuery.push_back(effect->getParameter(effect, 0));
            return host.answerTime ? reinterpret_cast<VstIntPtr>(&host.time) : 0;
        }
        case audioMasterIdle:
            if (host.onIdle) host.onIdle(effect);
            return 0;
        case audioMasterAutomate: {
            std::lock_guard<std::mutex> guard(host.lock);
            if (host.records) host.automated.push_back({index, opt});
            return 0;
        }
        case audioMasterBeginEdit:
        case audioMasterEndEdit: {
            std::lock_guard<std::mutex> guard(host.lock);
            if (host.records)
                host.edits.push_back((opcode == audioMasterBeginEdit ? "begin " : "end ") + std::to_string(index));
            return 1;
        }
        case audioMasterWantMidi: {
            std::lock_guard<std::mutex> guard(host.lock);
            if (host.records) host.wantMidi.push_back(value);
            return 1;
        }
        case audioMasterSizeWindow: {
            std::lock_guard<std::mutex> guard(host.lock);
            if (host.records) host.sizeWindow.emplace_back(index, static_cast<int>(value));
            return 1;
        }
        default: return 0;
    }
}

}  // namespace support
