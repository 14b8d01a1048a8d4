// A reader of our own: every length and offset is checked against the bytes at hand, so a cut or
// damaged file gives a reason and never a read past its end. (Debian's libsmf was tried first: on a
// truncated track it reads beyond its buffer, and it cuts damaged tracks short with only a log line.)
#include "tools/MidiFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Reads big-endian numbers and variable-length quantities; any read past the end fails.
class ByteReader {
public:
    ByteReader(const uint8_t* begin, const uint8_t* end) : at(begin), end(end) {}

    bool atEnd() const { return at >= end; }
    size_t left() const { return static_cast<size_t>(end - at); }
    bool u8(uint8_t& v) {
        if (at >= end) return false;
        v = *at++;
        return true;
    }
    bool u16(uint32_t& v) {
        uint8_t a, b;
        if (!u8(a) || !u8(b)) return false;
        v = (uint32_t(a) << 8) | b;
        return true;
    }
    bool u32(uint32_t& v) {
        uint32_t hi, lo;
        if (!u16(hi) || !u16(lo)) return false;
        v = (hi << 16) | lo;
        return true;
    }
    // At most four bytes, as the file format allows.
    bool vlq(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!u8(b)) return false;
            v = (v << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    bool skip(size_t n) {
        if (n > left()) return false;
        at += n;
        return true;
    }
    const uint8_t* here() const { return at; }

private:
    const uint8_t* at;   // next byte
    const uint8_t* end;  // one past the last byte
};

struct TickEvent {
    uint64_t tick;    // pulses from the start
    int track;        // chunk it came from; orders events of one tick across tracks
    int order;        // position in its track
    uint8_t data[3];  // channel message, or for a tempo event: microseconds per quarter
    bool tempo;       // a set-tempo meta event
};

// Reads one track chunk's events; returns an empty string or the reason it cannot.
std::string readTrack(ByteReader r, int track, std::vector<TickEvent>& out) {
    uint64_t tick = 0;
    uint8_t running = 0;  // running status, 0 when none
    for (int order = 0; !r.atEnd(); ++order) {
        uint32_t delta;
        if (!r.vlq(delta)) return "a time in the track is cut short or too long";
        tick += delta;
        uint8_t status;
        if (!r.u8(status)) return "the track ends inside an event";
        if (status == 0xFF) {  // meta event
            uint8_t type;
            uint32_t length;
            if (!r.u8(type) || !r.vlq(length) || length > r.left()) return "a meta event is cut short";
            const uint8_t* data = r.here();
            r.skip(length);
            running = 0;
            if (type == 0x2F) return "";  // end of track
            if (type == 0x51 && length == 3) out.push_back({tick, track, order, {data[0], data[1], data[2]}, true});
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {  // system exclusive: skipped
            uint32_t length;
            if (!r.vlq(length) || !r.skip(length)) return "a system exclusive event is cut short";
            running = 0;
            continue;
        }
        if (status >= 0xF0) return "the track holds a system message that files may not contain";

        uint8_t first;  // first data byte
        if (status & 0x80) {
            running = status;
            if (!r.u8(first)) return "the track ends inside an event";
        } else {
            if (running == 0) return "a data byte comes without a status byte before it";
            first = status;
        }
        TickEvent e{tick, track, order, {running, first, 0}, false};
        if (first & 0x80) return "a data byte has its top bit set";
        const bool oneDataByte = (running & 0xE0) == 0xC0;  // program change, channel pressure
        if (!oneDataByte) {
            if (!r.u8(e.data[2])) return "the track ends inside an event";
            if (e.data[2] & 0x80) return "a data byte has its top bit set";
        }
        out.push_back(e);
    }
    return "";  // no end-of-track event: what was there is kept
}

}  // namespace

bool readMidiFile(const std::string& path, double sampleRate, double defaultTempo, Song& song, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open MIDI file '" + path + "'";
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (readMidiBytes(bytes.data(), bytes.size(), sampleRate, defaultTempo, song, error)) return true;
    error = "cannot read MIDI file '" + path + "': " + error;
    return false;
}

bool readMidiBytes(const uint8_t* data, size_t size, double sampleRate, double defaultTempo, Song& song,
                   std::string& error) {
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };

    ByteReader r(data, data + size);
    uint32_t id, headerLength, format, declaredTracks, division;
    if (!r.u32(id) || id != 0x4D546864 /* MThd */ || !r.u32(headerLength) || headerLength < 6 || !r.u16(format) ||
        !r.u16(declaredTracks) || !r.u16(division) || !r.skip(headerLength - 6))
        return fail("not a Standard MIDI File (no MThd header)");
    if (format > 1) return fail("type " + std::to_string(format) + " files are not played, only types 0 and 1");
    if (division & 0x8000) return fail("time counted in SMPTE frames is not supported");
    if (division == 0) return fail("the header gives 0 pulses per quarter note");

    std::vector<TickEvent> events;
    uint32_t tracks = 0;
    while (!r.atEnd()) {
        uint32_t chunk, length;
        if (!r.u32(chunk) || !r.u32(length)) return fail("the file ends inside a chunk header");
        if (length > r.left()) return fail("a chunk is cut short (truncated file?)");
        const uint8_t* body = r.here();
        r.skip(length);
        if (chunk != 0x4D54726B /* MTrk */) continue;  // unknown chunks are skipped, as the format says
        const std::string why = readTrack(ByteReader(body, body + length), static_cast<int>(tracks), events);
        if (!why.empty()) return fail("track " + std::to_string(tracks + 1) + ": " + why);
        ++tracks;
    }
    if (tracks != declaredTracks)
        return fail("the header declares " + std::to_string(declaredTracks) + " track(s) but the file holds " +
                    std::to_string(tracks));

    std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return a.track != b.track ? a.track < b.track : a.order < b.order;
    });

    // Frames from pulses through the tempo map; secondsAtTempo is the time where the tempo began.
    // A frame past the latest one (or no number at all) refuses the file before it is rounded:
    // out of range, the rounding itself would be undefined.
    song = Song{};
    double secondsPerPulse = 60.0 / defaultTempo / division;
    double secondsAtTempo = 0;
    uint64_t tempoTick = 0;
    song.tempos.push_back({0, defaultTempo});
    auto frameAt = [&](uint64_t tick, int64_t& frame) {
        const double seconds = secondsAtTempo + double(tick - tempoTick) * secondsPerPulse;
        const double frames = seconds * sampleRate;
        if (!(frames >= 0 && frames <= double(kLatestSongFrame))) return false;
        frame = std::llround(frames);
        return true;
    };
    const std::string tooLate = "an event lies further from the start than can be rendered (more than " +
                                std::to_string(kLatestSongFrame) + " frames at this tempo and rate)";
    for (const TickEvent& e : events) {
        if (e.tempo) {
            const uint32_t usPerQuarter = (uint32_t(e.data[0]) << 16) | (uint32_t(e.data[1]) << 8) | e.data[2];
            if (usPerQuarter == 0) continue;
            secondsAtTempo += double(e.tick - tempoTick) * secondsPerPulse;
            tempoTick = e.tick;
            secondsPerPulse = usPerQuarter * 1e-6 / division;
            TempoChange change{0, 60e6 / usPerQuarter};
            if (!frameAt(e.tick, change.frame)) return fail(tooLate);
            if (song.tempos.back().frame == change.frame) song.tempos.back() = change;
            else song.tempos.push_back(change);
            continue;
        }
        SongEvent s;
        if (!frameAt(e.tick, s.frame)) return fail(tooLate);
        std::copy(std::begin(e.data), std::end(e.data), s.data);
        song.events.push_back(s);
        song.lastNoteFrame = s.frame;
    }
    return true;
}
