// A sloppy or hostile LV2 host, straight on the DSP library's descriptor: 0-frame runs with events
// due later, floods of events at one frame, event sequences whose sizes lie, absurd time values,
// null features, URIs and state functions, tiny notify buffers. Each case runs in a forked child,
// so a crash or a hang fails that case alone; the host's buffers end at an inaccessible page, so
// a read or write one byte too far crashes. No sample may be non-finite.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lv2/Ports.h"
#include "tests/lv2/Lv2Host.h"
#include "tests/support/IsolatedCase.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

using support::GuardedBytes;
using support::Outcome;
using support::runIsolated;

// Runs body isolated; what is the case's name in a failure.
void expectClean(const std::function<void()>& body, const std::string& what = "") {
    // An empty outcome means the child ended well; otherwise it holds what went wrong. EXPECT
    // rather than ASSERT lets the loops over cases go on after one has failed.
    const Outcome outcome = runIsolated(body);
    EXPECT_TRUE(outcome.empty()) << what << (what.empty() ? "" : ": ") << outcome;
}

// An event sequence laid out byte by byte, so that a case can make any of its sizes lie.
class Sequence {
public:
    // Starts with 16 zeroed bytes for the sequence header, which close() fills in last. The first
    // event's header is therefore at 16, its body atom at 24 and its data at 32.
    Sequence() { bytes.resize(sizeof(LV2_Atom_Sequence)); }
    // Appends an event; returns the offset of its body atom.
    size_t event(int64_t frames, uint32_t type, const void* body, uint32_t size) {
        // Padding goes before an event, not after it, so the last event ends the sequence exactly.
        // One 3-byte MIDI message takes bytes 32 to 34 and leaves 35 bytes in all; a second event
        // would start at 40.
        pad();
        const size_t at = bytes.size();
        LV2_Atom_Event header{};
        header.time.frames = frames;
        header.body = {size, type};
        append(&header, sizeof header);
        append(body, size);
        // An offset and not a pointer, because later appends may move the vector's storage.
        return at + offsetof(LV2_Atom_Event, body);
    }
    // Rounds up to the next multiple of 8, the alignment of LV2 events: 35 becomes 40, and 40
    // stays 40.
    void pad() { bytes.resize((bytes.size() + 7) & ~size_t{7}, 0); }
    void append(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    // The atom header with the size of what is laid out (or a lie), type Sequence.
    void close(uint32_t sequenceType, int64_t sizeLie = -1) {
        // Call this after the last event: the size is taken from what is laid out now, and a later
        // change to bytes needs another close(). An atom's size leaves out its own 8-byte header,
        // so 35 bytes give 27 and a sequence without events gives 8. A sizeLie of 0 or more is
        // written as it is; the -1 default means the true size.
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(bytes.data());
        seq->atom.type = sequenceType;
        seq->atom.size =
            sizeLie >= 0 ? static_cast<uint32_t>(sizeLie) : static_cast<uint32_t>(bytes.size() - sizeof(LV2_Atom));
        seq->body = {0, 0};
    }
    // Meant for the offset that event() returns, where the first word is the body atom's size and
    // the next one its type. The reference holds until bytes grows again.
    uint32_t& word(size_t offset) { return *reinterpret_cast<uint32_t*>(bytes.data() + offset); }
    std::vector<uint8_t> bytes;
};

// The bundle's DSP library and one instance of it, with its ports on guarded buffers.
class Host {
public:
    static constexpr uint32_t kNotifyBytes = 4096;

    // Loads the library into the calling process and leaves it loaded, as the descriptor points
    // into it. bundle() must be set first. The tests call this inside the isolated body, so the
    // loading happens in the child as well.
    static const LV2_Descriptor* descriptor() {
        void* dsp = dlopen(dspPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (dsp == nullptr) return nullptr;
        auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(dsp, "lv2_descriptor"));
        return entry ? entry(0) : nullptr;
    }
    // Set once in the parent by SetUpTestSuite; a forked child inherits the value.
    static std::string& bundle() {
        static std::string path;
        return path;
    }
    static std::string dspPath() { return bundle() + "/Brisklet_dsp.so"; }

    // An instance with the usual features, or with the given list.
    explicit Host(const LV2_Feature* const* features = nullptr, double rate = 48000) : d(descriptor()) {
        // Either early return leaves handle null, which is what ok() reports; a test must check
        // that before it calls run().
        if (d == nullptr) return;
        blockLength = 512;
        // Announces a maximum block of 512 frames, which
        // OddBlocksAndEventTimesStayInsideTheBuffers goes beyond on purpose. The zeroed options[1]
        // ends the list.
        options[0] = {LV2_OPTIONS_INSTANCE,     0,           urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                      urids.map(LV2_ATOM__Int), &blockLength};
        const LV2_Feature* usual[] = {&mapFeature, &optionsFeature, nullptr};
        // A null features argument stands for the usual list here, so a test that wants to pass a
        // null list must call instantiate itself.
        handle = d->instantiate(d, rate, bundle().c_str(), features ? features : usual);
        if (handle == nullptr) return;
        // Port i reads controls[i] directly, so a test changes a parameter by writing the array
        // between runs, with no new connection.
        for (uint32_t i = 0; i < kParamPortCount; ++i) d->connect_port(handle, i, &controls[i]);
        for (float& c : controls) c = std::nanf("");  // no port change: the bank's values stay
        d->activate(handle);
    }
    ~Host() = default;  // the child ends without cleaning up

    bool ok() const { return handle != nullptr; }
    LV2_URID map(const char* uri) { return urids.map(uri); }

    // One run of frames over a sequence copied to a guarded buffer, into guarded outputs; the
    // notify port gets notifyBytes. Returns the output's peak (NaN when a sample is not finite).
    float run(uint32_t frames, const Sequence& events, uint32_t notifyBytes = kNotifyBytes) {
        // The buffers live for this one call, hence the new connections of all four ports below on
        // each run. Copying the sequence puts its last byte near the guard, which the vector's own
        // storage could not do.
        GuardedBytes in(events.bytes.size(), 8);  // atoms 8-byte aligned, as LV2 hosts give them
        std::memcpy(in.data(), events.bytes.data(), events.bytes.size());
        GuardedBytes left(frames * sizeof(float), 4), right(frames * sizeof(float), 4);
        // The port gets at least the 8 bytes of an atom header, since that header is written here
        // in any case. So 0 and 8 both give a size of 0, 15 gives 7 and 4096 gives 4088.
        GuardedBytes notify(notifyBytes < sizeof(LV2_Atom) ? sizeof(LV2_Atom) : notifyBytes, 8);
        auto* out = reinterpret_cast<LV2_Atom*>(notify.data());
        // Before run, an output atom port's size tells the plug-in how much room follows the
        // header; the plug-in then overwrites the atom with what it wrote.
        out->size = notifyBytes < sizeof(LV2_Atom) ? 0 : notifyBytes - sizeof(LV2_Atom);
        out->type = map(LV2_ATOM__Chunk);
        d->connect_port(handle, kEventsPort, in.data());
        d->connect_port(handle, kLeftPort, left.data());
        d->connect_port(handle, kRightPort, right.data());
        d->connect_port(handle, kNotifyPort, notify.data());
        d->run(handle, frames);
        float peak = 0;
        for (uint32_t i = 0; i < frames; ++i) {
            for (const char* channel : {left.data(), right.data()}) {
                const float v = reinterpret_cast<const float*>(channel)[i];
                // Returned at once because fmax ignores a NaN operand and would lose it. An
                // infinity is turned into NaN too, so callers have one value to test for. With 0
                // frames the loop is skipped and the peak is 0.
                if (!std::isfinite(v)) return std::nanf("");
                peak = std::fmax(peak, std::fabs(v));
            }
        }
        return peak;
    }
    float run(uint32_t frames) {
        // Even without events the sequence needs its closed header, of size 8, or the port would
        // hold an atom of type 0.
        Sequence empty;
        empty.close(map(LV2_ATOM__Sequence));
        return run(frames, empty);
    }

    uint32_t sequenceType() { return map(LV2_ATOM__Sequence); }
    uint32_t midiType() { return map(LV2_MIDI__MidiEvent); }
    void midi(Sequence& s, int64_t frame, uint8_t status, uint8_t d1, uint8_t d2) {
        const uint8_t bytes[3] = {status, d1, d2};
        s.event(frame, midiType(), bytes, 3);
    }

    const LV2_Descriptor* d;
    LV2_Handle handle = nullptr;
    // Indexed by port number. After construction they hold NaN, and a test sets just the ones it
    // wants to move.
    float controls[kParamPortCount] = {};
    // Declared before mapFeature, whose initializer points into it. The features and options point
    // at other members of this same object, so a Host must not be copied or moved.
    lv2host::Urids urids;
    LV2_Feature mapFeature{LV2_URID__map, &urids.mapFeature};
    int32_t blockLength = 512;
    LV2_Options_Option options[2] = {};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
};

// A time:Position object with the given properties (key, atom type, value bytes).
struct Property {
    const char* key;
    const char* type;
    std::vector<uint8_t> value;
};
template <typename T>
std::vector<uint8_t> bytesOf(T value) {
    std::vector<uint8_t> b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}

// Builds the object's body without its atom header, which event() adds. The object body takes 8
// bytes and a property header 16, so one Double makes 8 + 16 + 8 = 32 bytes; one Float makes 28,
// padded to 32.
std::vector<uint8_t> positionBody(Host& host, const std::vector<Property>& properties) {
    std::vector<uint8_t> body(sizeof(LV2_Atom_Object_Body), 0);
    reinterpret_cast<LV2_Atom_Object_Body*>(body.data())->otype = host.map(LV2_TIME__Position);
    for (const Property& p : properties) {
        LV2_Atom_Property_Body header{};
        header.key = host.map(p.key);
        // The size is that of the value alone; the padding added below is not counted in it.
        header.value = {static_cast<uint32_t>(p.value.size()), host.map(p.type)};
        const auto* h = reinterpret_cast<const uint8_t*>(&header);
        body.insert(body.end(), h, h + sizeof header);
        body.insert(body.end(), p.value.begin(), p.value.end());
        body.resize((body.size() + 7) & ~size_t{7}, 0);
    }
    return body;
}

class Lv2HostileHost : public ::testing::Test {
protected:
    // One copy of the bundle serves the whole suite, so whatever the plug-in writes beside its
    // library stays out of the build's own bundle.
    static void SetUpTestSuite() {
        scratch = std::make_unique<support::TempFolder>("brisklet-lv2-hostile-");
        fs::copy(BRISKLET_LV2_BUNDLE, scratch->path / "Brisklet.lv2", fs::copy_options::recursive);
        Host::bundle() = (scratch->path / "Brisklet.lv2").string();
        // Taken before the change of folder, so that TearDownTestSuite can go back.
        previous = fs::current_path();
        fs::current_path(scratch->path);  // debug.log lands in the copy's folder
    }
    static void TearDownTestSuite() {
        // Leave the scratch folder before it is removed, or the process would be left in a folder
        // that no longer exists.
        fs::current_path(previous);
        scratch.reset();
    }
    static std::unique_ptr<support::TempFolder> scratch;
    static fs::path previous;
};
std::unique_ptr<support::TempFolder> Lv2HostileHost::scratch;
fs::path Lv2HostileHost::previous;

TEST_F(Lv2HostileHost, ZeroFrameRunRendersNothingAndPlaysItsEventsInTheNextBlock) {
    expectClean([] {
        Host host;
        ASSERT_TRUE(host.ok());
        Sequence s;
        // Frame 5000 lies past the end of a 0-frame block and of the 512-frame block that follows.
        host.midi(s, 5000, 0x90, 60, 110);
        const std::vector<uint8_t> body =
            positionBody(host, {{LV2_TIME__beatsPerMinute, LV2_ATOM__Float, bytesOf(120.0f)},
                                {LV2_TIME__speed, LV2_ATOM__Float, bytesOf(1.0f)}});
        s.event(5000, host.map(LV2_ATOM__Object), body.data(), static_cast<uint32_t>(body.size()));
        s.close(host.sequenceType());
        EXPECT_EQ(host.run(0, s), 0.0f);  // any write to the outputs crashes
        float peak = 0;
        // Eight blocks are 4096 frames, fewer than 5000. The note is heard in them only if it was
        // moved up to a following block, not if it was held back until frame 5000.
        for (int i = 0; i < 8; ++i) peak = std::fmax(peak, host.run(512));
        EXPECT_GT(peak, 0.01f) << "the note of the 0-frame run was lost";
    });
}

TEST_F(Lv2HostileHost, ThousandsOfEventsAtOneFrameLoseNoNoteOff) {
    // The first frame, one in the middle and the last frame of a 512-frame block.
    for (int64_t at : {0, 300, 511}) {
        expectClean(
            [at] {
                Host host;
                ASSERT_TRUE(host.ok());
                host.controls[13] = 0.0f;  // Eg1Release: the shortest
                Sequence on;
                for (uint8_t key = 60; key < 68; ++key) host.midi(on, 0, 0x90, key, 100);
                on.close(host.sequenceType());
                // Shows that the notes do sound; without this the silence at the end would prove
                // nothing.
                EXPECT_GT(host.run(512, on), 0.0f);
                // 1,500 note-offs of keys that do not sound, then the eight that do.
                Sequence off;
                // i % 40 keeps these to keys 0 to 39, clear of the sounding 60 to 67. They come
                // first so that a queue of limited length would fill up before the eight that
                // matter arrive.
                for (int i = 0; i < 1500; ++i) host.midi(off, at, 0x80, static_cast<uint8_t>(i % 40), 0);
                for (uint8_t key = 60; key < 68; ++key) host.midi(off, at, 0x80, key, 0);
                off.close(host.sequenceType());
                host.run(512, off);
                float last = 0;
                // 400 blocks are 204,800 frames, about 4.3 seconds at 48 kHz. Just the last
                // block's peak is judged, so the release has time to fade; a NaN there fails the
                // comparison too.
                for (int i = 0; i < 400; ++i) last = host.run(512);
                EXPECT_LT(last, 1e-4f) << "a note hangs: its note-off was dropped";
            },
            "events at frame " + std::to_string(at));
    }
}

TEST_F(Lv2HostileHost, SequencesWhoseSizesLieAreReadNoFurtherThanTheirEnd) {
    struct Case {
        const char* name;
        std::function<void(Host&, Sequence&)> make;
    };
    // Each entry lays out its own sequence, closing included. Some lie in the sequence's size,
    // some in an event's, an object's or a property's; the short numbers at the end have true
    // sizes that are too small for their types.
    const Case cases[] = {
        {"final event header cut off",
         [](Host& h, Sequence& s) {
             h.midi(s, 0, 0x90, 60, 100);
             s.pad();
             // The first event is padded to 40 bytes and 12 more make 52. The sequence's size
             // counts them all, but an event header needs 16.
             s.bytes.resize(s.bytes.size() + 12, 0);  // frames and half a body header
             s.close(h.sequenceType());
         }},
        {"MIDI body of 0xFFFFFFFF bytes",
         [](Host& h, Sequence& s) {
             const size_t body = s.event(0, h.midiType(), "\x90\x3c\x64", 3);
             // The worst size for 32-bit arithmetic: rounding it up to a multiple of 8 wraps, as
             // 0xFFFFFFFF + 7 is 6 and 6 & ~7 is 0. A bounds check made after such rounding would
             // let it pass.
             s.word(body) = 0xFFFFFFFFu;
             s.close(h.sequenceType());
         }},
        {"MIDI body running past the sequence",
         [](Host& h, Sequence& s) {
             const size_t body = s.event(0, h.midiType(), "\x90\x3c\x64", 3);
             // Claims 64 bytes where 3 are left in the sequence.
             s.word(body) = 64;
             s.close(h.sequenceType());
         }},
        {"sequence size past the buffer's end is not ours to check; a size below its body is",
         [](Host& h, Sequence& s) { s.close(h.sequenceType(), 4); }},
        {"position object of size 0",
         [](Host& h, Sequence& s) {
             // The sequence ends right after the object's atom header, so even reading the
             // object's type would go past it.
             s.event(0, h.map(LV2_ATOM__Object), nullptr, 0);
             s.close(h.sequenceType());
         }},
        {"position object of size 4",
         [](Host& h, Sequence& s) {
             const uint32_t otype = h.map(LV2_TIME__Position);
             // These four bytes fill the object's id, its first field; the otype field would be
             // the next four, past the end.
             s.event(0, h.map(LV2_ATOM__Object), &otype, 4);
             s.close(h.sequenceType());
         }},
        {"position object running past the sequence",
         [](Host& h, Sequence& s) {
             const std::vector<uint8_t> body =
                 positionBody(h, {{LV2_TIME__beatsPerMinute, LV2_ATOM__Float, bytesOf(120.0f)}});
             const size_t at = s.event(0, h.map(LV2_ATOM__Object), body.data(), static_cast<uint32_t>(body.size()));
             // The object really has 32 bytes.
             s.word(at) = 4096;
             s.close(h.sequenceType());
         }},
        {"property cut off by its object's end",
         [](Host& h, Sequence& s) {
             const std::vector<uint8_t> body =
                 positionBody(h, {{LV2_TIME__beatsPerMinute, LV2_ATOM__Double, bytesOf(120.0)}});
             // The object ends inside its one property's value, the sequence right after.
             s.event(0, h.map(LV2_ATOM__Object), body.data(), static_cast<uint32_t>(body.size() - 4));
             s.close(h.sequenceType());
             // Takes four more bytes from the sequence alone, 60 down to 56. The object still
             // claims 28 bytes but 24 are there, which end with the property header, before any of
             // its value. The second close() makes the sequence's size agree with the shorter
             // buffer.
             s.bytes.resize(s.bytes.size() - 4);
             s.close(h.sequenceType());
         }},
        {"property value larger than its object",
         [](Host& h, Sequence& s) {
             std::vector<uint8_t> body = positionBody(h, {{LV2_TIME__beat, LV2_ATOM__Double, bytesOf(2.0)}});
             // Changed in body before event() copies it. The object's and the sequence's sizes
             // stay true, so the property's own size has to be checked against the object's end.
             reinterpret_cast<LV2_Atom_Property_Body*>(body.data() + sizeof(LV2_Atom_Object_Body))->value.size = 1u
                                                                                                                 << 30;
             s.event(0, h.map(LV2_ATOM__Object), body.data(), static_cast<uint32_t>(body.size()));
             s.close(h.sequenceType());
         }},
        {"numbers shorter than their type",
         [](Host& h, Sequence& s) {
             const std::vector<uint8_t> body = positionBody(h, {{LV2_TIME__beat, LV2_ATOM__Double, {1, 2}},
                                                                {LV2_TIME__bar, LV2_ATOM__Long, {}},
                                                                {LV2_TIME__beatsPerMinute, LV2_ATOM__Float, {7}}});
             s.event(0, h.map(LV2_ATOM__Object), body.data(), static_cast<uint32_t>(body.size()));
             s.close(h.sequenceType());
         }},
    };
    for (const Case& c : cases) {
        expectClean(
            [&c] {
                Host host;
                ASSERT_TRUE(host.ok());
                Sequence s;
                c.make(host, s);
                EXPECT_FALSE(std::isnan(host.run(256, s)));
                // A second, ordinary block shows that the instance still renders after the bad
                // sequence.
                EXPECT_FALSE(std::isnan(host.run(256)));
            },
            c.name);
    }
}

TEST_F(Lv2HostileHost, AbsurdTimeValuesAreIgnored) {
    const double inf = INFINITY;
    struct Case {
        const char* name;
        std::vector<Property> properties;
    };
    // Values at or past the edge of what a conversion or a product can hold: 2147483648 is one
    // more than the largest 32-bit signed integer, 1e300 fits no integer type, and 1e308 times
    // 1e308 overflows a double to infinity.
    const std::vector<Case> cases = {
        {"time signature of 2^31",
         {{LV2_TIME__beatsPerBar, LV2_ATOM__Double, bytesOf(2147483648.0)},
          {LV2_TIME__beatUnit, LV2_ATOM__Double, bytesOf(2147483648.0)}}},
        {"time signature of 1e300",
         {{LV2_TIME__beatsPerBar, LV2_ATOM__Double, bytesOf(1e300)},
          {LV2_TIME__beatUnit, LV2_ATOM__Double, bytesOf(-1e300)}}},
        {"Float time signature of 1e38",
         {{LV2_TIME__beatsPerBar, LV2_ATOM__Float, bytesOf(1e38f)},
          {LV2_TIME__beatUnit, LV2_ATOM__Float, bytesOf(1e38f)}}},
        {"tempo and speed not numbers",
         {{LV2_TIME__beatsPerMinute, LV2_ATOM__Double, bytesOf(inf)},
          {LV2_TIME__speed, LV2_ATOM__Double, bytesOf(std::nan(""))}}},
        {"huge positions",
         {{LV2_TIME__bar, LV2_ATOM__Long, bytesOf(INT64_MAX)},
          {LV2_TIME__barBeat, LV2_ATOM__Double, bytesOf(1e308)},
          {LV2_TIME__frame, LV2_ATOM__Long, bytesOf(INT64_MIN)},
          {LV2_TIME__beatsPerMinute, LV2_ATOM__Double, bytesOf(1e308)},
          {LV2_TIME__speed, LV2_ATOM__Double, bytesOf(1e308)}}},
        {"beat of 1e300 at a fast tempo",
         {{LV2_TIME__beat, LV2_ATOM__Double, bytesOf(1e300)},
          {LV2_TIME__beatsPerMinute, LV2_ATOM__Double, bytesOf(999.0)},
          {LV2_TIME__speed, LV2_ATOM__Double, bytesOf(1000.0)}}},
    };
    for (const Case& c : cases) {
        expectClean(
            [&c] {
                Host host;
                ASSERT_TRUE(host.ok());
                // Without tempo-driven settings such as this one and the next, a bad tempo might
                // never reach the sound and the case would show little.
                host.controls[18] = 1.0f;  // Lfo1Sync: the LFO follows the tempo
                host.controls[25] = 0.5f;  // DelayTime, in note values
                Sequence s;
                host.midi(s, 0, 0x90, 60, 100);
                const std::vector<uint8_t> body = positionBody(host, c.properties);
                // At frame 10 the values arrive while the note from frame 0 is already playing.
                s.event(10, host.map(LV2_ATOM__Object), body.data(), static_cast<uint32_t>(body.size()));
                s.close(host.sequenceType());
                EXPECT_FALSE(std::isnan(host.run(512, s)));
                // Twenty more blocks, 10,240 frames, give a bad value kept in the instance time to
                // show up in the output.
                for (int i = 0; i < 20; ++i) EXPECT_FALSE(std::isnan(host.run(512)));
            },
            c.name);
    }
}

TEST_F(Lv2HostileHost, NullFeaturesUrisInterfacesAndStateFunctionsAreSurvived) {
    expectClean([] {
        const LV2_Descriptor* d = Host::descriptor();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->extension_data(nullptr), nullptr);
        EXPECT_EQ(d->extension_data("urn:nothing"), nullptr);
        // No features at all, and lists whose entries lack a URI or data.
        EXPECT_EQ(d->instantiate(d, 48000, Host::bundle().c_str(), nullptr), nullptr);
        // The instance below maps its URIs through this object and not through the host's own
        // urids, so it must outlive the host.
        lv2host::Urids urids;
        LV2_Feature noUri{nullptr, &urids.mapFeature};
        LV2_Feature noData{LV2_URID__map, nullptr};
        LV2_Feature noOptions{LV2_OPTIONS__options, nullptr};
        LV2_Feature map{LV2_URID__map, &urids.mapFeature};
        // Neither entry is a usable map: one has the data but no URI, the other the URI but no
        // data. Instantiation must then answer null, not crash.
        const LV2_Feature* withoutMap[] = {&noUri, &noData, nullptr};
        EXPECT_EQ(d->instantiate(d, 48000, Host::bundle().c_str(), withoutMap), nullptr);
        // The same bad entries, now ahead of a good map. A search that stopped at the first entry
        // with the map's URI would find the null data and fail.
        const LV2_Feature* odd[] = {&noUri, &noData, &noOptions, &map, nullptr};
        Host host(odd);
        ASSERT_TRUE(host.ok());
        EXPECT_FALSE(std::isnan(host.run(64)));
        const auto* state = static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
        ASSERT_NE(state, nullptr);
        // Null retrieve and store functions must give an error status, without being called.
        EXPECT_NE(state->restore(host.handle, nullptr, nullptr, 0, nullptr), LV2_STATE_SUCCESS);
        EXPECT_NE(state->save(host.handle, nullptr, nullptr, 0, nullptr), LV2_STATE_SUCCESS);
        // A retrieve that answers a chunk without data, or null with a size.
        auto nothing = [](LV2_State_Handle, uint32_t, size_t* size, uint32_t* type, uint32_t*) -> const void* {
            *size = 35860;
            *type = 0;
            return nullptr;
        };
        // Unlike a null function, a retrieve that has no data to give is not an error: the restore
        // succeeds, and the instance must still render.
        EXPECT_EQ(state->restore(host.handle, nothing, nullptr, 0, nullptr), LV2_STATE_SUCCESS);
        EXPECT_FALSE(std::isnan(host.run(64)));
    });
}

TEST_F(Lv2HostileHost, NotifyBuffersTooSmallForAReportAreLeftWithinTheirSize) {
    // The sequence header takes 16 bytes and an event header 16 more. So 8 and 15 cannot hold the
    // first, 16 holds just that, 24 ends inside an event header, 40 leaves 8 bytes for a body, and
    // 100 is no multiple of 8.
    for (uint32_t bytes : {0u, 8u, 15u, 16u, 24u, 40u, 100u}) {
        expectClean(
            [bytes] {
                Host host;
                ASSERT_TRUE(host.ok());
                Sequence s;
                host.midi(s, 0, 0xB0, 7, 30);  // Volume moved by MIDI: reported on notify
                // A pitch bend with 90 as its high seven bits: 90 * 128 = 11520, off the centre of
                // 8192.
                host.midi(s, 1, 0xE0, 0, 90);
                s.close(host.sequenceType());
                EXPECT_FALSE(std::isnan(host.run(64, s, bytes)));
                // A second block with no new events, in case a report that did not fit the first
                // time is tried again.
                Sequence empty;
                empty.close(host.sequenceType());
                EXPECT_FALSE(std::isnan(host.run(64, empty, bytes)));
            },
            std::to_string(bytes) + " bytes");
    }
}

TEST_F(Lv2HostileHost, OddBlocksAndEventTimesStayInsideTheBuffers) {
    expectClean([] {
        Host host;
        ASSERT_TRUE(host.ok());
        // One instance takes all the sizes in turn, so what a block leaves behind meets the next.
        // The last two are far over the 512 frames announced to it.
        for (uint32_t frames : {1u, 2u, 3u, 511u, 4097u, 65536u}) {
            Sequence s;
            // Before the block, exactly one past its last frame, and at both ends of the 64-bit
            // range, in no order. Masking with 15 keeps the keys in 40 to 55 even for negative
            // times: -1 gives 55, INT64_MIN gives 40.
            for (int64_t at : {int64_t{-1}, INT64_MIN, int64_t{frames}, INT64_MAX, int64_t{0}, int64_t{5}})
                host.midi(s, at, 0x90, static_cast<uint8_t>(40 + (at & 15)), 100);
            host.midi(s, 2, 0xB0, 1, 127);  // after later ones: out of order
            s.close(host.sequenceType());
            EXPECT_FALSE(std::isnan(host.run(frames, s))) << frames << " frames";
        }
        // Ports holding NaN, infinities and values out of range.
        for (float v : {std::nanf(""), INFINITY, -INFINITY, 1e30f, -5.0f})
            for (float& c : host.controls) c = v;
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(std::isnan(host.run(512)));
    });
}

}  // namespace
