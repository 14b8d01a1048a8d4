// Writes small Standard MIDI Files byte by byte for the tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class SmfTrack {
public:
    // An event delta pulses after the previous one; bytes as they appear in the file.
    SmfTrack& event(uint32_t delta, std::vector<uint8_t> bytes) {
        vlq(delta);
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    SmfTrack& tempo(uint32_t delta, uint32_t usPerQuarter) {
        return event(delta, {0xFF, 0x51, 0x03, uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8),
                             uint8_t(usPerQuarter)});
    }
    SmfTrack& end() { return event(0, {0xFF, 0x2F, 0x00}); }
    std::vector<uint8_t> data;  // the chunk's body

private:
    void vlq(uint32_t v) {
        uint8_t groups[5];
        int n = 0;
        do groups[n++] = v & 0x7F; while ((v >>= 7) != 0);
        while (n-- > 0) data.push_back(groups[n] | (n > 0 ? 0x80 : 0));
    }
};

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

inline std::vector<uint8_t> smfBytes(int format, uint16_t division, const std::vector<SmfTrack>& tracks) {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    put32(out, 6);
    for (uint16_t v : {uint16_t(format), uint16_t(tracks.size()), division}) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    for (const SmfTrack& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put32(out, uint32_t(t.data.size()));
        out.insert(out.end(), t.data.begin(), t.data.end());
    }
    return out;
}

// A note held across `spans` of the longest delta (2^28 - 1 pulses) at the slowest tempo and one
// pulse per quarter: about 4.5e9 seconds a span, so a few thousand spans reach 2^63 frames.
inline std::vector<uint8_t> farSongBytes(int spans) {
    SmfTrack t;
    t.tempo(0, 0xFFFFFF).event(0, {0x90, 60, 100});
    for (int i = 0; i < spans; ++i) t.event(0x0FFFFFFF, {0xFF, 0x01, 0x00});  // an empty text event
    t.event(0, {0x80, 60, 0}).end();
    return smfBytes(0, 1, {t});
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
