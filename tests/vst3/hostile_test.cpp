// A sloppy or hostile VST 3 host: null pointers, arrangements and sample sizes the plug-in does not
// take, processing before setup or activation, huge, zero and negative sample counts, events and
// parameter points out of order or outside the block, lists and queues that fail or lie, damaged
// state streams, and calls after terminate. Each case runs in a forked child, with the host's
// output buffers ending at an inaccessible page: no case may crash, hang, write a sample that is
// not finite, or write past a buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "tests/support/IsolatedCase.h"
#include "tests/support/TempFolder.h"
#include "tests/vst3/Vst3Host.h"

namespace fs = std::filesystem;
using namespace vst3host;

namespace {

// Hands the plug-in what a careless host might send and checks both its answers and the samples it
// leaves. runCases() takes a table of named cases and gives each its own module and instance in a
// child process, so a crash costs one case and not the run. Block bundles the process data with
// output buffers that start as NaN, so a sample that was skipped fails the same check as one that
// was computed wrongly. The failing lists, queues and streams take the place of the host's own
// objects. Some calls must be refused, while others must succeed and still give finite sound.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using support::runIsolated;

// count floats followed directly by an inaccessible page, filled with a marker that is not finite.
class GuardedFloats {
public:
    // The size is exact, so writing one float too many touches the inaccessible page and ends the
    // child at once.
    explicit GuardedFloats(size_t count) : count(count), bytes(count * sizeof(float)) {
        for (size_t i = 0; i < count; ++i) data()[i] = std::numeric_limits<float>::quiet_NaN();
    }
    float* data() { return reinterpret_cast<float*>(bytes.data()); }
    // Every sample written and finite.
    bool allFinite() {
        // With a count of zero the loop has nothing to test and the answer is true, so this says
        // something only about blocks that have frames.
        for (size_t i = 0; i < count; ++i)
            if (!std::isfinite(data()[i])) return false;
        return true;
    }

private:
    size_t count;
    support::GuardedBytes bytes;
};

// A process call into guarded buffers of frames samples.
struct Block {
    // A negative frame count gives empty buffers but is passed on unchanged in numSamples. The bus
    // points at channels and data points at bus, all inside this object, so a copy would still
    // refer to the original's members. For the same reason a case can alter bus or channels after
    // construction and the next process call sees it.
    explicit Block(int32 frames) : left(frames > 0 ? frames : 0), right(frames > 0 ? frames : 0) {
        channels[0] = left.data(), channels[1] = right.data();
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numOutputs = 1;
        data.outputs = &bus;
    }
    GuardedFloats left, right;
    float* channels[2];
    AudioBusBuffers bus{};
    // Value-initialised, so inputs, events, parameter changes and context stay null until a case
    // sets them.
    ProcessData data{};
};

// An event list and a parameter queue whose every read fails, and changes that hand out null.
class FailingEvents : public HostObject<IEventList> {
public:
    // Promises 1000 events while each read fails, so the reader has to heed the result of getEvent
    // and not use an Event that was never filled in.
    int32 VST3CALL getEventCount() override { return 1000; }
    tresult VST3CALL getEvent(int32, Event&) override { return kInvalidArgument; }
    tresult VST3CALL addEvent(Event&) override { return kInvalidArgument; }
};
class FailingQueue : public HostObject<IParamValueQueue> {
public:
    // Names a parameter that exists, so the queue is not dropped for its id and the failing
    // getPoint calls are what gets tested.
    ParamID VST3CALL getParameterId() override { return 7; }
    int32 VST3CALL getPointCount() override { return 1000; }
    tresult VST3CALL getPoint(int32, int32&, ParamValue&) override { return kInvalidArgument; }
    tresult VST3CALL addPoint(int32, ParamValue, int32&) override { return kInvalidArgument; }
};
class LyingChanges : public HostObject<IParameterChanges> {
public:
    int32 VST3CALL getParameterCount() override { return 600; }
    // Even indices give null and odd ones the failing queue: of the 600 announced, 300 are null
    // and 300 are the same object.
    IParamValueQueue* VST3CALL getParameterData(int32 index) override { return index % 2 ? &queue : nullptr; }
    IParamValueQueue* VST3CALL addParameterData(const ParamID&, int32&) override { return nullptr; }
    FailingQueue queue;
};
// A stream that fails, or claims more bytes than it was asked for, or never ends.
class BadStream : public HostObject<IBStream> {
public:
    enum Kind { kFails, kOverclaims, kNegative, kEndless } kind;
    explicit BadStream(Kind kind) : kind(kind) {}
    // For a request of 20 bytes, kOverclaims reports 120 and kNegative reports -5, both with
    // kResultOk and the buffer left untouched. kEndless fills the buffer and reports 20 however
    // often it is called, so a reader that waits for the end of the stream would never stop.
    // kFails sets no count at all.
    tresult VST3CALL read(void* buffer, int32 n, int32* got) override {
        if (kind == kFails) return kInternalError;
        if (kind == kEndless) std::memset(buffer, 'B', static_cast<size_t>(n));
        if (got) *got = kind == kOverclaims ? n + 100 : kind == kNegative ? -5 : n;
        return kResultOk;
    }
    tresult VST3CALL write(void*, int32 n, int32* put) override {
        // Apart from kOverclaims, the count is 0. For kNegative and kEndless that comes with
        // kResultOk, so a writer that looks only at the result would believe its bytes were
        // stored.
        if (put) *put = kind == kOverclaims ? n + 100 : 0;
        return kind == kFails ? kInternalError : kResultOk;
    }
    // With seek and tell failing, the plug-in cannot ask for the stream's length and has to judge
    // it by what read returns.
    tresult VST3CALL seek(int64, int32, int64*) override { return kInternalError; }
    tresult VST3CALL tell(int64*) override { return kInternalError; }
};

class Hostile : public testing::Test {
protected:
    void SetUp() override {
        fs::copy(BRISKLET_VST3_BUNDLE, folder.path / "Brisklet.vst3", fs::copy_options::recursive);
        previousFolder = fs::current_path();
        fs::current_path(folder.path);
    }
    void TearDown() override { fs::current_path(previousFolder); }

    // Each case: a fresh module and instance (started unless the case starts it), the host's calls,
    // and whatever it checks itself.
    void runCases(const std::vector<std::pair<const char*, std::function<void(Instance&)>>>& cases, bool start = true) {
        int bad = 0;
        for (const auto& [name, body] : cases) {
            // The module is loaded inside the child, so no state of the plug-in passes from one
            // case to the next. An assertion in the lambda ends only that case, and its message
            // comes back in the outcome; an empty outcome means the case passed.
            const std::string outcome = runIsolated([&] {
                std::string error;
                auto module = Module::load((folder.path / "Brisklet.vst3/Contents/x86_64-linux/Brisklet.so").string(), error);
                ASSERT_NE(module, nullptr) << error;
                // Declared after the module, so it is destroyed first, while the plug-in's code is
                // still loaded.
                auto instance = Instance::create(*module, error);
                ASSERT_NE(instance, nullptr) << error;
                // Started means 44.1 kHz and blocks announced as 512 frames at most, which the
                // block sizes in the cases should be read against.
                if (start) {
                    ASSERT_TRUE(instance->start(44100, 512));
                }
                body(*instance);
            });
            // Counts and reports without stopping, so one run shows all the failing cases by name.
            if (!outcome.empty()) ++bad, ADD_FAILURE() << name << ": " << outcome;
        }
        EXPECT_EQ(bad, 0) << "of " << cases.size() << " cases";
    }

    support::TempFolder folder{"brisklet-vst3-hostile-"};
    fs::path previousFolder;
};

}  // namespace

TEST_F(Hostile, NullPointersAndIndicesOutOfRangeAreAnsweredNo) {
    runCases({
        {"queryInterface", [](Instance& i) {
             // Starts as its own address, which is not null, so the check below proves that the
             // refused call cleared it.
             void* object = &object;
             EXPECT_NE(i.component->queryInterface(nullptr, &object), kResultOk);
             EXPECT_EQ(object, nullptr);
             EXPECT_NE(i.component->queryInterface(IComponent::iid.bytes, nullptr), kResultOk);
         }},
        {"component", [](Instance& i) {
             BusInfo bus{};
             EXPECT_NE(i.component->getBusInfo(kAudio, kOutput, -1, bus), kResultOk);
             EXPECT_NE(i.component->getBusInfo(7, 9, 0, bus), kResultOk);
             // The plug-in has no audio input, so input bus 0 is already out of range, here and in
             // getBusArrangement below.
             EXPECT_NE(i.component->activateBus(kAudio, kInput, 0, 1), kResultOk);
             EXPECT_NE(i.component->setState(nullptr), kResultOk);
             EXPECT_NE(i.component->getState(nullptr), kResultOk);
             SpeakerArrangement arrangement = 0;
             EXPECT_NE(i.processor->getBusArrangement(kInput, 0, arrangement), kResultOk);
             // Announces one output arrangement but passes a null array, so the count must not be
             // trusted on its own.
             EXPECT_NE(i.processor->setBusArrangements(nullptr, 0, nullptr, 1), kResultOk);
         }},
        {"controller", [](Instance& i) {
             ParameterInfo info{};
             // Parameter indices run from 0 to 158, which makes 159 the first one past the end.
             for (int32 index : {-1, 159, std::numeric_limits<int32>::max()})
                 EXPECT_NE(i.controller->getParameterInfo(index, info), kResultOk);
             EXPECT_NE(i.controller->getParamStringByValue(0, 0.5, nullptr), kResultOk);
             ParamValue value = 0;
             EXPECT_NE(i.controller->getParamValueByString(0, nullptr, value), kResultOk);
             String128 text{};
             EXPECT_NE(i.controller->getParamStringByValue(100000, 0.5, text), kResultOk);
             EXPECT_NE(i.controller->getParamStringByValue(0, kNaN, text), kResultOk);
             EXPECT_NE(i.controller->setParamNormalized(0, kNaN), kResultOk);
             // This call returns a plain value and has no way to report an error, so an unknown id
             // reads as 0.
             EXPECT_EQ(i.controller->getParamNormalized(100000), 0);
             EXPECT_EQ(i.controller->createView(nullptr), nullptr);
             EXPECT_EQ(i.controller->createView("wrong"), nullptr);
             EXPECT_EQ(i.units->getProgramName(1, -1, text) == kResultOk, false);
             EXPECT_EQ(i.units->getProgramName(1, 0, nullptr) == kResultOk, false);
             ParamID id = 0;
             // The channel is wrong in the first call and the controller number in the second, so
             // each check is tested alone.
             EXPECT_NE(i.mapping->getMidiControllerAssignment(0, -1, 7, id), kResultOk);
             EXPECT_NE(i.mapping->getMidiControllerAssignment(0, 0, -3, id), kResultOk);
         }},
        {"view", [](Instance& i) {
             IPlugView* view = i.controller->createView("editor");
             ASSERT_NE(view, nullptr);
             EXPECT_NE(view->getSize(nullptr), kResultOk);
             EXPECT_NE(view->checkSizeConstraint(nullptr), kResultOk);
             EXPECT_NE(view->attached(nullptr, nullptr), kResultOk);
             EXPECT_NE(view->isPlatformTypeSupported(nullptr), kResultTrue);
             // A null frame is a valid request, since a host may take its frame away, and
             // removed() is accepted on a view that was never attached.
             EXPECT_EQ(view->setFrame(nullptr), kResultOk);
             EXPECT_EQ(view->removed(), kResultOk);
             view->release();
         }},
    });
}

TEST_F(Hostile, ProcessCallsAHostGetsWrongPlayNothingWrong) {
    runCases({
        {"64-bit samples: nothing written", [](Instance& i) {
             Block b(256);
             b.data.symbolicSampleSize = kSample64;
             EXPECT_NE(i.processor->process(b.data), kResultOk);
             // The marker must still be there: a refused call may not have touched the 32-bit
             // buffers.
             EXPECT_TRUE(std::isnan(b.left.data()[0]));
         }},
        {"no outputs, a mono bus, a null channel", [](Instance& i) {
             Block b(256);
             b.data.outputs = nullptr;
             EXPECT_NE(i.processor->process(b.data), kResultOk);
             b.data.outputs = &b.bus;
             b.bus.numChannels = 1;
             EXPECT_NE(i.processor->process(b.data), kResultOk);
             // Repaired before the next fault goes in, so the null channel is what the following
             // call is refused for.
             b.bus.numChannels = 2;
             b.channels[1] = nullptr;
             EXPECT_NE(i.processor->process(b.data), kResultOk);
             b.bus.channelBuffers32 = nullptr;
             EXPECT_NE(i.processor->process(b.data), kResultOk);
         }},
        {"zero frames without buffers, negative frames", [](Instance& i) {
             ProcessData data{};
             data.symbolicSampleSize = kSample32;
             ParamChanges changes;
             changes.add(7, 0, 0.3);
             data.inputParameterChanges = &changes;
             // A block of zero frames carries parameter changes only, so the missing buffers are
             // no error and the change must arrive.
             EXPECT_EQ(i.processor->process(data), kResultOk);
             // Compared as floats, so a value that was held in single precision on the way still
             // matches 0.3.
             EXPECT_FLOAT_EQ(static_cast<float>(i.controller->getParamNormalized(7)), 0.3f) << "a flush applies changes";
             data.numSamples = -1;
             EXPECT_NE(i.processor->process(data), kResultOk);
         }},
        {"a block far longer than announced", [](Instance& i) {
             // 1 << 20 is 1,048,576 frames, 2,048 times the 512 announced in start(). The note at
             // 900,000 lies far beyond the first 512 frames, so events must be placed by their
             // offset in the whole block.
             Block b(1 << 20);
             EventList notes;
             notes.noteOn(0, 60, 1.0f);
             notes.noteOn(900000, 72, 1.0f);
             b.data.inputEvents = &notes;
             EXPECT_EQ(i.processor->process(b.data), kResultOk);
             EXPECT_TRUE(b.left.allFinite() && b.right.allFinite());
         }},
        {"events and points out of order and outside the block", [](Instance& i) {
             Block b(128);
             EventList events;
             // Masking with 7 keeps the key between 60 and 67 even for negative offsets: 100 gives
             // key 64, 127 gives 67 and -40 gives 60. Only the offset is wrong here, not the note.
             // In a block of 128 frames, 127 is the last valid offset and 128 the first outside.
             for (int32 at : {100, 5, -40, 1000000, std::numeric_limits<int32>::min(), 127, 128})
                 events.noteOn(at, 60 + (at & 7), 0.9f);
             events.noteOn(3, 200, 1.0f);         // no such key
             events.noteOn(3, 60, kNaN);          // no velocity
             events.noteOff(3, -1, 0, 99);        // no such key or channel
             Event odd{};
             // A type and a bus that the plug-in does not know; the event has to be passed over
             // without reading it as a note.
             odd.type = 77, odd.busIndex = 5;
             events.events.push_back(odd);
             ParamChanges changes;
             for (int32 at : {90, 10, -1, 1 << 30}) changes.add(13, at, 0.4);
             changes.add(100000, 0, 0.5);         // no such parameter
             changes.add(29, 0, kNaN);            // program: not a number
             changes.add(29, 5, 7.5);             // program: out of range
             changes.add(158, 1, -3);             // bend below its range
             // Controller 123 is MIDI's all notes off; as a parameter it is 30 + 123 = 153, still
             // inside the range up to 158.
             changes.add(30 + 123, 2, 1);         // all notes off
             b.data.inputEvents = &events;
             b.data.inputParameterChanges = &changes;
             // The same lists go in five times, so the later blocks start from whatever state the
             // bad input left behind.
             for (int k = 0; k < 5; ++k) EXPECT_EQ(i.processor->process(b.data), kResultOk);
             EXPECT_TRUE(b.left.allFinite() && b.right.allFinite());
         }},
        {"lists and queues that fail or lie", [](Instance& i) {
             Block b(256);
             FailingEvents events;
             LyingChanges changes;
             b.data.inputEvents = &events;
             b.data.inputParameterChanges = &changes;
             b.data.outputParameterChanges = &changes;  // hands out no queue to write into
             EXPECT_EQ(i.processor->process(b.data), kResultOk);
             EXPECT_TRUE(b.left.allFinite() && b.right.allFinite());
         }},
        {"a flood of events and queues", [](Instance& i) {
             Block b(512);
             EventList events;
             // Even k starts a note and odd k ends one, and since 128 is even, the starts fall on
             // even keys and the ends on odd ones. The 10,000 notes started are therefore never
             // released by these events. The offsets run from 0 to 511 and then start again, so
             // the list is out of order as well.
             for (int k = 0; k < 20000; ++k) (k % 2 ? events.noteOff(k % 512, k % 128) : events.noteOn(k % 512, k % 128, 0.5f));
             ParamChanges changes;
             // Appends a new queue each time, so ids repeat: 2,000 queues over 159 parameters give
             // each one 12 or 13 queues in the same block.
             for (int k = 0; k < 2000; ++k) changes.queues.emplace_back(static_cast<ParamID>(k % 159)).points.push_back({k % 512, 0.5});
             b.data.inputEvents = &events;
             b.data.inputParameterChanges = &changes;
             EXPECT_EQ(i.processor->process(b.data), kResultOk);
             EXPECT_TRUE(b.left.allFinite() && b.right.allFinite());
         }},
        {"a process context of nonsense", [](Instance& i) {
             Block b(256);
             ProcessContext context{};
             // With all bits set, the context declares each of its fields valid, so the plug-in
             // cannot ignore the nonsense below for lack of a flag.
             context.state = ~0u;
             context.tempo = 1e300, context.projectTimeMusic = -kNaN, context.sampleRate = -1;
             context.timeSigNumerator = 0, context.timeSigDenominator = -4;
             context.projectTimeSamples = std::numeric_limits<int64>::min();
             b.data.processContext = &context;
             EventList notes;
             notes.noteOn(0, 60, 1.0f);
             b.data.inputEvents = &notes;
             // The buffers are reused, so the check after the loop sees the last of the 20 blocks,
             // when bad values have had 5,120 frames to build up.
             for (int k = 0; k < 20; ++k) EXPECT_EQ(i.processor->process(b.data), kResultOk);
             EXPECT_TRUE(b.left.allFinite() && b.right.allFinite());
         }},
    });
}

// Runs with start set to false, so the instances arrive created but neither set up nor active, and
// each case picks its own order of calls.
TEST_F(Hostile, EveryOrderOfTheLifeCycleIsSafe) {
    runCases(
        {
            {"process before setup and activation", [](Instance& i) {
                 Block b(256);
                 EXPECT_EQ(i.processor->process(b.data), kResultOk);
                 EXPECT_TRUE(b.left.allFinite() && b.right.allFinite());
                 // Finite is not enough before activation: the last sample must be exactly zero,
                 // so the block was filled with silence to its end.
                 EXPECT_EQ(b.left.data()[255], 0.0f);
             }},
            {"active without setup", [](Instance& i) {
                 EXPECT_EQ(i.component->setActive(1), kResultOk);
                 Block b(256);
                 EXPECT_EQ(i.processor->process(b.data), kResultOk);
                 EXPECT_TRUE(b.left.allFinite());
             }},
            {"calls after terminate", [](Instance& i) {
                 i.component->setActive(1);
                 // Terminates while still active, leaving out the setActive(0) that an orderly
                 // host sends first.
                 i.component->terminate();
                 Block b(256);
                 // Processing after the end still succeeds and must overwrite the NaN markers, so
                 // the host never plays what was left in its buffer.
                 EXPECT_EQ(i.processor->process(b.data), kResultOk);
                 EXPECT_TRUE(b.left.allFinite());
                 MemoryStream stream(std::vector<uint8_t>(100, 1));
                 EXPECT_NE(i.component->setState(&stream), kResultOk);
                 EXPECT_NE(i.component->getState(&stream), kResultOk);
                 ProcessSetup setup{kRealtime, kSample32, 512, 48000};
                 // Setup is still accepted, yet the activation that follows is refused, so a
                 // terminated component cannot be brought back this way.
                 EXPECT_EQ(i.processor->setupProcessing(setup), kResultOk);
                 EXPECT_NE(i.component->setActive(1), kResultOk);
                 String128 name{};
                 EXPECT_NE(i.units->getProgramName(1, 0, name), kResultOk);
                 EXPECT_EQ(i.controller->getParamNormalized(0), 0);
                 EXPECT_NE(i.controller->setParamNormalized(0, 0.5), kResultOk);
                 // A second terminate answers like a first one, so a host that ends the plug-in
                 // twice gets no error.
                 EXPECT_EQ(i.component->terminate(), kResultOk);
             }},
        },
        false);
}

TEST_F(Hostile, DamagedStreamsChangeNothing) {
    runCases({
        {"streams that fail, overclaim, go negative or never end", [](Instance& i) {
             // Taken before any bad stream, for the byte-for-byte comparison once all four kinds
             // have been tried.
             MemoryStream before;
             ASSERT_EQ(i.component->getState(&before), kResultOk);
             for (auto kind : {BadStream::kFails, BadStream::kOverclaims, BadStream::kNegative, BadStream::kEndless}) {
                 BadStream stream(kind);
                 EXPECT_NE(i.component->setState(&stream), kResultOk) << kind;
                 // The endless kind differs only in reading; its write answers just as kNegative's
                 // does, so saving to it would add nothing.
                 if (kind != BadStream::kEndless) {
                     EXPECT_NE(i.component->getState(&stream), kResultOk) << kind;
                 }
                 // The controller accepts the call whatever the stream does, unlike the component,
                 // and the comparison below shows that no state changed through it.
                 EXPECT_EQ(i.controller->setState(&stream), kResultOk);
             }
             MemoryStream after;
             ASSERT_EQ(i.component->getState(&after), kResultOk);
             EXPECT_EQ(after.bytes, before.bytes);
         }},
        {"a bank followed by more bytes, and every cut of a bank", [](Instance& i) {
             MemoryStream saved;
             ASSERT_EQ(i.component->getState(&saved), kResultOk);
             std::vector<uint8_t> longer = saved.bytes;
             // Appends 64 bytes of 0xEE. The plug-in must stop at the end of its own data and
             // neither read on nor refuse the stream for being too long.
             longer.resize(longer.size() + 64, 0xEE);
             MemoryStream more(longer);
             EXPECT_EQ(i.component->setState(&more), kResultOk) << "what follows the bank is the host's";
             // The cuts range from an empty stream to one that lacks only its last byte. A
             // shortened bank must be refused as a whole, however little is missing.
             for (size_t cut : {size_t{0}, size_t{3}, size_t{19}, size_t{20}, saved.bytes.size() / 2, saved.bytes.size() - 1}) {
                 MemoryStream shorter(std::vector<uint8_t>(saved.bytes.begin(), saved.bytes.begin() + static_cast<long>(cut)));
                 EXPECT_NE(i.component->setState(&shorter), kResultOk) << cut;
             }
         }},
    });
}
