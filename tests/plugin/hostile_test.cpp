// A sloppy or hostile host, through the entry point: every opcode with odd indices, values and
// null pointers; text getters on buffers filled with a marker; host strings without a terminator;
// odd events, block sizes, rates and parameter values; the floating-point mode the host sees after
// processing; many instances one after another and side by side. Nothing may crash or hang, no
// sample may be non-finite, and nothing may be written outside the host's buffers.
#include <xmmintrin.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>

#include "PluginFixture.h"

#include "tests/support/IsolatedCase.h"

namespace {

using support::GuardedBytes;
using support::Outcome;
using support::runIsolated;

// ---------------------------------------------------------------------------------------------
// What the host's buffers must look like afterwards.

constexpr unsigned char kMarker = 0xA5;

// Output buffers of frames samples between marked margins: a render may write the frames only.
class MarkedOutput {
public:
    static constexpr int kMargin = 64;
    static constexpr uint32_t kMarkBits = 0x7FA5A5A5;  // a quiet NaN no output stage makes

    explicit MarkedOutput(int frames) : frames(frames > 0 ? frames : 0) {
        for (auto* channel : {&left, &right}) {
            channel->assign(this->frames + 2 * kMargin, 0.0f);
            for (int i = 0; i < kMargin; ++i) {
                std::memcpy(&(*channel)[i], &kMarkBits, 4);
                std::memcpy(&(*channel)[kMargin + this->frames + i], &kMarkBits, 4);
            }
        }
        pointers[0] = left.data() + kMargin;
        pointers[1] = right.data() + kMargin;
    }
    float** outputs() { return pointers; }

    // Empty when every frame is finite and the margins are untouched.
    std::string fault() const {
        for (const auto* channel : {&left, &right}) {
            for (int i = 0; i < kMargin; ++i) {
                uint32_t before, after;
                std::memcpy(&before, &(*channel)[i], 4);
                std::memcpy(&after, &(*channel)[kMargin + frames + i], 4);
                if (before != kMarkBits || after != kMarkBits) return "written outside the output buffers";
            }
            for (int i = 0; i < frames; ++i)
                if (!std::isfinite((*channel)[kMargin + i])) return "non-finite sample at frame " + std::to_string(i);
        }
        return {};
    }

private:
    int frames;
    std::vector<float> left, right;
    float* pointers[2];
};

// Renders one block into marked buffers and checks them.
void renderChecked(Instance& plugin, int frames, bool replacing = true) {
    MarkedOutput out(frames);
    if (replacing) plugin.effect->processReplacing(plugin.effect, nullptr, out.outputs(), frames);
    else plugin.effect->process(plugin.effect, nullptr, out.outputs(), frames);
    EXPECT_EQ(out.fault(), "") << frames << " frames";
}

// A chord, then a few blocks of both kinds: the instance still plays, finite and in bounds.
void stillPlays(Instance& plugin) {
    EventList chord;
    for (int note : {36, 60, 64, 67, 96}) chord.midi(0, 0x90, note, 100);
    plugin.sendEvents(chord);
    for (int block = 0; block < 8; ++block) renderChecked(plugin, 512, block % 2 == 0);
}

// The text a getter left in a marked buffer. Fails unless the terminator lies within capacity
// and every byte after it still holds the marker.
std::string markedText(const std::vector<unsigned char>& buffer, size_t capacity) {
    const auto end = std::find(buffer.begin(), buffer.end(), 0);
    const size_t length = static_cast<size_t>(end - buffer.begin());
    EXPECT_LT(length, capacity) << "no terminator within " << capacity << " bytes";
    for (size_t i = length + 1; i < buffer.size(); ++i)
        if (buffer[i] != kMarker) {
            ADD_FAILURE() << "byte " << i << " written after the terminator at " << length;
            break;
        }
    return std::string(buffer.begin(), end);
}

// The first byte from which a marked record is untouched; 0 when nothing was written.
size_t writtenExtent(const std::vector<unsigned char>& buffer) {
    size_t extent = 0;
    for (size_t i = 0; i < buffer.size(); ++i)
        if (buffer[i] != kMarker) extent = i + 1;
    return extent;
}

class HostileHost : public PluginTest {
protected:
    // The folder is made here, in the test's own process: one made inside an isolated case's
    // forked child would outlive it, as the child ends without tearing down.
    void SetUp() override {
        PluginTest::SetUp();
        prepare();
    }
    Instance& ready() {
        Instance& plugin = create();
        plugin.setSampleRate(44100.0f);
        plugin.dispatch(effMainsChanged, 0, 1);
        return plugin;
    }
    // Runs each named case in isolation; every failure names its case and how it ended.
    void runCases(const std::vector<std::pair<std::string, std::function<void()>>>& cases, unsigned timeout = 60) {
        for (const auto& [name, body] : cases) EXPECT_EQ(runIsolated(body, timeout), "") << name;
    }
};

// The vendor opcode by which the command-line host has the editor drawn into a PNG file.
const VstInt32 kRenderEditorPng = fourCharCode('B', 'K', 'p', 'g');

const VstInt32 kOddIndices[] = {-1, 0, 1, 28, 29, 255, 256, 1 << 20, INT_MIN, INT_MAX};
const VstIntPtr kOddValues[] = {
    0, 1, -1, 29, 256, 1 << 20, std::numeric_limits<VstIntPtr>::min(), std::numeric_limits<VstIntPtr>::max()};
const float kOddOpts[] = {0.0f,
                          1.0f,
                          -1.0f,
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          1e30f,
                          1e-40f};

// The most each getter may write into the host's buffer.
size_t answerSize(VstInt32 opcode) {
    if (const size_t text = textAnswerCapacity(opcode)) return text;
    switch (opcode) {
        case effEditGetRect:
        case effGetChunk: return sizeof(void*);
        case effGetInputProperties:
        case effGetOutputProperties: return sizeof(VstPinProperties);
        case effGetMidiProgramName:
        case effGetCurrentMidiProgram: return sizeof(MidiProgramName);
        case effGetMidiProgramCategory: return sizeof(MidiProgramCategory);
        case effGetMidiKeyName: return sizeof(MidiKeyName);
        default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The dispatcher sweep

TEST_F(HostileHost, EveryOpcodeTakesOddIndicesValuesAndPointers) {
    std::vector<VstInt32> opcodes;
    for (VstInt32 opcode = 0; opcode <= 100; ++opcode)
        if (opcode != effClose) opcodes.push_back(opcode);
    for (VstInt32 opcode : {-1, 1000, INT_MIN, INT_MAX}) opcodes.push_back(opcode);
    std::vector<VstInt32> indices(std::begin(kOddIndices), std::end(kOddIndices));
    indices.push_back(kRenderEditorPng);
    indices.push_back(kVendorQuietTrace);

    std::vector<std::pair<std::string, std::function<void()>>> cases;
    for (VstInt32 opcode : opcodes) {
        cases.emplace_back("opcode " + std::to_string(opcode), [this, opcode, &indices] {
            Instance& plugin = ready();
            int call = 0;
            for (VstInt32 index : indices)
                for (VstIntPtr value : kOddValues) plugin.dispatch(opcode, index, value, nullptr, kOddOpts[call++ % 8]);
            // Records the plug-in reads (events, a parent window) are the host's to get right.
            if (opcode != effProcessEvents && opcode != effEditOpen) {
                for (VstInt32 index : indices) {
                    std::vector<unsigned char> buffer(4096, kMarker);
                    plugin.dispatch(opcode, index, 0, buffer.data());
                    EXPECT_LE(writtenExtent(buffer), answerSize(opcode)) << "opcode " << opcode << ", index " << index;
                }
            }
            plugin.dispatch(effEditClose);
            plugin.setSampleRate(44100.0f);
            stillPlays(plugin);
            plugin.close();
        });
    }
    runCases(cases);
}

TEST_F(HostileHost, CloseEndsTheInstanceWhateverItsArguments) {
    std::vector<std::pair<std::string, std::function<void()>>> cases;
    for (VstInt32 index : {0, -1, INT_MIN})
        cases.emplace_back("close with index " + std::to_string(index), [this, index] {
            Instance& plugin = ready();
            plugin.dispatch(effEditOpen);
            stillPlays(plugin);
            plugin.dispatch(effClose, index, -1, nullptr, std::numeric_limits<float>::quiet_NaN());
            plugin.effect = nullptr;
        });
    runCases(cases);
}

// ---------------------------------------------------------------------------------------------
// Text answers: the text, one terminator, and nothing else

TEST_F(HostileHost, TextGettersWriteTheirTextAndOneTerminatorOnly) {
    Instance& plugin = ready();
    plugin.setProgram(3);
    struct Getter {
        VstInt32 opcode, index;
        std::string expected;
    };
    std::vector<Getter> getters = {{effGetProgramName, 0, "Noisic Tune"},
                                   {effGetEffectName, 0, "Brisklet"},
                                   {effGetVendorString, 0, "Tolvix"},
                                   {effGetProductString, 0, "Brisklet"}};
    for (int i = 0; i < 29; ++i) {
        getters.push_back({effGetParamName, i, kParams[i].name});
        getters.push_back({effGetParamLabel, i, ""});
        char display[32];
        std::snprintf(display, sizeof display, "%f", static_cast<double>(plugin.getParameter(i)));
        getters.push_back({effGetParamDisplay, i, display});
    }
    for (VstInt32 index : {-1, 29, INT_MIN, INT_MAX})
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            getters.push_back({opcode, index, ""});
    for (const auto& [i, name] :
         {std::pair{0, "Default"}, {3, "Noisic Tune"}, {10, "Wet Noise"}, {11, "None"}, {255, "None"}})
        getters.push_back({effGetProgramNameIndexed, i, name});

    for (const Getter& g : getters) {
        std::vector<unsigned char> buffer(256, kMarker);
        plugin.dispatch(g.opcode, g.index, 0, buffer.data());
        EXPECT_EQ(markedText(buffer, answerSize(g.opcode)), g.expected)
            << "opcode " << g.opcode << ", index " << g.index;
    }
    // A buffer of exactly the answer's size, against an inaccessible page.
    runCases({{"buffers of exactly the answer's size", [&] {
                   for (const Getter& g : getters) {
                       GuardedBytes buffer(answerSize(g.opcode));
                       plugin.dispatch(g.opcode, g.index, 0, buffer.data());
                   }
               }}});
}

TEST_F(HostileHost, RecordTextsLeaveTheRestOfTheRecordAlone) {
    Instance& plugin = ready();
    // Each record is filled with the marker but for its index field; the text field is checked as
    // a marked buffer of its own, and the bytes outside every written field must stay marked.
    {
        std::vector<unsigned char> record(sizeof(VstPinProperties) + 64, kMarker);
        ASSERT_EQ(plugin.dispatch(effGetOutputProperties, 1, 0, record.data()), 1);
        auto* pin = reinterpret_cast<VstPinProperties*>(record.data());
        EXPECT_EQ(pin->flags, kVstPinIsActive | kVstPinIsStereo);
        EXPECT_EQ(markedText({record.begin(), record.begin() + 64}, 64), "Brisklet2");
        const size_t flagsEnd = offsetof(VstPinProperties, flags) + sizeof pin->flags;
        EXPECT_EQ(writtenExtent({record.begin() + flagsEnd, record.end()}), 0u) << "fields after flags";
    }
    {
        std::vector<unsigned char> record(sizeof(MidiProgramName) + 64, kMarker);
        auto* name = reinterpret_cast<MidiProgramName*>(record.data());
        name->thisProgramIndex = 5;
        ASSERT_EQ(plugin.dispatch(effGetMidiProgramName, 0, 0, record.data()), 1);
        const size_t text = offsetof(MidiProgramName, name);
        EXPECT_EQ(markedText({record.begin() + text, record.begin() + text + 64}, 64), "Basic");
        EXPECT_EQ(writtenExtent({record.begin() + sizeof(MidiProgramName), record.end()}), 0u);
    }
    {
        std::vector<unsigned char> record(sizeof(MidiProgramCategory) + 64, kMarker);
        reinterpret_cast<MidiProgramCategory*>(record.data())->thisCategoryIndex = 0;
        ASSERT_EQ(plugin.dispatch(effGetMidiProgramCategory, 0, 0, record.data()), 1);
        const size_t text = offsetof(MidiProgramCategory, name);
        EXPECT_EQ(markedText({record.begin() + text, record.begin() + text + 64}, 64), "None");
        EXPECT_EQ(writtenExtent({record.begin() + sizeof(MidiProgramCategory), record.end()}), 0u);
    }
    {
        std::vector<unsigned char> record(sizeof(MidiKeyName) + 64, kMarker);
        reinterpret_cast<MidiKeyName*>(record.data())->thisKeyNumber = 60;
        EXPECT_EQ(plugin.dispatch(effGetMidiKeyName, 0, 0, record.data()), 0);
        const size_t text = offsetof(MidiKeyName, keyName);
        EXPECT_EQ(markedText({record.begin() + text, record.begin() + text + 64}, 64), "");
        EXPECT_EQ(writtenExtent({record.begin() + sizeof(MidiKeyName), record.end()}), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// Host strings are read up to their nominal length

TEST_F(HostileHost, UnterminatedHostStringsAreReadUpToTheirLength) {
    prepare();
    runCases(
        {{"program name of 24 characters without a terminator",
          [this] {
              Instance& plugin = ready();
              GuardedBytes name(kProgramNameCapacity);
              std::memset(name.data(), 'n', kProgramNameCapacity);
              plugin.dispatch(effSetProgramName, 0, 0, name.data());
              EXPECT_EQ(plugin.programName(), std::string(kProgramNameCapacity - 1, 'n'));
          }},
         {"canDo text without a terminator",
          [this] {
              Instance& plugin = ready();
              // An answer decides at one byte past itself, so a text that differs there ends it.
              for (const char* text : {"xyz", "receiveVstEventsX", "receiveVstMidiEventX", "midiProgramNamesAndMore"}) {
                  const size_t length = std::strlen(text);
                  GuardedBytes bytes(length);
                  std::memcpy(bytes.data(), text, length);
                  EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, bytes.data()), -1) << text;
              }
          }},
         {"editor picture path without a terminator",
          [this] {
              Instance& plugin = ready();
              GuardedBytes path(4096);
              std::memset(path.data(), 'p', 4096);
              EXPECT_EQ(plugin.dispatch(effVendorSpecific, kRenderEditorPng, 0, path.data()), 0);
          }},
         {"untraced batch's text without a terminator", [this] {
              Instance& plugin = ready();
              GuardedBytes text(kVendorQuietTextCapacity);
              std::memset(text.data(), 'q', kVendorQuietTextCapacity);
              EXPECT_EQ(plugin.dispatch(effVendorSpecific, kVendorQuietTrace, 1), 1);
              EXPECT_EQ(plugin.dispatch(effVendorSpecific, kVendorQuietTrace, 0, text.data()), 1);
          }}});
}

// ---------------------------------------------------------------------------------------------
// Impossible queries are answered "no"

TEST_F(HostileHost, IndexedQueriesAnswerNoOutsideTheInstrumentsRange) {
    Instance& plugin = ready();
    const struct {
        VstInt32 opcode;
        VstInt32 count;    // valid indices are 0 .. count - 1
        VstIntPtr no = 0;  // the answer outside them
    } queries[] = {{effGetParamLabel, 29},
                   {effGetParamDisplay, 29},
                   {effGetParamName, 29},
                   {effCanBeAutomated, 29},
                   {effString2Parameter, 29},
                   {effGetProgramNameIndexed, 256},
                   {effCopyProgram, 256},
                   {effGetInputProperties, 0},
                   {effGetOutputProperties, 2},
                   {effGetMidiProgramName, 16},
                   {effGetCurrentMidiProgram, 16, -1},
                   {effGetMidiProgramCategory, 16},
                   {effHasMidiProgramsChanged, 16},
                   {effGetMidiKeyName, 16}};
    for (const auto& q : queries) {
        for (VstInt32 index : {-1, q.count, INT_MIN, INT_MAX}) {
            // Outside the range a text getter gives the empty text; everything else writes nothing.
            const bool textGetter = answerSize(q.opcode) == kParamTextCapacity;
            std::vector<unsigned char> record(512, kMarker);
            if (!textGetter) std::memset(record.data(), 0, 4);  // a record's own index field: 0
            EXPECT_EQ(plugin.dispatch(q.opcode, index, 0, record.data()), q.no)
                << "opcode " << q.opcode << ", index " << index;
            if (textGetter) {
                EXPECT_EQ(record[0], 0) << "opcode " << q.opcode << ", index " << index;
            }
            const size_t untouchedFrom = textGetter ? 1 : 4;
            EXPECT_EQ(writtenExtent({record.begin() + untouchedFrom, record.end()}), 0u)
                << "opcode " << q.opcode << ", index " << index;
        }
    }
    // The last valid index of each is answered.
    VstPinProperties pin{};
    EXPECT_EQ(plugin.dispatch(effGetOutputProperties, 1, 0, &pin), 1);
    EXPECT_EQ(plugin.dispatch(effCanBeAutomated, 28), 1);
    MidiProgramName name{};
    EXPECT_EQ(plugin.dispatch(effGetMidiProgramName, 15, 0, &name), 1);
    EXPECT_EQ(plugin.dispatch(effGetCurrentMidiProgram, 15, 0, &name), 15);
    MidiProgramCategory category{};
    EXPECT_EQ(plugin.dispatch(effGetMidiProgramCategory, 15, 0, &category), 1);
}

// ---------------------------------------------------------------------------------------------
// The host's floating-point mode

// Renders blocks of a chord on "Noisic Tune", each processing call made with the host's MXCSR set
// to hostMode; fails unless every call hands back exactly hostMode. Returns the left channel.
std::vector<float> renderInMode(Instance& plugin, uint32_t hostMode) {
    plugin.setProgram(3);
    EventList chord;
    for (int note : {48, 60, 63, 67}) chord.midi(0, 0x90, note, 110);
    plugin.sendEvents(chord);
    std::vector<float> rendered;
    for (int block = 0; block < 40; ++block) {
        std::vector<float> left(300, 0.0f), right(300, 0.0f);
        float* outputs[2] = {left.data(), right.data()};
        const bool replacing = block % 2 == 0;
        _mm_setcsr(hostMode);
        if (replacing) plugin.effect->processReplacing(plugin.effect, nullptr, outputs, 300);
        else plugin.effect->process(plugin.effect, nullptr, outputs, 300);
        const uint32_t seen = _mm_getcsr();
        _mm_setcsr(0x1F80);
        EXPECT_EQ(seen, hostMode) << std::hex << "after " << (replacing ? "processReplacing" : "process");
        rendered.insert(rendered.end(), left.begin(), left.end());
    }
    return rendered;
}

TEST_F(HostileHost, ProcessingHandsBackTheHostsFloatingPointModeAndIgnoresIt) {
    host.time.tempo = 127.3;  // the plug-in's arithmetic on it is inexact
    host.time.ppqPos = 1.1;
    const std::vector<float> reference = renderInMode(ready(), 0x1F80);
    const struct {
        const char* name;
        uint32_t mode;
    } hosts[] = {
        {"flush-to-zero and denormals-are-zero off", 0x1F80},
        {"flush-to-zero and denormals-are-zero on", 0x9FC0},
        {"denormals-are-zero alone", 0x1FC0},
        {"flush-to-zero alone, with every sticky flag set", 0x9FBF},
        {"rounding toward zero", 0x7F80},
        {"rounding down, precision exceptions unmasked", 0x2F80 & ~0x1000u},
        {"every exception unmasked", 0x0000},
    };
    for (const auto& h : hosts) {
        const auto sameSound = [&] { EXPECT_TRUE(renderInMode(ready(), h.mode) == reference) << "sound differs"; };
        EXPECT_EQ(runIsolated(sameSound), "") << h.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Events and audio at their edges

// An event list as a hostile host lays it out: any count, any pointers, any records.
struct RawEvents {
    std::vector<VstMidiEvent> records;
    std::vector<unsigned char> storage;

    VstEvents* list(VstInt32 numEvents, size_t pointers, bool withNulls = false) {
        storage.assign(offsetof(VstEvents, events) + sizeof(VstEvent*) * (pointers + 2), 0);
        auto* events = reinterpret_cast<VstEvents*>(storage.data());
        events->numEvents = numEvents;
        for (size_t i = 0; i < pointers && !records.empty(); ++i)
            events->events[i] =
                withNulls && i % 3 == 1 ? nullptr : reinterpret_cast<VstEvent*>(&records[i % records.size()]);
        return events;
    }
    void add(VstInt32 type, VstInt32 deltaFrames, unsigned char status, unsigned char d1, unsigned char d2,
             VstInt32 byteSize = sizeof(VstMidiEvent)) {
        VstMidiEvent event{};
        event.type = type;
        event.byteSize = byteSize;
        event.deltaFrames = deltaFrames;
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(d1);
        event.midiData[2] = static_cast<char>(d2);
        event.midiData[3] = static_cast<char>(0xFF);
        records.push_back(event);
    }
};

TEST_F(HostileHost, OddEventsAndAudioCallsLeaveNothingWrong) {
    using Case = std::pair<std::string, std::function<void(Instance&)>>;
    const Case cases[] = {
        {"a null event list", [](Instance& p) { p.dispatch(effProcessEvents, 0, 0, nullptr); }},
        {"negative and huge counts over a short list",
         [](Instance& p) {
             RawEvents raw;
             raw.add(kVstMidiType, 0, 0x90, 60, 100);
             for (VstInt32 count : {-1, INT_MIN, 0}) p.dispatch(effProcessEvents, 0, 0, raw.list(count, 1));
         }},
        {"ten thousand notes in one list",
         [](Instance& p) {
             RawEvents raw;
             for (int i = 0; i < 10000; ++i) raw.add(kVstMidiType, i % 512, i % 2 ? 0x80 : 0x90, i % 128, 1 + i % 127);
             p.dispatch(effProcessEvents, 0, 0, raw.list(10000, 10000));
         }},
        {"null pointers among the events",
         [](Instance& p) {
             RawEvents raw;
             for (int note = 40; note < 80; ++note) raw.add(kVstMidiType, 0, 0x90, note, 90);
             p.dispatch(effProcessEvents, 0, 0, raw.list(40, 40, true));
         }},
        {"unknown event types, sysex and odd byte sizes",
         [](Instance& p) {
             RawEvents raw;
             for (VstInt32 type : {0, 2, 5, static_cast<int>(kVstSysExType), 99, -1, INT_MAX})
                 raw.add(type, 0, 0xB0, 7, 0, 0);
             raw.add(kVstMidiType, 0, 0x90, 60, 100, 0);
             raw.add(kVstMidiType, 0, 0x90, 64, 100, INT_MIN);
             p.dispatch(effProcessEvents, 0, 0,
                        raw.list(static_cast<VstInt32>(raw.records.size()), raw.records.size()));
         }},
        {"frames before, far beyond and out of order",
         [](Instance& p) {
             RawEvents raw;
             for (VstInt32 delta : {-1, INT_MIN, 5000, INT_MAX, 300, 2, 511, 0, 512})
                 raw.add(kVstMidiType, delta, 0x90, static_cast<unsigned char>(40 + (delta & 31)), 100);
             p.dispatch(effProcessEvents, 0, 0,
                        raw.list(static_cast<VstInt32>(raw.records.size()), raw.records.size()));
         }},
        {"every status byte with data bytes that have their top bit set",
         [](Instance& p) {
             RawEvents raw;
             for (int status = 0; status < 256; ++status)
                 for (int data : {0, 127, 128, 255}) raw.add(kVstMidiType, 0, status, data, 255 - data);
             for (size_t first = 0; first < raw.records.size(); first += 500) {
                 RawEvents part;
                 part.records.assign(raw.records.begin() + first,
                                     raw.records.begin() + std::min(first + 500, raw.records.size()));
                 p.dispatch(effProcessEvents, 0, 0,
                            part.list(static_cast<VstInt32>(part.records.size()), part.records.size()));
                 renderChecked(p, 512);
             }
         }},
        {"all 128 keys at once, bent to both ends, then all notes off",
         [](Instance& p) {
             EventList list;
             for (int note = 0; note < 128; ++note) list.midi(0, 0x90, note, 127);
             list.bend(10, 0);
             list.bend(300, 16383);
             list.controller(400, 1, 127);
             list.controller(500, 123, 0);
             p.sendEvents(list);
         }},
        {"every controller at both ends while notes play",
         [](Instance& p) {
             for (int value : {0, 127}) {
                 EventList list;
                 for (int note : {30, 60, 90}) list.midi(0, 0x90, note, 100);
                 for (int number = 0; number < 128; ++number) list.controller(number % 500, number, value);
                 p.sendEvents(list);
                 renderChecked(p, 1024);
             }
         }},
        {"empty, negative and odd block sizes",
         [](Instance& p) {
             EventList chord;
             for (int note : {48, 72}) chord.midi(0, 0x90, note, 100);
             p.sendEvents(chord);
             for (int frames : {0, -1, INT_MIN, 1, 2, 3, 5, 87, 88, 89, 255, 256, 257, 1023, 4097, 44100})
                 for (bool replacing : {true, false}) renderChecked(p, frames, replacing);
         }},
        {"null output pointers",
         [](Instance& p) {
             std::vector<float> one(512, 0.0f);
             float* halfNull[2][2] = {{nullptr, one.data()}, {one.data(), nullptr}};
             for (bool replacing : {true, false}) {
                 auto call = replacing ? p.effect->processReplacing : p.effect->process;
                 call(p.effect, nullptr, nullptr, 512);
                 for (auto& outputs : halfNull) call(p.effect, nullptr, outputs, 512);
             }
             EXPECT_TRUE(allFinite(one));
         }},
        {"sample rates that make no sense, between blocks of sound",
         [](Instance& p) {
             EventList chord;
             chord.midi(0, 0x90, 60, 100);
             p.sendEvents(chord);
             for (float rate : {8000.0f, 768000.0f, 11025.5f, 0.0f, -1.0f, 1e-30f, 1e30f, 7999.9f, 768000.1f,
                                std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
                 p.setSampleRate(rate);
                 renderChecked(p, 700);
             }
         }},
        {"parameter values that are not in 0..1",
         [](Instance& p) {
             for (float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 1e-40f, -0.0f, 1.0000001f}) {
                 for (int i = 0; i < 29; ++i) p.setParameter(i, value);
                 stillPlays(p);
             }
         }},
        {"every parameter at 0, then at 1, through a long held chord",
         [](Instance& p) {
             for (float value : {0.0f, 1.0f}) {
                 for (int i = 0; i < 29; ++i) p.setParameter(i, value);
                 EventList chord;
                 for (int note : {0, 21, 60, 108, 127}) chord.midi(0, 0x90, note, 127);
                 p.sendEvents(chord);
                 for (int block = 0; block < 200; ++block) renderChecked(p, 512);
             }
         }},
        {"every program in turn while notes play",
         [](Instance& p) {
             for (int program = 0; program < 256; ++program) {
                 p.setProgram(program);
                 EventList chord;
                 for (int note : {36, 60, 84}) chord.midi(0, 0x90, note, 100);
                 p.sendEvents(chord);
                 renderChecked(p, 256);
             }
         }},
        {"suspend, resume and a new rate while notes sound",
         [](Instance& p) {
             EventList chord;
             for (int note : {50, 62}) chord.midi(0, 0x90, note, 100);
             p.sendEvents(chord);
             renderChecked(p, 512);
             p.dispatch(effMainsChanged, 0, 0);
             p.setSampleRate(96000.0f);
             p.dispatch(effSetBlockSize, 0, INT_MIN);
             p.dispatch(effMainsChanged, 0, 1);
             renderChecked(p, 512);
             p.dispatch(effMainsChanged, 0, 0);
             p.setSampleRate(8000.0f);
             p.dispatch(effMainsChanged, 0, 1);
         }},
    };
    for (const auto& [name, abuse] : cases) {
        prepare();  // here, where the folder is removed again: a forked case ends without tidying up
        EXPECT_EQ(runIsolated([&] {
                      Instance& plugin = ready();
                      abuse(plugin);
                      plugin.setSampleRate(44100.0f);
                      stillPlays(plugin);
                      plugin.close();
                  }),
                  "")
            << name;
    }
}

TEST_F(HostileHost, OddTimeAnswersLeaveNothingWrong) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double tempo, ppqPos;
    } answers[] = {{nan, nan}, {inf, -inf},  {-120, -1e300}, {0, 0},         {1e-300, 1e300}, {1e300, 3},
                   {1e40, 1e39}, {100000, 5}, {1875, 2},     {1875.0001, 2}, {1, 1e9},        {1874.9, 1e38}};
    for (const auto& a : answers) {
        const auto body = [&] {
            Instance& plugin = ready();
            plugin.setParameter(18, 1.0f);  // Lfo1Sync on: the LFO follows the tempo
            plugin.setParameter(24, 1.0f);  // Lfo1Vca1Mod: and it is heard
            plugin.setParameter(26, 0.9f);  // DelayLevel: tempo-synced echoes
            host.time.tempo = a.tempo;
            host.time.ppqPos = a.ppqPos;
            stillPlays(plugin);
            host.answerTime = false;
            stillPlays(plugin);
        };
        prepare();  // here, where the folder is removed again: a forked case ends without tidying up
        EXPECT_EQ(runIsolated(body), "") << "tempo " << a.tempo << ", position " << a.ppqPos;
    }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle: many instances, one after another and side by side

// What one instance plays: a program, its form of noise, notes and controllers over 120 blocks
// of 256 frames; each block's left and then right channel is appended to the rendering.
struct Script {
    int program;
    bool oscillatorNoise;  // Osc1Form at Rnd; otherwise the program's own forms
    int firstNote;

    void setUp(Instance& plugin) const {
        plugin.setSampleRate(44100.0f);
        plugin.dispatch(effMainsChanged, 0, 1);
        plugin.setProgram(program);
        if (oscillatorNoise) plugin.setParameter(4, 0.0f);
    }
    // Events of the block; the instance renders it into out.
    void playBlock(Instance& plugin, int block, std::vector<float>& out) const {
        EventList list;
        if (block % 30 == 0)
            for (int k = 0; k < 3; ++k) list.midi(k * 40, 0x90, firstNote + 4 * k + block / 30, 100);
        if (block % 30 == 20)
            for (int k = 0; k < 3; ++k) list.midi(0, 0x80, firstNote + 4 * k + block / 30, 0);
        if (block % 10 == 5) list.controller(17, 23, (block * 13 + firstNote) % 128);  // Vcf1Cutoff, told to the host
        plugin.sendEvents(list);
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        plugin.effect->processReplacing(plugin.effect, nullptr, outputs, 256);
        out.insert(out.end(), left.begin(), left.end());
        out.insert(out.end(), right.begin(), right.end());
    }
    static constexpr int kBlocks = 120;
};

const Script kScripts[8] = {{3, false, 48}, {3, false, 48}, {10, false, 40}, {0, true, 60},
                            {3, true, 55},  {9, false, 36}, {1, true, 70},   {8, false, 52}};

std::vector<float> playAlone(Instance& plugin, const Script& script) {
    script.setUp(plugin);
    std::vector<float> out;
    for (int block = 0; block < Script::kBlocks; ++block) script.playBlock(plugin, block, out);
    return out;
}

TEST_F(HostileHost, TwoHundredInstancesInARow) {
    const auto body = [this] {
        for (int i = 0; i < 200; ++i) {
            AEffect* effect = createRaw();
            ASSERT_NE(effect, nullptr) << "instance " << i;
            Instance plugin{effect};
            plugin.setSampleRate(i % 2 ? 48000.0f : 44100.0f);
            EventList note;
            note.midi(0, 0x90, 30 + i % 60, 100);
            plugin.sendEvents(note);
            renderChecked(plugin, 300, i % 3 != 0);
            plugin.close();
        }
    };
    prepare();
    load();
    EXPECT_EQ(runIsolated(body, 120), "");
}

TEST_F(HostileHost, InstancesSideBySideRenderWhatEachRendersAlone) {
    const auto body = [this] {
        std::vector<std::vector<float>> alone;
        for (int i : {0, 3}) alone.push_back(playAlone(create(), kScripts[i]));
        Instance& first = create();
        Instance& second = create();
        kScripts[0].setUp(first);
        kScripts[3].setUp(second);
        std::vector<float> outFirst, outSecond;
        for (int block = 0; block < Script::kBlocks; ++block) {
            kScripts[0].playBlock(first, block, outFirst);
            kScripts[3].playBlock(second, block, outSecond);
            if (block % 40 == 7) create().close();  // a construction nearby, as a host opening a track
        }
        EXPECT_TRUE(outFirst == alone[0]) << "\"Noisic Tune\" beside another instance";
        EXPECT_TRUE(outSecond == alone[1]) << "oscillator noise beside another instance";
    };
    prepare();
    load();
    EXPECT_EQ(runIsolated(body), "");
}

TEST_F(HostileHost, InstancesCloseInAnyOrderAndState) {
    const auto body = [this] {
        std::vector<Instance> open;
        for (int i = 0; i < 24; ++i) {
            AEffect* effect = createRaw();
            ASSERT_NE(effect, nullptr);
            open.push_back(Instance{effect});
        }
        for (size_t i = 0; i < open.size(); ++i) {
            if (i % 4 == 1) kScripts[i % 8].setUp(open[i]);
            if (i % 4 == 2) stillPlays(open[i]);  // notes still sounding when it closes
            if (i % 4 == 3) open[i].dispatch(effEditOpen);
        }
        for (size_t step = 0; step < open.size(); ++step) open[(step * 7) % open.size()].close();
    };
    prepare();
    load();
    EXPECT_EQ(runIsolated(body), "");
}

// A host with nothing to record: it answers the version and the time from one unchanging record,
// so that instances on many threads can share it.
const VstTimeInfo kSteadyTime = [] {
    VstTimeInfo time{};
    time.tempo = 120.0;
    time.sampleRate = 44100.0;
    time.flags = kVstTempoValid | kVstPpqPosValid;
    return time;
}();

VstIntPtr VSTCALL steadyHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterGetTime) return reinterpret_cast<VstIntPtr>(&kSteadyTime);
    return 0;
}

class Threads : public HostileHost {};

// Hosts run instances on several audio threads at once. Built with ThreadSanitizer this must stay
// quiet too. It runs in place: its threads are its point.
TEST_F(Threads, EightInstancesOnEightThreadsRenderWhatEachRendersAlone) {
    prepare();
    load();
    std::vector<Instance> plugins;
    std::vector<std::vector<float>> alone;
    for (const Script& script : kScripts) {
        Instance solo{createRaw(steadyHost)};
        ASSERT_NE(solo.effect, nullptr);
        alone.push_back(playAlone(solo, script));
        solo.close();
    }
    for (const Script& script : kScripts) {
        plugins.push_back(Instance{createRaw(steadyHost)});
        ASSERT_NE(plugins.back().effect, nullptr);
        script.setUp(plugins.back());
    }
    std::vector<std::vector<float>> together(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int block = 0; block < Script::kBlocks; ++block) kScripts[i].playBlock(plugins[i], block, together[i]);
        });
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(allFinite(together[i])) << "instance " << i;
        EXPECT_TRUE(together[i] == alone[i]) << "instance " << i << " on program " << kScripts[i].program;
        plugins[i].close();
    }
}

// Traced calls from several threads at once, among them batches that leave calls untraced: every
// call is in the log as a whole line, counted as dropped, or counted in its batch's line.
TEST_F(Threads, TracedCallsFromManyThreadsAreWrittenWholeOrCounted) {
    prepare();
    load();
    std::vector<Instance> plugins;
    for (int i = 0; i < 4; ++i) plugins.push_back(Instance{createRaw(steadyHost)});
    constexpr int kCalls = 20000;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            Instance& plugin = plugins[i];
            // The fourth thread leaves every other call untraced, each in a batch of its own (a
            // batch's line dropped from a full queue then counts for just its one call).
            for (int call = 0; call < kCalls; ++call) {
                const bool quiet = i == 3 && call % 2 == 1;
                if (quiet) plugin.dispatch(effVendorSpecific, kVendorQuietTrace, 1);
                plugin.getParameter(100 + i);
                if (quiet) plugin.dispatch(effVendorSpecific, kVendorQuietTrace, 0);
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (Instance& plugin : plugins) plugin.close();

    long long written = 0, dropped = 0, untraced = 0;
    for (const std::string& line : readLines(file("debug.log"))) {
        long long n = 0;
        int index = 0;
        const char* text = line.size() > 11 ? line.c_str() + 11 : "";
        if (std::sscanf(text, "getParameter %d", &index) == 1 && index >= 100) written += 1;
        else if (std::sscanf(text, "dropped %lld lines", &n) == 1) dropped += n;
        else if (std::sscanf(text, "untraced %lld calls", &n) == 1) untraced += n;
    }
    EXPECT_EQ(written + dropped + untraced, 4LL * kCalls)
        << written << " written, " << dropped << " dropped, " << untraced << " untraced";
}

}  // namespace
