// The block loop and MIDI dispatch, observed from the host's side: one time query opens every
// sub-block, and the test host reads Volume back at each query, so it sees after which
// sub-block an event was applied.
#include "PluginFixture.h"

namespace {

// Drives a plug-in instance through a recording test host and works out from the host's records
// how a render call is cut into sub-blocks and when queued MIDI takes effect. The usual path is
// ready(), then an event list passed to sendEvents, then render, and last a look at
// host.timeQueries, host.volumeAtQuery, host.automated or the parameters. Volume starts at 0.8, so
// a controller 7 event with value 127 shows up as a step to 1.0. The host's records belong to the
// fixture and outlive each instance, so they are cleared before each count that matters.
class BlockTest : public PluginTest {
protected:
    // The records are cleared last, so that whatever the host noted during creation and set-up
    // does not count towards a test. The instance stays open; tests that loop over cases close it
    // themselves before making the next.
    Instance& ready(float rate = 44100.0f) {
        Instance& plugin = create();
        plugin.setSampleRate(rate);
        plugin.dispatch(effMainsChanged, 0, 1);
        host.clearRecords();
        return plugin;
    }
};

TEST_F(BlockTest, SubBlockLengthFollowsTheSampleRate) {
    // Longest sub-block: trunc(trunc(rate * 256 / 500) / 256), at most 256.
    const struct {
        // For 44100 Hz: 44100 * 256 / 500 = 22579.2, cut to 22579, and 22579 / 256 gives 88.
        // 127999 and 128000 sit on either side of the step to 256, and 192000 would give 384
        // without the cap.
        float rate;
        int length;
    } cases[] = {{44100, 88}, {48000, 96}, {96000, 192}, {22050, 44}, {127999, 255}, {128000, 256}, {192000, 256}};
    for (const auto& c : cases) {
        Instance& plugin = ready(c.rate);
        // An exact multiple must not open an empty extra sub-block, while a single frame more must
        // open one. With a length of 88, 264 frames take 3 queries and 265 take 4.
        const std::initializer_list<std::pair<int, int>> blocks = {
            {c.length, 1}, {c.length + 1, 2}, {3 * c.length, 3}, {3 * c.length + 1, 4}, {1, 1}};
        for (const auto& [frames, queries] : blocks) {
            host.clearRecords();
            plugin.render(frames, true);
            EXPECT_EQ(host.timeQueries, queries) << c.rate << " Hz, " << frames << " frames";
        }
        plugin.close();
    }
}

TEST_F(BlockTest, A512FrameBlockAt44100IsCutIntoSixSubBlocks) {
    Instance& plugin = ready();
    // Five sub-blocks of 88 make 440 frames, and the remaining 72 form a sixth, shorter one.
    plugin.render(512, true);
    EXPECT_EQ(host.timeQueries, 6);
    host.clearRecords();
    plugin.render(512, false);
    EXPECT_EQ(host.timeQueries, 6);
    host.clearRecords();
    plugin.render(0, true);
    plugin.render(-5, false);
    EXPECT_EQ(host.timeQueries, 0) << "an empty block asks nothing";
}

TEST_F(BlockTest, EventsApplyAfterTheSubBlockInWhichTheyFall) {
    // deltaFrames -> index of the first sub-block that sees the change (sub-blocks of 88 frames).
    const struct {
        // An event is applied once the frames rendered reach its delta. 88 is reached at the end
        // of sub-block 0, so query 1 sees it; 89 has to wait for frame 176, so query 2 does. 441
        // is reached only at the end of the block, so none of the six queries sees it, hence the
        // index 6.
        int deltaFrames;
        int firstQuerySeeing;
    } cases[] = {{0, 1}, {1, 1}, {87, 1}, {88, 1}, {89, 2}, {100, 2}, {176, 2}, {177, 3}, {440, 5}, {441, 6}};
    for (const auto& c : cases) {
        Instance& plugin = ready();
        EventList list;
        list.controller(c.deltaFrames, 7, 127);
        plugin.sendEvents(list);
        plugin.render(512, true);
        // Fatal on purpose: the loop below indexes six entries.
        ASSERT_EQ(host.volumeAtQuery.size(), 6u);
        for (int q = 0; q < 6; ++q)
            EXPECT_FLOAT_EQ(host.volumeAtQuery[q], q < c.firstQuerySeeing ? 0.8f : 1.0f)
                << "delta " << c.deltaFrames << ", sub-block " << q;
        // Read after the block, so it also covers delta 441, which no query could show.
        EXPECT_FLOAT_EQ(plugin.getParameter(0), c.deltaFrames <= 512 ? 1.0f : 0.8f);
        plugin.close();
    }
}

TEST_F(BlockTest, AnEventBeyondTheBlockWaitsForTheNextBlock) {
    Instance& plugin = ready();
    EventList list;
    list.controller(600, 7, 127);
    plugin.sendEvents(list);
    plugin.render(512, true);
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 0.8f);
    host.clearRecords();
    // 88 frames are still to go after the first block, so the change comes after the first
    // sub-block here: query 0 reads the old Volume and query 1 the new one.
    plugin.render(512, true);  // no processEvents: counting goes on, 512 + 88 >= 600
    ASSERT_EQ(host.volumeAtQuery.size(), 6u);
    EXPECT_FLOAT_EQ(host.volumeAtQuery[0], 0.8f);
    EXPECT_FLOAT_EQ(host.volumeAtQuery[1], 1.0f);

    // The next list drops what is still queued.
    plugin.setParameter(0, 0.8f);
    EventList late;
    late.controller(2000, 7, 0);
    plugin.sendEvents(late);
    plugin.render(512, true);
    EventList empty;
    plugin.sendEvents(empty);
    // These four blocks alone pass frame 2000, so the event would set Volume to 0 by now whether
    // or not the new list restarted the count.
    for (int block = 0; block < 4; ++block) plugin.render(512, true);  // 2048 frames: would be due
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 0.8f);
}

// The queue is worked through in list order, not sorted by time. The Volume event at frame 0
// therefore waits for the Pan event at 300, which is reached at the end of the fourth sub-block, 4
// * 88 = 352.
TEST_F(BlockTest, AnEventNotYetDueHoldsBackTheOnesBehindIt) {
    Instance& plugin = ready();
    EventList list;
    list.controller(300, 10, 0);  // Pan
    list.controller(0, 7, 127);   // Volume, queued behind it
    plugin.sendEvents(list);
    plugin.render(512, true);
    ASSERT_EQ(host.volumeAtQuery.size(), 6u);
    EXPECT_FLOAT_EQ(host.volumeAtQuery[3], 0.8f);
    EXPECT_FLOAT_EQ(host.volumeAtQuery[4], 1.0f) << "both apply after frame 352";
    EXPECT_FLOAT_EQ(plugin.getParameter(1), 0.0f);
}

TEST_F(BlockTest, FixedControllersSetTheirParameters) {
    const struct {
        int controller, value, index;
        // The expected value is the data byte divided by 127, so 64 gives 0.50393701 and not 0.5.
        float expected;
    } cases[] = {{7, 127, 0, 1.0f},  {7, 64, 0, 0.50393701f}, {7, 0, 0, 0.0f},      {10, 0, 1, 0.0f},
                 {10, 127, 1, 1.0f}, {1, 127, 2, 1.0f},       {1, 32, 2, 32 / 127.f}, {19, 127, 3, 1.0f}};
    for (const auto& c : cases) {
        Instance& plugin = ready();
        EventList list;
        list.controller(0, c.controller, c.value);
        plugin.sendEvents(list);
        // 128 frames make two sub-blocks, enough for an event at frame 0 to be applied after the
        // first.
        plugin.render(128, true);
        EXPECT_FLOAT_EQ(plugin.getParameter(c.index), c.expected) << "controller " << c.controller << " = " << c.value;
        // The default map drives the same parameter, and tells the host.
        ASSERT_EQ(host.automated.size(), 1u) << "controller " << c.controller;
        EXPECT_EQ(host.automated[0].index, c.index);
        EXPECT_FLOAT_EQ(host.automated[0].value, c.expected);
        plugin.close();
    }
}

TEST_F(BlockTest, EveryChannelPlaysAndTopBitsOfDataAreMasked) {
    Instance& plugin = ready();
    EventList list;
    // 64 | 0x80 is 192; with the top bit masked off it is 64 again, and 64 / 127 = 0.50393701.
    list.midi(0, 0xBF, 7, 64 | 0x80);  // channel 16, a data byte with its top bit set
    plugin.sendEvents(list);
    plugin.render(128, true);
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 0.50393701f);
}

TEST_F(BlockTest, MessagesWithoutAMeaningChangeNothing) {
    Instance& plugin = ready();
    // Compared below with exact equality, so even a rounding change in a parameter would fail.
    std::vector<float> before;
    for (int i = 0; i < 29; ++i) before.push_back(plugin.getParameter(i));
    EventList list;
    list.controller(0, 120, 127);  // all sound off: not handled
    list.midi(0, 0xC0, 5, 0);      // program change
    list.midi(0, 0xD0, 100, 0);    // channel pressure
    list.midi(0, 0xA0, 60, 100);   // key pressure
    list.midi(0, 0xF8, 0, 0);      // system
    list.controller(0, 123, 0);    // all notes off: voices only
    list.controller(0, 126, 0);    // mono mode on: voices only
    plugin.sendEvents(list);
    plugin.render(512, true);
    for (int i = 0; i < 29; ++i) EXPECT_EQ(plugin.getParameter(i), before[i]) << i;
    EXPECT_EQ(plugin.program(), 0);
    EXPECT_TRUE(host.automated.empty());
}

TEST_F(BlockTest, PitchBendSetsTheBendParameter) {
    // The 14-bit value is divided by 16384, so the centre 0x2000 is exactly 0.5, while the highest
    // value, 16383, stays just short of 1.
    const struct {
        int value;
        float expected;
    } cases[] = {{0x2000, 0.5f}, {0x3FFF, 0.99993896f}, {0, 0.0f}, {0x1000, 0.25f}, {1, 1.0f / 16384}};
    for (const auto& c : cases) {
        Instance& plugin = ready();
        EventList list;
        list.bend(0, c.value);
        plugin.sendEvents(list);
        plugin.render(128, true);
        EXPECT_FLOAT_EQ(plugin.getParameter(3), c.expected) << std::hex << c.value;
        EXPECT_TRUE(host.automated.empty()) << "pitch bend does not tell the host";
        plugin.close();
    }
}

TEST_F(BlockTest, ProcessAddsAndProcessReplacingOverwritesWhileNoNotePlays) {
    Instance& plugin = ready();
    // 88 and 89 lie on either side of a sub-block boundary, and the longer blocks cross several,
    // so a gap or an overlap between sub-blocks would show in the samples.
    for (int frames : {1, 3, 4, 88, 89, 512, 1000}) {
        // The buffers start out at 0.25: replacing must turn that into silence, and adding silence
        // must leave it as it was.
        auto [left, right] = plugin.render(frames, true, 0.25f);
        for (int k = 0; k < frames; ++k) {
            ASSERT_EQ(left[k], 0.0f) << frames << " frames, frame " << k;
            ASSERT_EQ(right[k], 0.0f) << frames << " frames, frame " << k;
        }
        auto [addedLeft, addedRight] = plugin.render(frames, false, 0.25f);
        for (int k = 0; k < frames; ++k) {
            ASSERT_EQ(addedLeft[k], 0.25f) << frames << " frames, frame " << k;
            ASSERT_EQ(addedRight[k], 0.25f) << frames << " frames, frame " << k;
        }
    }
}

TEST_F(BlockTest, ANoteCannotSoundBeforeTheSubBlockAfterItsOwn) {
    // Applied after the sub-block in which it falls: at 88 frames per sub-block a note at frame 0
    // first reaches the second sub-block, one at frame 100 the third.
    for (const auto& [deltaFrames, silentFrames] : {std::pair{0, 88}, std::pair{100, 176}}) {
        Instance& plugin = ready();
        EventList list;
        list.midi(deltaFrames, 0x90, 69, 127);
        plugin.sendEvents(list);
        // Starting from 0.5 makes the zeros below proof that silence was written and not merely
        // left in place.
        auto [left, right] = plugin.render(512, true, 0.5f);
        for (int k = 0; k < silentFrames; ++k)
            ASSERT_TRUE(left[k] == 0.0f && right[k] == 0.0f) << "note at " << deltaFrames << ", frame " << k;
        EXPECT_TRUE(allFinite(left) && allFinite(right));
        plugin.close();
    }
}

// Shares ready() with the tests above but gives the bad-input cases a suite name of their own.
class BadInputTest : public BlockTest {};

TEST_F(BadInputTest, AbsurdSampleRatesNeverHangTheLoop) {
    for (float rate : {0.0f, -44100.0f, NAN, 1e12f, INFINITY, -INFINITY, 1.0f, 499.0f, 8000.0f}) {
        // A good rate of 44100 is set first, so a rate that is refused still leaves a usable one
        // behind.
        Instance& plugin = ready();
        plugin.setSampleRate(rate);
        EventList list;
        list.midi(0, 0x90, 60, 100);
        list.midi(0, 0x90, 127, 100);  // the top pitch, 8,192 Hz: above the rate at 8 kHz
        list.midi(200, 0x80, 60, 0);
        plugin.sendEvents(list);
        for (int block = 0; block < 4; ++block) {
            host.clearRecords();
            auto [left, right] = plugin.render(512, true);
            EXPECT_TRUE(allFinite(left) && allFinite(right)) << rate;
            // Catches output that runs away in level while still being finite.
            for (float x : left) ASSERT_LT(std::fabs(x), 4.0f) << rate;
            // Sub-blocks hold 1 to 256 frames.
            EXPECT_GE(host.timeQueries, 2) << rate;
            EXPECT_LE(host.timeQueries, 512) << rate;
        }
        plugin.close();
    }
}

TEST_F(BadInputTest, ARefusedRateKeepsTheLastGoodOne) {
    Instance& plugin = ready(48000.0f);
    plugin.setSampleRate(0.0f);
    plugin.setSampleRate(NAN);
    // 96 frames fit one sub-block only at 48000 Hz. A fall back to 44100, with its 88 frames,
    // would already need two queries here.
    plugin.render(96, true);
    EXPECT_EQ(host.timeQueries, 1);
    host.clearRecords();
    plugin.render(97, true);
    EXPECT_EQ(host.timeQueries, 2);
}

TEST_F(BadInputTest, OnlyTheFirst600EventsAreKept) {
    Instance& plugin = ready();
    EventList list;
    // The two groups differ in value, so the result tells which were kept: one of the last 150
    // getting through would leave Volume at 1.0.
    for (int i = 0; i < 600; ++i) list.controller(0, 7, 10);
    for (int i = 0; i < 150; ++i) list.controller(0, 7, 127);
    plugin.sendEvents(list);
    plugin.render(128, true);
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 10 / 127.0f);
}

TEST_F(BadInputTest, NullListAndSysexAreSkipped) {
    Instance& plugin = ready();
    // A null list is still answered with 1, and the render after it shows Volume unchanged.
    EXPECT_EQ(plugin.dispatch(effProcessEvents, 0, 0, nullptr), 1);
    plugin.render(128, true);
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 0.8f);

    EventList list;
    list.sysex(0);
    list.controller(0, 7, 127);
    EXPECT_EQ(plugin.sendEvents(list), 1);
    plugin.render(128, true);
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 1.0f) << "the MIDI event after the sysex is still queued";
}

TEST_F(BadInputTest, HostWithoutTimeInfoStillRenders) {
    // Set before the instance is created, so it gets no time answer during construction either.
    host.answerTime = false;
    Instance& plugin = ready();
    EventList list;
    list.midi(0, 0x90, 69, 100);
    list.controller(10, 7, 127);
    plugin.sendEvents(list);
    auto [left, right] = plugin.render(2048, true);
    EXPECT_TRUE(allFinite(left) && allFinite(right));
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 1.0f);

    // Then a host that answers with odd values: the loop goes on and stays finite.
    host.answerTime = true;
    // A tempo of zero and a position that is not a number would spread into the samples if used
    // unchecked in a division or a phase.
    host.time.tempo = 0.0;
    host.time.ppqPos = NAN;
    auto [left2, right2] = plugin.render(2048, true);
    EXPECT_TRUE(allFinite(left2) && allFinite(right2));
}

}  // namespace
