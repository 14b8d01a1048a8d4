/*
 * Writes small MIDI files built in memory to a temporary folder, reads them back with readMidiFile
 * and compares the frames, tempos and errors that come out. The builder produces well-formed
 * bytes; the failure tests then shorten or patch them at fixed offsets, or ask it for a header the
 * reader must refuse. Expected frames are worked out by hand from pulses, tempo and sample rate,
 * so a change to the builder's layout or to the reader's rounding shows up here.
 */
#include <gtest/gtest.h>

#include "SmfBuilder.h"
#include "tests/support/TempFolder.h"
#include "tools/MidiFile.h"

namespace {

// Look at ok first: error gives the reason when it is false.
struct Read {
    bool ok;
    Song song;
    std::string error;
};

// The folder goes when this returns, so the result must not depend on the file still being there.
// tempo is what the reader falls back on for a song without a tempo event. The name song.mid is
// fixed because a test below looks for it in the error.
Read readBytes(const std::vector<uint8_t>& bytes, double rate = 44100, double tempo = 120) {
    support::TempFolder folder;
    const std::string path = folder.file("song.mid");
    writeBytes(path, bytes);
    Read r;
    r.ok = readMidiFile(path, rate, tempo, r.song, r.error);
    return r;
}

// Comparing the whole list at once checks the number of events and their order as well as their
// times.
std::vector<int64_t> frames(const Song& song) {
    std::vector<int64_t> out;
    for (const SongEvent& e : song.events) out.push_back(e.frame);
    return out;
}

TEST(MidiFile, TypeZeroWithoutTempoUsesTheDefaultTempo) {
    SmfTrack t;
    // The last event, {64, 0}, relies on the 0x90 before it: a note on with velocity 0, which ends
    // the note. It lies at pulse 720, so 0.75 s or frame 33075 at 120 BPM.
    t.event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).event(0, {0x90, 64, 90}).event(240, {64, 0}).end();
    const std::vector<uint8_t> file = smfBytes(0, 480, {t});

    // 480 pulses per quarter: one quarter is 0.5 s at 120 BPM and 1 s at 60 BPM.
    Read at120 = readBytes(file, 44100, 120);
    ASSERT_TRUE(at120.ok) << at120.error;
    EXPECT_EQ(frames(at120.song), (std::vector<int64_t>{0, 22050, 22050, 33075}));
    EXPECT_EQ(at120.song.lastNoteFrame, 33075);
    // Running status: the last event has no status byte of its own.
    EXPECT_EQ(at120.song.events[3].data[0], 0x90);
    EXPECT_EQ(at120.song.events[3].data[1], 64);
    EXPECT_EQ(at120.song.events[3].data[2], 0);

    Read at60 = readBytes(file, 48000, 60);
    ASSERT_TRUE(at60.ok) << at60.error;
    EXPECT_EQ(frames(at60.song), (std::vector<int64_t>{0, 48000, 48000, 72000}));
}

TEST(MidiFile, TypeOneFollowsTheTempoMapAcrossTracks) {
    // Conductor track: 120 BPM, then 240 BPM from the second quarter (pulse 96).
    SmfTrack conductor;
    // Tempos are in microseconds a quarter: 500000 is 120 BPM and 250000 is 240 BPM.
    conductor.tempo(0, 500000).tempo(96, 250000).end();
    SmfTrack notes;
    notes.event(0, {0x90, 57, 100})
        .event(96, {0x80, 57, 0})                   // 0.5 s
        .event(0, {0xF0, 0x03, 0x7E, 0x00, 0xF7})   // system exclusive: skipped
        .event(96, {0x90, 60, 100})                 // + 0.25 s
        .event(48, {0xB0, 7, 127})                  // + 0.125 s
        .end();
    SmfTrack more;
    more.event(144, {0xE0, 0x00, 0x40}).end();      // 0.5 s + 0.125 s
    Read r = readBytes(smfBytes(1, 96, {conductor, notes, more}));
    ASSERT_TRUE(r.ok) << r.error;
    // The bend from the third track lies at 0.625 s, or 27562.5 frames, and must come between
    // events of the second track, so tracks are merged by time. Halves round up: 27563, and 38588
    // for 0.875 s. The system exclusive event adds no entry.
    EXPECT_EQ(frames(r.song), (std::vector<int64_t>{0, 22050, 27563, 33075, 38588}));
    EXPECT_EQ(r.song.events[2].data[0], 0xE0);
    ASSERT_EQ(r.song.tempos.size(), 2u);
    EXPECT_EQ(r.song.tempos[1].frame, 22050);
    EXPECT_DOUBLE_EQ(r.song.tempos[1].bpm, 240.0);
    // Note 60, begun at 33075, has no note off; the value expected is the frame of the last event,
    // here a controller.
    EXPECT_EQ(r.song.lastNoteFrame, 38588);
}

TEST(MidiFile, RejectsWhatItCannotPlayWithAReason) {
    SmfTrack good;
    good.event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
    std::vector<uint8_t> truncated = smfBytes(0, 96, {good});
    // Takes the four bytes of the end event and the note off's velocity, while the chunk still
    // declares its full length.
    truncated.resize(truncated.size() - 5);
    std::vector<uint8_t> badChunk = smfBytes(0, 96, {good});
    // The header chunk takes 14 bytes (8 of name and length, 6 of content), so offset 14 is the
    // first letter of the track's name.
    badChunk[14] = 0x01;  // "MTrk" no longer
    std::vector<uint8_t> missingTrack = smfBytes(1, 96, {good});
    missingTrack[11] = 2;  // the header's track count
    SmfTrack badStatus;
    badStatus.event(0, {0x60, 0x10}).end();  // data byte with no status before it

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}},
        {"truncated track", truncated},
        {"garbled chunk name", badChunk},
        {"data byte without status", smfBytes(0, 96, {badStatus})},
        {"more tracks declared than present", missingTrack},
        {"type 2", smfBytes(2, 96, {good})},
        {"SMPTE time", smfBytes(0, 0xE728, {good})},
    };
    for (const auto& c : cases) {
        Read r = readBytes(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.what << ": " << r.error;
    }

    // Every cut of a good file either reads or fails with a reason; the sanitizer build sees any
    // read past the end.
    SmfTrack conductor;
    conductor.tempo(0, 400000).end();
    SmfTrack notes;
    // The delta 0x4000 takes three bytes, and running status and a system exclusive event follow,
    // so the cuts below also fall inside each of these.
    notes.event(0, {0x90, 60, 100}).event(0x4000, {60, 0}).event(0, {0xF0, 0x02, 0x01, 0xF7}).end();
    const std::vector<uint8_t> whole = smfBytes(1, 96, {conductor, notes});
    // Starts with an empty file and stops one byte short of the whole. Each cut must fail: a chunk
    // is incomplete, or the second track the header declares is absent.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        Read r = readBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
        EXPECT_FALSE(r.ok) << "cut at " << cut;
        EXPECT_FALSE(r.error.empty()) << "cut at " << cut;
    }

    Song song;
    std::string error;
    // Called directly, because readBytes creates the file it reads.
    EXPECT_FALSE(readMidiFile("/nonexistent/song.mid", 44100, 120, song, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(MidiFile, RefusesTimesTooLateToRender) {
    // One span is about 1.99e14 frames at 44.1 kHz and 1.73e15 at 384 kHz.
    const struct {
        const char* what;
        int spans;
        double rate;
        bool reads;
    } cases[] = {
        {"just under 2^53 frames", 45, 44100, true},
        {"just past 2^53 frames", 46, 44100, false},
        {"near 2^63 frames, a render without end", 5280, 384000, false},
        {"past 2^63 frames, where the length wrapped to nothing", 6000, 384000, false},
    };
    // At 44.1 kHz, 45 spans give about 8.94e15 frames and 46 give 9.14e15, on either side of 2^53
    // (9.007e15). At 384 kHz, 6000 spans give 1.04e19, past what a signed 64-bit count holds.
    for (const auto& c : cases) {
        Read r = readBytes(farSongBytes(c.spans), c.rate);
        EXPECT_EQ(r.ok, c.reads) << c.what << ": " << r.error;
        if (c.reads) {
            // The lower bound shows that the long time was kept and not cut short: 45 spans reach
            // about 99% of 2^53.
            EXPECT_GT(r.song.lastNoteFrame, kLatestSongFrame - kLatestSongFrame / 16) << c.what;
            EXPECT_LE(r.song.lastNoteFrame, kLatestSongFrame) << c.what;
        } else {
            EXPECT_NE(r.error.find("further from the start than can be rendered"), std::string::npos) << r.error;
            EXPECT_NE(r.error.find("song.mid"), std::string::npos) << r.error;
        }
    }
}

}  // namespace
