#include "tools/Demo.h"

#include <algorithm>
#include <cmath>

namespace {

// Writes notes on beats (quarter notes) and turns them into frames.
class Score {
public:
    Score(double sampleRate, Song& song) : framesPerBeat(sampleRate * 60.0 / kDemoTempo), song(song) {}

    void program(double beat, int number) {
        if (number < 0) return;
        SongEvent e;
        e.frame = frame(beat);
        e.program = number;
        add(e, 1);
    }
    void note(double beat, double beats, int key, int velocity) {
        SongEvent on;
        on.frame = frame(beat);
        on.data[0] = 0x90;
        on.data[1] = static_cast<uint8_t>(key);
        on.data[2] = static_cast<uint8_t>(velocity);
        add(on, 2);
        SongEvent off = on;
        off.frame = frame(beat + beats);
        off.data[0] = 0x80;
        off.data[2] = 64;
        add(off, 0);
    }
    // Time order; at one frame, releases first, then program switches, then new notes.
    void finish() {
        std::stable_sort(order.begin(), order.end(), [](const Item& a, const Item& b) {
            return a.event.frame != b.event.frame ? a.event.frame < b.event.frame : a.rank < b.rank;
        });
        for (const Item& i : order) {
            song.events.push_back(i.event);
            if (i.event.program < 0) song.lastNoteFrame = i.event.frame;
        }
    }

private:
    struct Item {
        SongEvent event;
        int rank;  // order among events of one frame
    };
    int64_t frame(double beat) const { return std::llround(beat * framesPerBeat); }
    void add(const SongEvent& e, int rank) { order.push_back({e, rank}); }

    double framesPerBeat;     // frames per quarter note
    Song& song;               // where finish() writes
    std::vector<Item> order;  // events as written
};

// Am, F, C, G: one bar each.
constexpr int kChords[4][4] = {{57, 60, 64, 69}, {53, 57, 60, 65}, {55, 60, 64, 67}, {55, 59, 62, 67}};
constexpr int kRoots[4] = {45, 41, 48, 43};

}  // namespace

Song makeDemoSong(double sampleRate, const std::function<int(const std::string&)>& findProgram) {
    Song song;
    song.tempos.push_back({0, kDemoTempo});
    Score score(sampleRate, song);

    // Sections go from louder programs to softer ones: a program switch also sets the Volume that
    // the previous section's echo tail plays at, so a tail is never made louder by the next section.

    // Bars 1-2: a lead phrase that sets out the key.
    score.program(0, findProgram("Ethnic Voice"));
    struct Step {
        double beat, beats;
        int key;
    };
    constexpr Step kLead[] = {{0, 1, 76},   {1, 0.5, 74},   {1.5, 0.5, 72}, {2, 1, 71},
                              {3, 0.5, 72}, {3.5, 0.5, 74}, {4, 3.5, 69}};
    for (const Step& s : kLead) score.note(s.beat, s.beats, s.key, 120);

    // Bars 3-6: a bass line in eighths: root, root, octave, root, fifth, root, octave, fifth.
    score.program(8, findProgram("Sine Base"));
    constexpr int kBassSteps[8] = {0, 0, 12, 0, 7, 0, 12, 7};
    for (int bar = 0; bar < 4; ++bar)
        for (int step = 0; step < 8; ++step)
            score.note(8 + bar * 4 + step * 0.5, 0.4, kRoots[bar] + kBassSteps[step], step % 4 == 0 ? 112 : 88);

    // Bars 7-10: an arpeggio in sixteenths over the chords, rising and falling.
    score.program(24, findProgram("HPF Seq"));
    constexpr int kArpSteps[8] = {0, 1, 2, 3, 3 + 12, 3, 2, 1};  // chord tones; 3 + 12 = an octave up
    for (int bar = 0; bar < 4; ++bar)
        for (int step = 0; step < 16; ++step) {
            const int tone = kArpSteps[step % 8];
            const int key = tone >= 12 ? kChords[bar][tone - 12] + 12 : kChords[bar][tone];
            score.note(24 + bar * 4 + step * 0.25, 0.2, key, step % 4 == 0 ? 100 : 80);
        }

    // Bars 11-14: a slow pad, one chord a bar, coming home to A minor.
    score.program(40, findProgram("Space Chorus"));
    constexpr int kPadChords[4][4] = {{53, 57, 60, 65}, {55, 59, 62, 67}, {52, 56, 59, 64}, {57, 60, 64, 69}};
    for (int bar = 0; bar < 4; ++bar)
        for (int key : kPadChords[bar]) score.note(40 + bar * 4, 3.75, key, 72);

    score.finish();
    return song;
}
