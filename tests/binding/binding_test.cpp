// The binding layer's scheduling, transport and parameter texts, measured on a stand-in plug-in
// that takes events the way the instrument does: a list replaces the one before it, and an event
// plays once the frames rendered since its list reach its delta.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "binding/EventScheduler.h"
#include "binding/Instrument.h"
#include "binding/ParamTexts.h"
#include "binding/Silence.h"
#include "binding/Transport.h"
#include "tests/support/TempFolder.h"
#include "tools/PluginLibrary.h"

namespace {

struct Recorder {
    AEffect effect{};
    std::vector<int> renders;     // frames of each processReplacing call
    std::vector<int> listSizes;   // events of each effProcessEvents call
    std::vector<int> pending;     // deltas of the list not yet played
    // An event counts as lost when a new list arrives before its delta was reached, and as played
    // once a render reaches it.
    int played = 0, lost = 0;
    int notesPlayed = 0;
    float* left = nullptr;        // where the last call wrote
    std::vector<float> params = std::vector<float>(binding::kParamCount, 0.0f);
    std::vector<VstTimeInfo> times;  // the transport each render saw
    audioMasterCallback host = nullptr;
    std::vector<std::string> quiet;  // the untraced batches' marks: "begin", or the end's summary
    int quietCalls = 0;              // calls inside a batch
    bool inQuiet = false;
};
// The record the callbacks write to. It must be set before an instrument is opened, since entry()
// and the render use it unchecked; only the dispatcher accepts null.
Recorder* recorder = nullptr;

VstIntPtr VSTCALL dispatcher(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float) {
    if (recorder == nullptr) return 0;  // effClose, after the test
    // The marks of a batch are handled before the counter below, so quietCalls holds just the
    // calls between them. The begin mark comes with value 1; the end mark carries its summary text
    // in ptr.
    if (opcode == effVendorSpecific && index == kVendorQuietTrace) {
        recorder->inQuiet = value == 1;
        recorder->quiet.push_back(value == 1 ? "begin" : ptr ? static_cast<const char*>(ptr) : "");
        return 0;  // not taken, as by a plug-in that traces everything
    }
    if (recorder->inQuiet) ++recorder->quietCalls;
    if (opcode == effProcessEvents) {
        // A new list replaces the old one, so whatever still waits here will not sound and is
        // counted as lost.
        recorder->lost += static_cast<int>(recorder->pending.size());
        recorder->pending.clear();
        const auto* events = static_cast<const VstEvents*>(ptr);
        recorder->listSizes.push_back(events->numEvents);
        for (int i = 0; i < events->numEvents; ++i)
            recorder->pending.push_back(events->events[i]->deltaFrames);
    }
    return 0;
}

// Renders a constant 1.0, which the zero-filled guard areas would show if it went too far. It asks
// the host for the time during the call, so times[n] is the transport in force for renders[n].
void VSTCALL processReplacing(AEffect* effect, float**, float** outputs, VstInt32 frames) {
    Recorder& r = *recorder;
    r.renders.push_back(frames);
    for (int i = 0; i < frames; ++i) outputs[0][i] = outputs[1][i] = 1.0f;
    auto* time = reinterpret_cast<VstTimeInfo*>(r.host(effect, audioMasterGetTime, 0, 0, nullptr, 0));
    r.times.push_back(*time);
    std::vector<int> waiting;
    for (int delta : r.pending) {
        // Deltas count from the start of this render, and one equal to its length still plays.
        // What is left is made relative to the next render: delta 100 after 64 frames waits on as
        // 36.
        if (delta <= frames) ++r.played;
        else waiting.push_back(delta - frames);
    }
    r.pending = waiting;
}

void VSTCALL setParameter(AEffect*, VstInt32 index, float value) { recorder->params[index] = value; }
float VSTCALL getParameter(AEffect*, VstInt32 index) { return recorder->params[index]; }

// Stands in for VSTPluginMain. It keeps the host callback, so that renders and tests can call
// back, and returns the effect inside the record, which therefore has to outlive the instrument
// and stay where it is.
AEffect* VSTCALL entry(audioMasterCallback host) {
    Recorder& r = *recorder;
    r.host = host;
    r.effect.magic = kEffectMagic;
    r.effect.dispatcher = dispatcher;
    r.effect.processReplacing = processReplacing;
    r.effect.setParameter = setParameter;
    r.effect.getParameter = getParameter;
    r.effect.numPrograms = binding::kProgramCount;
    r.effect.numParams = binding::kParamCount;
    r.effect.numOutputs = 2;
    return &r.effect;
}

class Scheduling : public ::testing::Test {
protected:
    // The record is in place before open(), because open() runs entry(), which writes to it.
    void SetUp() override {
        recorder = &rec;
        std::string error;
        ASSERT_TRUE(instrument.open(entry, error)) << error;
    }
    // Runs before the fixture's members are destroyed, so the instrument closes its plug-in with
    // no record set and the dispatcher ignores the call.
    void TearDown() override { recorder = nullptr; }

    // A block of frames, with the buffers checked for writes outside them afterwards.
    void block(uint32_t frames, const std::function<void()>& events) {
        // Both channels share one buffer, each followed by its guard: for 512 frames that is 1152
        // floats, with the right channel starting at 576.
        buffer.assign(2 * (frames + kGuard), 0.0f);
        scheduler.begin(buffer.data(), buffer.data() + frames + kGuard, frames);
        events();
        scheduler.end();
        for (uint32_t i = frames; i < frames + kGuard; ++i) {
            ASSERT_EQ(buffer[i], 0.0f) << "written past the left buffer at " << i;
            ASSERT_EQ(buffer[frames + kGuard + i], 0.0f) << "written past the right buffer at " << i;
        }
    }
    void note(int64_t frame, uint8_t key = 60) {
        // A note-on on the first MIDI channel with velocity 100.
        const uint8_t on[3] = {0x90, key, 100};
        scheduler.midi(frame, on, 3);
    }
    // Adds up the frames of the renders so far. However a block was split, the sum must equal the
    // block's length.
    int rendered() const {
        int sum = 0;
        for (int n : rec.renders) sum += n;
        return sum;
    }

    static constexpr uint32_t kGuard = 64;
    // The order of declaration matters: the scheduler refers to the instrument, whose effect lies
    // in rec. Members are destroyed in reverse, so rec goes after both.
    Recorder rec;
    binding::Instrument instrument{48000, 512};
    binding::EventScheduler scheduler{instrument};
    std::vector<float> buffer;
};

TEST_F(Scheduling, EventsAtTheStartMakeOneListAndOneRenderAsAVst2Host) {
    block(512, [&] {
        for (int i = 0; i < 20; ++i) note(0, static_cast<uint8_t>(40 + i));
    });
    EXPECT_EQ(rec.listSizes, std::vector<int>{20});
    EXPECT_EQ(rec.renders, std::vector<int>{512});
    EXPECT_EQ(rec.played, 20);
}

TEST_F(Scheduling, AnyNumberOfEventsAtOneFrameGoOverInPartsWithNoneLost) {
    // At the start, in the middle and at the last frame, where the rest waits for the next block.
    for (int64_t at : {0, 100, 255}) {
        // Starts a clean record for each position. This also wipes the effect, which own.open()
        // fills in again through entry(); the fixture's own instrument takes no part in this test.
        rec = Recorder{};
        rec.effect = {};
        std::string error;
        binding::Instrument own(48000, 256);
        ASSERT_TRUE(own.open(entry, error));
        binding::EventScheduler parts(own);
        std::vector<float> out(512);
        parts.begin(out.data(), out.data() + 256, 256);
        const uint8_t off[3] = {0x80, 60, 0};
        for (int i = 0; i < 2000; ++i) parts.midi(at, off, 3);
        parts.end();
        // An empty second block gives events left over from the first one frames to play in.
        parts.begin(out.data(), out.data() + 256, 256);
        parts.end();
        EXPECT_EQ(rec.played, 2000) << "at frame " << at;
        // A part sent before the one ahead of it had played would replace it and be counted here.
        EXPECT_EQ(rec.lost, 0);
        for (int n : rec.listSizes) EXPECT_LE(n, binding::EventScheduler::kPartSize);
        EXPECT_EQ(parts.dropped(), 0u);
    }
}

// Without frames there is nothing to render, yet both notes and the position must survive: the
// next block plays two events and its render already sees tempo 120.
TEST_F(Scheduling, ZeroFramesRenderNothingAndKeepTheEventsForTheNextBlock) {
    block(0, [&] {
        note(5000);
        binding::TransportPosition p;
        p.tempo = 120, p.speed = 1;
        scheduler.position(5000, p);
        note(7);
    });
    EXPECT_TRUE(rec.renders.empty());
    block(64, [] {});
    EXPECT_EQ(rec.renders, std::vector<int>{64});
    EXPECT_EQ(rec.played, 2);
    EXPECT_EQ(rec.times.back().tempo, 120);
}

TEST_F(Scheduling, OffsetsOutOfOrderOrOutOfTheBlockStayInsideIt) {
    block(64, [&] {
        note(40);
        note(-5);
        // This offset needs more than 32 bits; cut down to an int it would become 0 instead of
        // lying past the end.
        note(1LL << 40);
        scheduler.parameter(10, 4, 0.25f);  // before the notes already placed: taken at frame 40
        note(3);
        scheduler.parameter(-1, 5, 0.5f);
        scheduler.parameter(1LL << 40, 6, 0.75f);
    });
    // The splits made for the parameter changes neither repeat nor drop a frame.
    EXPECT_EQ(rendered(), 64);
    EXPECT_EQ(rec.played, 4);
    EXPECT_EQ(rec.lost, 0);
    // A change placed far past the block's end still reaches the plug-in within this block.
    EXPECT_EQ(rec.params[6], 0.75f);
}

// A change has to hold from its own frame on, so the block is cut there: 0 to 100, 100 to 200 and
// 200 to 256 give renders of 100, 100 and 56 frames.
TEST_F(Scheduling, ParameterAndTransportChangesSplitTheBlockAtTheirFrames) {
    block(256, [&] {
        note(0);
        scheduler.parameter(100, 4, 0.5f);
        binding::TransportPosition p;
        p.tempo = 90, p.speed = 1, p.quarters = 8;
        scheduler.position(200, p);
    });
    EXPECT_EQ(rec.renders, (std::vector<int>{100, 100, 56}));
    EXPECT_EQ(rec.times[1].tempo, 0);  // no tempo until the host gives one
    EXPECT_EQ(rec.times[2].tempo, 90);
    // The third render starts exactly at the position's frame, so it sees the given quarters with
    // nothing added.
    EXPECT_EQ(rec.times[2].ppqPos, 8);
}

// Reading and writing the bank each leave two marks, the begin and the end with its summary. A
// batch per program would leave many more.
TEST_F(Scheduling, TheWholeBankGoesOverInOneUntracedBatchEachWay) {
    auto bank = std::make_unique<binding::Bank>();
    instrument.readBank(*bank);
    instrument.writeBank(*bank, "restored the bank");
    EXPECT_EQ(rec.quiet, (std::vector<std::string>{"begin", "read the bank", "begin", "restored the bank"}));
    // Shows that the work really ran between the marks: more than one call per program on average
    // in each direction.
    EXPECT_GT(rec.quietCalls, 2 * binding::kProgramCount);
}

// Plays the plug-in's side: the test calls the host callback that entry() kept, and looks at the
// answers and at what the listener was told.
TEST(InstrumentCallback, WhatThePlugInTellsItsHostReachesTheListener) {
    struct Listener : binding::InstrumentListener {
        std::vector<std::string> heard;
        void parameterAutomated(int index, float value) override {
            heard.push_back("automate " + std::to_string(index) + " " + std::to_string(value));
        }
        void beginEdit(int index) override { heard.push_back("begin " + std::to_string(index)); }
        void endEdit(int index) override { heard.push_back("end " + std::to_string(index)); }
        bool sizeWindow(int width, int height) override {
            heard.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
            return true;
        }
    } listener;
    Recorder rec;
    recorder = &rec;
    {
        binding::Instrument instrument(44100, 256, &listener);
        std::string error;
        ASSERT_TRUE(instrument.open(entry, error));
        // Calls the host as the plug-in would, with its own effect as the sender.
        auto host = [&](VstInt32 opcode, VstInt32 index, VstIntPtr value = 0, float opt = 0) {
            return rec.host(&rec.effect, opcode, index, value, nullptr, opt);
        };
        EXPECT_EQ(host(audioMasterBeginEdit, 7), 1);
        host(audioMasterAutomate, 7, 0, 0.25f);
        host(audioMasterEndEdit, 7);
        host(audioMasterAutomate, binding::kParamCount, 0, 0.5f);  // no such parameter: not passed on
        host(audioMasterAutomate, -1, 0, 0.5f);
        // The answer 1 comes from the listener, whose sizeWindow returns true.
        EXPECT_EQ(host(audioMasterSizeWindow, 800, 200), 1);
        EXPECT_EQ(host(audioMasterGetSampleRate, 0), 44100);
        EXPECT_EQ(host(audioMasterGetBlockSize, 0), 256);
        EXPECT_EQ(host(audioMasterWantMidi, 0), 1);
        EXPECT_EQ(host(audioMasterVersion, 0), 2400);
        const auto* time = reinterpret_cast<const VstTimeInfo*>(host(audioMasterGetTime, 0));
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->sampleRate, 44100);
        // No position has been given yet, so the tempo must not be marked valid.
        EXPECT_EQ(time->flags & kVstTempoValid, 0);
    }
    recorder = nullptr;
    // Four entries exactly: the automations for an index past the last parameter and for -1 left
    // no trace. std::to_string prints six decimals, hence 0.250000.
    EXPECT_EQ(listener.heard,
              (std::vector<std::string>{"begin 7", "automate 7 0.250000", "end 7", "size 800x200"}));
}

TEST(Transport, AbsurdOrNonNumericValuesLeaveThePreviousOnes) {
    binding::Transport t;
    binding::TransportPosition good;
    // The position is given as a beat, not in quarters: beat 6 in eighths is 6 * 4 / 8 = 3
    // quarters.
    good.tempo = 140, good.beatsPerBar = 3, good.beatUnit = 8, good.speed = 1, good.beat = 6;
    t.update(good);
    const double inf = std::numeric_limits<double>::infinity();
    // Values that must not reach an int cast or the instrument's arithmetic.
    for (double bad : {1e300, -1e300, 2147483648.0, 3.4e38, inf, -inf, std::nan("")}) {
        // A fresh position for each bad value, applied to the same transport, so a value that
        // slipped in would also show in later rounds.
        binding::TransportPosition p;
        p.tempo = p.speed = p.beatsPerBar = p.beatUnit = p.frame = bad;
        // A large number of quarters within the limit is a legal position, so quarters is set only
        // beyond it. The negated comparison also lets NaN through, since every ordered comparison
        // with NaN is false.
        if (!(std::fabs(bad) <= binding::Transport::kMaxQuarters)) p.quarters = bad;
        t.update(p);
        VstTimeInfo time{};
        t.fill(time, 48000);
        EXPECT_EQ(time.timeSigNumerator, 3) << bad;
        EXPECT_EQ(time.timeSigDenominator, 8) << bad;
        EXPECT_EQ(time.tempo, 140) << bad;
        EXPECT_EQ(time.ppqPos, 3) << bad;  // six eighths
        EXPECT_TRUE(time.flags & kVstTransportPlaying) << bad;
    }
}

// Before the first update the time holds no flags and no tempo. After it, 48000 frames at 48000 Hz
// are one second, which at 120 beats a minute is 2 quarters.
TEST(Transport, RunsOnBetweenPositionsAndStandsWithoutOne) {
    binding::Transport t;
    VstTimeInfo time{};
    t.fill(time, 48000);
    EXPECT_EQ(time.flags, 0);
    EXPECT_EQ(time.tempo, 0);
    binding::TransportPosition p;
    p.tempo = 120, p.speed = 1, p.quarters = 0, p.frame = 0;
    t.update(p);
    t.advance(48000, 48000);
    t.fill(time, 48000);
    EXPECT_DOUBLE_EQ(time.ppqPos, 2.0);
    EXPECT_EQ(time.samplePos, 48000);
    EXPECT_TRUE(time.flags & kVstTransportPlaying);
}

// The transport runs on without dividing for every block; what it publishes must be what the
// plain formulas give, bit for bit, across bar lines, odd signatures, block lengths and tempos,
// from negative, zero and huge positions.
TEST(Transport, RunsOnExactlyAsThePlainFormulasAcrossBars) {
    struct Case {
        double tempo, beatsPerBar, beatUnit, quarters, speed;
    };
    // Bars run from 4 / 256 = 0.015625 quarters, where one block can cross several lines, to 1024
    // quarters. A speed of -1 runs backwards, and -0.0 checks that the sign of a zero start is
    // kept.
    const Case cases[] = {{120, 4, 4, 0, 1},     {97.3, 7, 8, -3.3, 1},       {1874, 3, 4, 1e9, 1},
                          {60, 5, 16, -0.0, 1},  {133.7, 4, 4, 12.5, -1},     {45.5, 13, 2, 1e-300, 1},
                          {180, 1, 256, 7, 0.5}, {240, 256, 1, 999999.99, 1}};
    // Lengths that repeat and lengths that change from one block to the next, so a step worked out
    // for one length and applied to another is noticed.
    const int blocks[] = {64, 512, 1, 441, 64, 64, 4096, 3};
    for (const Case& c : cases) {
        binding::Transport t;
        binding::TransportPosition p;
        p.tempo = c.tempo, p.beatsPerBar = c.beatsPerBar, p.beatUnit = c.beatUnit, p.quarters = c.quarters;
        p.speed = c.speed, p.frame = 0;
        t.update(p);
        // The bar's length in quarters: 7/8 gives 7 * 4 / 8 = 3.5.
        const double barLength = c.beatsPerBar * 4.0 / c.beatUnit;
        double ppq = c.quarters;
        VstTimeInfo time{};
        for (int k = 0; k < 20000; ++k) {
            t.fill(time, 44100);
            // Compares the bits, because == would take -0.0 for 0.0 and hide a difference of sign.
            ASSERT_EQ(std::memcmp(&time.ppqPos, &ppq, sizeof ppq), 0) << c.tempo << " block " << k;
            // floor rounds down below zero too: position -3.3 in bars of 3.5 lies in the bar that
            // starts at -3.5, not at 0.
            const double barStart = std::floor(ppq / barLength) * barLength;
            ASSERT_EQ(std::memcmp(&time.barStartPos, &barStart, sizeof barStart), 0) << c.tempo << " block " << k;
            const int frames = blocks[k % 8];
            t.advance(frames, 44100);
            const double seconds = frames / 44100.0;
            // The order of these operations is part of the expectation: regrouping the factors, or
            // computing from the start instead of adding up, can round differently and fail the
            // bitwise comparison.
            ppq += seconds * c.tempo / 60.0 * c.speed;
        }
    }
}

// Lengths just below, at and above 16, and the odd 1031, leave remainders that a check taking
// samples in groups must not skip. One sample at a time is made non-zero, at each position in
// turn.
TEST(Silence, ExactZerosOnlyAndEverySampleLooked) {
    std::vector<float> samples(1031, 0.0f);
    for (uint32_t frames : {0u, 1u, 3u, 15u, 16u, 17u, 64u, 512u, 1031u}) {
        EXPECT_TRUE(binding::allPositiveZero(samples.data(), frames)) << frames;
        EXPECT_TRUE(binding::allZero(samples.data(), frames)) << frames;
        for (uint32_t at = 0; at < frames; ++at) {
            for (float sound : {1e-30f, -0.0f, std::numeric_limits<float>::quiet_NaN()}) {
                samples[at] = sound;
                EXPECT_FALSE(binding::allPositiveZero(samples.data(), frames)) << frames << " " << at;
                // Of the three values only -0.0f equals 0, so allZero accepts it while
                // allPositiveZero does not; NaN and 1e-30 fail both.
                EXPECT_EQ(binding::allZero(samples.data(), frames), sound == 0) << frames << " " << at;
            }
            // Restores the zero, so the next position is again the only sample that differs.
            samples[at] = 0;
        }
    }
}

TEST(ParamTexts, StepsReadBackFromTheirTextsAndNumbersFindTheirReadout) {
    for (int i = 0; i < binding::kParamCount; ++i) {
        const int count = binding::valueCount(i);
        for (int k = 0; k < count; ++k) {
            // Steps are spread evenly over 0..1: five choices give 0, 0.25, 0.5, 0.75 and 1. A
            // count of 0 means a continuous parameter and skips this loop.
            const float v = static_cast<float>(k) / static_cast<float>(count - 1);
            // Outside 0..1, so a call that claims success without writing a value fails the
            // comparison.
            float back = -1;
            ASSERT_TRUE(binding::textValue(i, binding::valueText(i, v), back)) << i << " " << k;
            EXPECT_FLOAT_EQ(back, v) << "parameter " << i << " step " << k;
        }
        if (count == 0) {
            // A continuous readout read back shows the same text.
            for (float v : {0.0f, 0.3f, 0.5f, 1.0f}) {
                const std::string shown = binding::valueText(i, v);
                float back = -1;
                ASSERT_TRUE(binding::textValue(i, shown, back)) << i << " '" << shown << "'";
                // Compares texts instead of values, since a readout may show fewer digits than the
                // value has.
                EXPECT_EQ(binding::valueText(i, back), shown) << "parameter " << i;
            }
        }
    }
    float v = 0;
    // Both refusals matter: a text that is no readout, and an index that has no parameter.
    EXPECT_FALSE(binding::textValue(0, "loud", v));
    EXPECT_FALSE(binding::textValue(99, "1", v));
    // The waveform selectors, the filter type and the sync toggle are enumerated; the tune knob,
    // which snaps to labelled steps, stays continuous.
    EXPECT_EQ(binding::valueCount(4), 5);
    EXPECT_EQ(binding::valueCount(9), 3);
    EXPECT_EQ(binding::valueCount(17), 6);
    EXPECT_EQ(binding::valueCount(18), 2);
    EXPECT_EQ(binding::valueCount(5), 0);
    // With three choices, 0.5 is step 1, the middle one.
    EXPECT_EQ(binding::valueText(9, 0.5f), "Band-pass");
    // A bare number has to lead to the value whose readout shows it, here the one at 0.5.
    ASSERT_TRUE(binding::textValue(0, "50", v));
    EXPECT_EQ(binding::valueText(0, v), binding::valueText(0, 0.5f));
}

}  // namespace

namespace {

// The bank of the instrument behind a library's VSTPluginMain. The libraries stay loaded: the
// plug-in's module stays mapped anyway.
bool bankOf(const std::string& path, binding::Bank& bank) {
    static std::map<std::string, PluginLibrary> libraries;
    // The first use of a path creates a closed library in the map. One that failed to load stays
    // closed and is tried again on the next call.
    PluginLibrary& library = libraries[path];
    if (!library.isOpen() && !library.open(path)) return false;
    // A new instrument for each call, closed on return, so the bank is read from a plug-in nobody
    // has changed.
    binding::Instrument instrument(48000, 512);
    std::string error;
    if (!instrument.open(library.entry("VSTPluginMain"), error)) return false;
    instrument.readBank(bank);
    return true;
}

// The probe has the instrument linked in under another file name, so a search for the images by
// the VST 2 library's name would miss it. Its bank must equal that library's.
TEST(LinkedInstrument, AModuleOfAnotherNameFindsItsOwnFactoryPrograms) {
    auto linked = std::make_unique<binding::Bank>();
    auto vst2 = std::make_unique<binding::Bank>();
    ASSERT_TRUE(bankOf(BRISKLET_LINKED_PROBE, *linked));
    ASSERT_TRUE(bankOf(BRISKLET_VST2_LIBRARY, *vst2));
    EXPECT_EQ(binding::encodeBank(*linked), binding::encodeBank(*vst2));
    // The factory programs differ from the defaults: the images were read.
    EXPECT_NE(std::memcmp(linked->programs[1].values, linked->programs[0].values, sizeof linked->programs[0].values), 0);
}

TEST(LinkedInstrument, TwoLoadedLibrariesOfOneNameEachFindTheirOwnFactoryPrograms) {
    // The VST 2 library, then a copy of it under the same name, as a bundle's copy is loaded
    // beside it in one host.
    const support::TempFolder folder("brisklet-binding-");
    const std::string copy = folder.file("Brisklet.so");
    // A real copy, not a second load of the same path, which would give back the library already
    // loaded.
    std::filesystem::copy_file(BRISKLET_VST2_LIBRARY, copy);
    auto first = std::make_unique<binding::Bank>();
    auto second = std::make_unique<binding::Bank>();
    // The first library stays loaded in bankOf's map, so both are in the process when the copy's
    // bank is read.
    ASSERT_TRUE(bankOf(BRISKLET_VST2_LIBRARY, *first));
    ASSERT_TRUE(bankOf(copy, *second));
    EXPECT_EQ(binding::encodeBank(*second), binding::encodeBank(*first));
}

}  // namespace
