// A sloppy or hostile CLAP host: null and half-filled host records and extensions, calls in the
// wrong state or on records that are not the plug-in's, odd and huge frame counts, malformed and
// out-of-order events laid right before an inaccessible page, bad state streams. Each case runs in
// a forked child: nothing may crash or hang, no sample may be non-finite, and nothing may be read
// or written outside the host's buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/clap/ClapHost.h"
#include "tests/support/IsolatedCase.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Drives a loaded plug-in with broken input and checks its answers, its samples and the memory
// around its buffers. A test builds a list of named lambdas, and runCases hands them to
// runIsolated one by one, so a case loads its own library and shares no instance with the next.
// Inside a case, Ready brings an instance to the processing state, GuardedEvents and BadStream
// supply the bad input, and processGuarded runs one block into a GuardedOutput and judges the
// buffer by the returned status. Many cases end in stillPlays, which shows that the bad input left
// the instance usable.
constexpr double kInf = std::numeric_limits<double>::infinity();

using support::GuardedBytes;
using support::Outcome;
using support::runIsolated;

// Two channels of frames samples, each ending at a guard page and starting after a marked margin.
class GuardedOutput {
public:
    // As a float this pattern is a NaN: the exponent bits are all ones and the mantissa is not
    // zero. A frame the plug-in forgot to write therefore fails the isfinite check in fault()
    // without a test of its own.
    static constexpr uint32_t kMarkBits = 0x7FA5A5A5;
    // Samples, not bytes: 16 marked floats, 64 bytes, lie in front of each channel.
    static constexpr size_t kMargin = 16;

    // With 0 frames a channel pointer sits exactly at the guard page, so even a write to frame 0
    // crashes. The object keeps pointers into itself (buffer to channels, channels to left and
    // right), so it must stay where it was built while a block uses it.
    explicit GuardedOutput(uint32_t frames)
        : frames(frames), left((frames + kMargin) * 4), right((frames + kMargin) * 4) {
        // The marks go in as raw bits through memcpy, since a NaN is not sure to keep its exact
        // bits when it is handled as a float.
        for (GuardedBytes* c : {&left, &right})
            for (size_t i = 0; i < frames + kMargin; ++i) std::memcpy(c->data() + 4 * i, &kMarkBits, 4);
        // The plug-in gets the address after the margin: with 64 frames a channel holds 80 floats
        // and frame 0 is float 16.
        channels[0] = reinterpret_cast<float*>(left.data()) + kMargin;
        channels[1] = reinterpret_cast<float*>(right.data()) + kMargin;
        buffer = {channels, nullptr, 2, 0, 0};
    }
    // Empty when the margins are untouched and every frame is written and finite (or, unwritten,
    // every frame still marked).
    std::string fault(bool written) const {
        // Writes past the last frame need no check here, because the guard page has already ended
        // the child by then. Only the margin in front has to be compared.
        for (float* channel : channels) {
            for (size_t i = 0; i < kMargin; ++i) {
                uint32_t bits;
                // Compared as integers: a NaN is unequal to itself as a float, so a float
                // comparison would report untouched marks as changed.
                std::memcpy(&bits, channel - kMargin + i, 4);
                if (bits != kMarkBits) return "written before the output buffer";
            }
            for (uint32_t i = 0; i < frames; ++i) {
                uint32_t bits;
                std::memcpy(&bits, channel + i, 4);
                // A refused block must leave the host's samples exactly as they were, so writing
                // silence also counts as a fault here.
                if (!written && bits != kMarkBits) return "written although the block was refused";
                if (written && !std::isfinite(channel[i])) return "non-finite sample at frame " + std::to_string(i);
            }
        }
        return {};
    }

    uint32_t frames;
    GuardedBytes left, right;
    float* channels[2];
    clap_audio_buffer_t buffer;
};

// Events, each copied to the end of a guarded buffer of its own declared size (or the bytes
// given), so that reading past what the event says it holds crashes.
class GuardedEvents {
public:
    // The copy stops at the smaller of the two sizes, so neither the source event nor the guarded
    // buffer is overrun. A bare 16-byte header whose type says note-on ends at the guard page, and
    // reading its key would crash.
    template <typename T>
    void add(const T& event, size_t bytes = sizeof(T)) {
        storage.push_back(std::make_unique<GuardedBytes>(bytes));
        std::memcpy(storage.back()->data(), &event, std::min(bytes, sizeof(T)));
    }
    // The list points back to this object, which must outlive each block that uses it. The size is
    // read when the plug-in asks, so events added after this call are seen too.
    const clap_input_events_t* input() {
        // The lambdas capture nothing because the C record takes plain function pointers; the
        // object comes back through ctx.
        list = {this, [](const clap_input_events_t* l) { return static_cast<uint32_t>(self(l)->storage.size()); },
                [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
                    auto& s = self(l)->storage;
                    // An index past the end answers null, as a list may, instead of reading
                    // outside the vector.
                    return i < s.size() ? reinterpret_cast<const clap_event_header_t*>(s[i]->data()) : nullptr;
                }};
        return &list;
    }

private:
    static GuardedEvents* self(const clap_input_events_t* l) { return static_cast<GuardedEvents*>(l->ctx); }
    // Held by pointer, so growth of the vector does not move the bytes whose addresses the plug-in
    // was given.
    std::vector<std::unique_ptr<GuardedBytes>> storage;
    clap_input_events_t list{};
};

// Also checks the buffer for callers that ignore the returned status: any status but
// CLAP_PROCESS_ERROR demands a finite value in each frame, and CLAP_PROCESS_ERROR demands
// untouched marks. The buffer really holds the given number of frames, so a block that is too long
// for the activation is still backed by memory and a stray write shows up as a changed mark.
clap_process_status processGuarded(claphost::Host& h, uint32_t frames, const clap_input_events_t* in,
                                   const clap_output_events_t* out = nullptr, const clap_event_transport_t* t = nullptr) {
    GuardedOutput output(frames);
    claphost::OutputEvents told;
    // A steady time of -1 tells the plug-in that the host has none. Without a list from the
    // caller, output events go to a working one, so the null list is left to the cases that build
    // their own block.
    clap_process_t p{-1, frames, t, nullptr, &output.buffer, 0, 1, in, out ? out : &told.list};
    const clap_process_status status = h.plugin->process(h.plugin, &p);
    EXPECT_EQ(output.fault(status != CLAP_PROCESS_ERROR), "") << frames << " frames";
    return status;
}

// A chord in a few blocks: the instance still plays, finite and within the buffers.
void stillPlays(claphost::Host& h) {
    // Needs an instance that is processing and was activated for at least 512 frames. The five
    // notes start at frame 0, and four blocks without events follow, 2560 frames in total, so that
    // damage which shows only in later blocks is still met.
    GuardedEvents chord;
    for (int key : {36, 60, 64, 67, 96}) chord.add(claphost::note(CLAP_EVENT_NOTE_ON, 0, key, 0.8));
    EXPECT_EQ(processGuarded(h, 512, chord.input()), CLAP_PROCESS_CONTINUE);
    GuardedEvents none;
    for (int block = 0; block < 4; ++block) EXPECT_EQ(processGuarded(h, 512, none.input()), CLAP_PROCESS_CONTINUE);
}

class Hostile : public ::testing::Test {
protected:
    // The copy runs before previousFolder is set. If it throws, previousFolder stays empty and
    // TearDown leaves the working folder alone.
    void SetUp() override {
        fs::copy_file(BRISKLET_CLAP_FILE, folder.file("Brisklet.clap"));
        previousFolder = fs::current_path();
        fs::current_path(folder.path);  // debug.log and the settings file land here
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // folder by the time folder goes away.
    void TearDown() override {
        if (!previousFolder.empty()) fs::current_path(previousFolder);
    }
    std::string path() const { return folder.file("Brisklet.clap"); }

    // A processing instance behind a full host.
    struct Ready {
        // Declared before host, so it is destroyed after it: the host's instance runs code that
        // lives in the library.
        claphost::Library library;
        claphost::Host host;
        explicit Ready(const std::string& path, uint32_t maxFrames = 4096) : library(path), host(library) {
            // The order is the one CLAP demands: create, activate, start processing. The checks
            // are EXPECT because the ASSERT macros return from the function, which a constructor
            // does not allow.
            EXPECT_TRUE(host.create());
            EXPECT_TRUE(host.activate(44100, maxFrames));
            EXPECT_TRUE(host.startProcessing());
        }
    };

    void runCases(const std::vector<std::pair<std::string, std::function<void()>>>& cases) {
        // EXPECT rather than ASSERT, so a case that crashes its child does not keep the later ones
        // from running.
        for (const auto& [name, body] : cases) EXPECT_EQ(runIsolated(body), "") << name;
    }

    support::TempFolder folder;
    fs::path previousFolder;
};

// Every plug-in call a host may make, with the answers ignored: what a host with the given
// record makes the plug-in do.
void everyCall(const clap_plugin_t* p) {
    p->activate(p, 48000, 1, 512);
    p->start_processing(p);
    float l[512] = {}, r[512] = {};
    float* channels[2] = {l, r};
    clap_audio_buffer_t out{channels, nullptr, 2, 0, 0};
    claphost::EventQueue events;
    events.add(claphost::note(CLAP_EVENT_NOTE_ON, 0, 60, 1));
    events.add(claphost::midi(3, 0xB0, 7, 10));  // moves Volume: told to the host
    // The block has no transport and no output list, so the Volume change has nowhere to be
    // reported. Its 512 frames are exactly the maximum given to activate.
    clap_process_t block{0, 512, nullptr, nullptr, &out, 0, 1, events.input(), nullptr};
    p->process(p, &block);
    for (float v : l) EXPECT_TRUE(std::isfinite(v));
    p->reset(p);
    p->stop_processing(p);
    p->deactivate(p);
    const auto* presets = static_cast<const clap_plugin_preset_load_t*>(p->get_extension(p, CLAP_EXT_PRESET_LOAD));
    // Once with a key that is a small number and once with a much larger one. Either way the
    // plug-in may want to report the outcome to the host, whose functions may be null.
    presets->from_location(p, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "3");
    presets->from_location(p, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "300");
    const auto* gui = static_cast<const clap_plugin_gui_t*>(p->get_extension(p, CLAP_EXT_GUI));
    // The editor is created and destroyed without ever getting a parent window.
    gui->create(p, CLAP_WINDOW_API_X11, false);
    gui->destroy(p);
    const auto* params = static_cast<const clap_plugin_params_t*>(p->get_extension(p, CLAP_EXT_PARAMS));
    // After deactivate, the parameters change through flush instead of process, again without an
    // output list.
    params->flush(p, events.input(), nullptr);
    p->on_main_thread(p);
}

TEST_F(Hostile, NullAndHalfFilledHostRecordsAreNeverCalledThroughTheirHoles) {
    // Host extensions, each with every function pointer null.
    static const clap_host_thread_check_t threadCheck{};
    // Static, so that the lambda in the table below can return their addresses without capturing
    // anything and still convert to a plain function pointer. The empty braces set each function
    // pointer to null.
    static const clap_host_log_t log{};
    static const clap_host_params_t params{};
    static const clap_host_timer_support_t timers{};
    static const clap_host_posix_fd_support_t fds{};
    static const clap_host_preset_load_t presetLoad{};
    static const clap_host_state_t state{};
    struct Case {
        const char* name;
        const void* (*getExtension)(const clap_host_t*, const char*);
    };
    // Three depths of absence: no way to ask for an extension, an answer of null, and an extension
    // record whose functions are null. A plug-in that tests only the record pointer passes the
    // second and crashes on the third.
    const Case cases[] = {
        {"no get_extension", nullptr},
        {"every extension null", [](const clap_host_t*, const char*) -> const void* { return nullptr; }},
        {"every extension without functions",
         [](const clap_host_t*, const char* id) -> const void* {
             const std::string e = id;
             if (e == CLAP_EXT_THREAD_CHECK) return &threadCheck;
             if (e == CLAP_EXT_LOG) return &log;
             if (e == CLAP_EXT_PARAMS) return &params;
             if (e == CLAP_EXT_TIMER_SUPPORT) return &timers;
             if (e == CLAP_EXT_POSIX_FD_SUPPORT) return &fds;
             if (e == CLAP_EXT_PRESET_LOAD) return &presetLoad;
             if (e == CLAP_EXT_STATE) return &state;
             return nullptr;
         }},
    };
    std::vector<std::pair<std::string, std::function<void()>>> runs;
    for (const Case& c : cases) {
        // The case is captured by value, since the body runs only later, from runCases.
        runs.emplace_back(c.name, [this, c] {
            claphost::Library library(path());
            // Just the version and get_extension are set; the four texts and the three request
            // callbacks are null. The record lives on the stack until after destroy, because the
            // plug-in may use its host for as long as it exists.
            clap_host_t host{kClapVersion, nullptr, nullptr, nullptr, nullptr, nullptr, c.getExtension,
                             nullptr,      nullptr, nullptr};
            const clap_plugin_factory_t* f = library.factory();
            const clap_plugin_t* p = f->create_plugin(f, &host, "com.tolvix.brisklet");
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(p->init(p));
            everyCall(p);
            p->destroy(p);
        });
    }
    runs.emplace_back("a host of another major version, or none", [this] {
        claphost::Library library(path());
        const clap_plugin_factory_t* f = library.factory();
        // Null callbacks did not stop creation in the cases above and the texts are not null here,
        // so major version 0 is what gets this host refused.
        clap_host_t host{{0, 9, 0}, nullptr, "", "", "", "", nullptr, nullptr, nullptr, nullptr};
        EXPECT_EQ(f->create_plugin(f, &host, "com.tolvix.brisklet"), nullptr);
        EXPECT_EQ(f->create_plugin(f, nullptr, "com.tolvix.brisklet"), nullptr);
        EXPECT_EQ(f->create_plugin(f, &host, nullptr), nullptr);
        // The largest index, which also catches a bounds check that adds one and wraps to 0.
        EXPECT_EQ(f->get_plugin_descriptor(f, UINT32_MAX), nullptr);
        EXPECT_EQ(library.entry->get_factory(nullptr), nullptr);
    });
    runCases(runs);
}

TEST_F(Hostile, CallsInTheWrongStateOrOnForeignRecordsAreAnsweredSafely) {
    runCases({
        {"destroyed without init",
         [this] {
             // The Host serves only for its host record. The plug-in is made by hand through the
             // factory, since this case must stop short of init.
             claphost::Library library(path());
             claphost::Host h(library);
             const clap_plugin_factory_t* f = library.factory();
             const clap_plugin_t* p = f->create_plugin(f, h.host(), "com.tolvix.brisklet");
             ASSERT_NE(p, nullptr);
             double value = 0;
             // The extension must be there before init, as the pointer is used directly, but
             // reading a value from it has to fail.
             EXPECT_FALSE(static_cast<const clap_plugin_params_t*>(p->get_extension(p, CLAP_EXT_PARAMS))
                              ->get_value(p, 0, &value));
             EXPECT_FALSE(p->activate(p, 44100, 1, 512));
             EXPECT_FALSE(p->start_processing(p));
             // Zeroed, so it has 0 frames and no buffers. A processing instance answers
             // CLAP_PROCESS_CONTINUE to such a block, as a later case shows, so the error here
             // comes from the missing init.
             clap_process_t block{};
             EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_ERROR);
             p->destroy(p);
         }},
        {"every function on a null or foreign record",
         [this] {
             claphost::Library library(path());
             claphost::Host h(library);
             ASSERT_TRUE(h.create());
             // The copy carries the same data pointer and the same functions, so its contents look
             // right and only its address tells it apart.
             clap_plugin_t foreign = *h.plugin;  // a copy: not the record the plug-in made
             for (const clap_plugin_t* p : {static_cast<const clap_plugin_t*>(nullptr),
                                            static_cast<const clap_plugin_t*>(&foreign)}) {
                 // The functions are taken from the real record and just the argument is wrong.
                 // That makes the null pass possible at all.
                 EXPECT_FALSE(h.plugin->init(p));
                 EXPECT_FALSE(h.plugin->activate(p, 44100, 1, 512));
                 EXPECT_FALSE(h.plugin->start_processing(p));
                 h.plugin->stop_processing(p);
                 h.plugin->reset(p);
                 EXPECT_EQ(h.plugin->process(p, nullptr), CLAP_PROCESS_ERROR);
                 EXPECT_EQ(h.plugin->get_extension(p, CLAP_EXT_PARAMS), nullptr);
                 h.plugin->on_main_thread(p);
                 h.plugin->deactivate(p);
                 // Must not destroy the real instance through the copied data pointer: the
                 // extensions below, the second pass and stillPlays all still use it.
                 h.plugin->destroy(p);
                 const auto* params = h.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
                 EXPECT_EQ(params->count(p), 0u);
                 const auto* gui = h.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
                 EXPECT_FALSE(gui->create(p, CLAP_WINDOW_API_X11, false));
                 const auto* state = h.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
                 EXPECT_FALSE(state->save(p, nullptr));
             }
             EXPECT_EQ(h.plugin->get_extension(h.plugin, nullptr), nullptr);
             // Activation comes only now, so its success also shows that the foreign calls did not
             // leave the real instance active or destroyed.
             ASSERT_TRUE(h.activate());
             ASSERT_TRUE(h.startProcessing());
             stillPlays(h);
         }},
        {"process with null lists, buffers and records",
         [this] {
             Ready r(path());
             const clap_plugin_t* p = r.host.plugin;
             EXPECT_EQ(p->process(p, nullptr), CLAP_PROCESS_ERROR);
             // The same block is changed step by step from here on, so each answer belongs to the
             // one field altered just before it.
             clap_process_t block{-1, 64, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr};
             EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_ERROR) << "no output";
             // Two channels are announced, but both channel pointers are null: a check of the
             // buffer record alone is not enough.
             float* noChannels[2] = {nullptr, nullptr};
             clap_audio_buffer_t empty{noChannels, nullptr, 2, 0, 0};
             block.audio_outputs = &empty, block.audio_outputs_count = 1;
             EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_ERROR);
             // One channel where the plug-in writes two, and no channel array either.
             clap_audio_buffer_t mono{nullptr, nullptr, 1, 0, 0};
             block.audio_outputs = &mono;
             EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_ERROR);
             // The unusable mono buffer stays in place. With 0 frames nothing is written, so the
             // buffer does not matter and the block counts as processed.
             block.frames_count = 0;
             EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_CONTINUE) << "nothing to write";
             block.audio_outputs = nullptr, block.audio_outputs_count = 0;
             EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_CONTINUE) << "nothing to write, nowhere";
             // The list exists, but its size and get functions are null, so testing the list
             // pointer does not suffice.
             clap_input_events_t holes{nullptr, nullptr, nullptr};
             block.in_events = &holes;
             EXPECT_EQ(p->process(p, &block), CLAP_PROCESS_CONTINUE);
             stillPlays(r.host);
         }},
    });
}

TEST_F(Hostile, ZeroHugeAndTooLongBlocksWriteOnlyWhatTheHostGave) {
    runCases({{"block lengths",
               [this] {
                   Ready r(path(), 4096);
                   GuardedEvents none;
                   // Both ends of the accepted range: 0 and the activated maximum of 4096 pass,
                   // and 4097 below is the first length to be refused.
                   for (uint32_t frames : {0u, 1u, 2u, 63u, 4095u, 4096u})
                       EXPECT_EQ(processGuarded(r.host, frames, none.input()), CLAP_PROCESS_CONTINUE) << frames;
                   for (uint32_t frames : {4097u, 1u << 20})
                       EXPECT_EQ(processGuarded(r.host, frames, none.input()), CLAP_PROCESS_ERROR) << frames;
                   // A host that lies about its buffers' length is refused before anything is written.
                   GuardedOutput small(16);
                   // The block claims UINT32_MAX frames over room for 16. Clearing the buffer
                   // before checking the length would change the marks or run into the guard page.
                   clap_process_t block{-1, UINT32_MAX, nullptr, nullptr, &small.buffer, 0, 1, none.input(), nullptr};
                   EXPECT_EQ(r.host.plugin->process(r.host.plugin, &block), CLAP_PROCESS_ERROR);
                   EXPECT_EQ(small.fault(false), "");
                   stillPlays(r.host);
               }},
              {"activation limits",
               [this] {
                   claphost::Library library(path());
                   claphost::Host h(library);
                   ASSERT_TRUE(h.create());
                   const clap_plugin_t* p = h.plugin;
                   // 7999 is refused here and 8000 is accepted below, which pins the lower limit.
                   // NaN makes every ordered comparison false, so a check of the form "too low or
                   // too high" lets it through; the rate has to be proven inside the range.
                   for (double rate : {0.0, -44100.0, 7999.0, 768001.0, 1e300, std::nan(""), kInf})
                       EXPECT_FALSE(p->activate(p, rate, 1, 512)) << rate;
                   EXPECT_FALSE(p->activate(p, 44100, 1, 0));
                   EXPECT_FALSE(p->activate(p, 44100, 1, UINT32_MAX));
                   // The smallest block may not be larger than the largest: 600 against 512.
                   EXPECT_FALSE(p->activate(p, 44100, 600, 512));
                   // Ten refused activations came before this one, so it also shows that a refusal
                   // leaves the instance able to be activated.
                   ASSERT_TRUE(h.activate(8000, 1));
                   ASSERT_TRUE(h.startProcessing());
                   GuardedEvents none;
                   // One frame is all this activation allows, so stillPlays with its 512-frame
                   // blocks cannot be used here.
                   for (int i = 0; i < 100; ++i) processGuarded(h, 1, none.input());
               }}});
}

TEST_F(Hostile, MalformedAndOutOfOrderEventsAreSkippedOrPulledIntoTheBlock) {
    runCases({
        {"sizes too small for their type, at a guard page",
         [this] {
             Ready r(path());
             GuardedEvents e;
             // Types 0 to 12 are CLAP's core events, note-on to MIDI 2. Each comes as a bare
             // header, first with its true size of 16 and then claiming 0, 26 events in all.
             // Trusting the type before the size reads past the header into the guard page.
             for (uint16_t type = 0; type <= 12; ++type) {
                 clap_event_header_t header{sizeof header, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
                 e.add(header);
                 header.size = 0;
                 e.add(header);
             }
             processGuarded(r.host, 256, e.input());
             stillPlays(r.host);
         }},
        {"other spaces, unknown types, odd fields",
         [this] {
             Ready r(path());
             GuardedEvents e;
             // An otherwise valid note in a foreign event space. The type number has a meaning
             // only within its space, so the space has to be checked before the type.
             clap_event_note_t inSpace = claphost::note(CLAP_EVENT_NOTE_ON, 0, 60, 1);
             inSpace.header.space_id = 7;
             e.add(inSpace);
             clap_event_note_t unknown = claphost::note(CLAP_EVENT_NOTE_ON, 0, 60, 1);
             unknown.header.type = 200;
             e.add(unknown);
             // Values on both sides of the valid 0 to 127 keys and 0 to 15 channels, and -1, which
             // CLAP uses as a wildcard. Used unchecked as an array index, any of them would reach
             // outside a table sized for the valid range.
             for (int key : {-5, -1, 128, 200, 32767})
                 for (int channel : {-2, -1, 16, 99}) {
                     e.add(claphost::note(CLAP_EVENT_NOTE_ON, 1, key, 1, channel));
                     e.add(claphost::note(CLAP_EVENT_NOTE_OFF, 2, key, 1, channel));
                     e.add(claphost::note(CLAP_EVENT_NOTE_CHOKE, 2, key, 1, channel));
                 }
             // 1e300 is finite as a double but lies beyond the range of a float, so a finite check
             // made before narrowing does not catch it.
             for (double velocity : {std::nan(""), kInf, -kInf, -1.0, 1e300})
                 e.add(claphost::note(CLAP_EVENT_NOTE_ON, 3, 64, velocity));
             clap_event_note_t port = claphost::note(CLAP_EVENT_NOTE_ON, 4, 67, 1);
             port.port_index = 9;
             e.add(port);
             // The parameters have ids 0 to 28, so 29 is the first one past the end.
             for (clap_id id : {29u, 1000u, CLAP_INVALID_ID})
                 e.add(claphost::paramValue(5, id, 0.5));
             for (double value : {std::nan(""), kInf, -kInf, 1e300, -1e300, 5.0})
                 for (clap_id id : {0u, 4u, 9u, 18u}) e.add(claphost::paramValue(6, id, value));
             clap_event_midi_sysex_t sysex{};
             sysex.header = {sizeof sysex, 7, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
             // The event itself is complete, but its data pointer is null while the size says
             // 1000, so reading the data would crash.
             sysex.buffer = nullptr, sysex.size = 1000;
             e.add(sysex);
             clap_event_midi_t port3 = claphost::midi(8, 0x90, 50, 100);
             port3.port_index = 3;
             e.add(port3);
             e.add(claphost::midi(8, 0xF0, 0x7E, 0x7F));
             // The first byte has no high bit, so it is a data byte where a MIDI status byte
             // belongs.
             e.add(claphost::midi(8, 0x00, 0x00, 0x00));
             processGuarded(r.host, 256, e.input());
             stillPlays(r.host);
         }},
        {"out of order and past the block",
         [this] {
             Ready r(path());
             GuardedEvents e;
             // In a block of 256 frames 255 is the last valid time and 256 the first beyond it.
             // UINT32_MAX also wraps to 0 if one is added to it.
             for (uint32_t time : {200u, 10u, 255u, 256u, 100000u, UINT32_MAX, 0u, 128u}) {
                 // The remainder is taken before the cast, so even the largest time gives a key
                 // from 40 to 89: UINT32_MAX % 50 is 45, which makes key 85. The notes are valid
                 // apart from their time.
                 e.add(claphost::note(CLAP_EVENT_NOTE_ON, time, 40 + static_cast<int>(time % 50), 0.7));
                 e.add(claphost::paramValue(time, 7, (time % 7) / 7.0));
                 clap_event_transport_t t = claphost::transportAt(120);
                 t.header.time = time;
                 e.add(t);
             }
             EXPECT_EQ(processGuarded(r.host, 256, e.input()), CLAP_PROCESS_CONTINUE);
             // The same events with no frames at all: even time 0 lies past the end, and there is
             // no last frame to move an event to.
             EXPECT_EQ(processGuarded(r.host, 0, e.input()), CLAP_PROCESS_CONTINUE);
             stillPlays(r.host);
         }},
        {"a list that says it holds more than it gives, and ten thousand events",
         [this] {
             Ready r(path());
             // The size function promises 1000 events and the get function gives null for each, so
             // the plug-in has to test every pointer it receives, whatever the count said.
             clap_input_events_t liar{nullptr, [](const clap_input_events_t*) { return 1000u; },
                                      [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* {
                                          return nullptr;
                                      }};
             EXPECT_EQ(processGuarded(r.host, 512, &liar), CLAP_PROCESS_CONTINUE);
             claphost::EventQueue many;
             // The time climbs to 511 and falls back to 0 nineteen times, so the flood is out of
             // order as well. The velocity runs from 1 to 127 and is never 0, because MIDI reads a
             // note-on with velocity 0 as a note-off.
             for (int i = 0; i < 10000; ++i) many.add(claphost::midi(static_cast<uint32_t>(i % 512), 0x90, 20 + i % 100, 1 + i % 127));
             EXPECT_EQ(processGuarded(r.host, 512, many.input()), CLAP_PROCESS_CONTINUE);
             stillPlays(r.host);
         }},
        {"transports out of every bound",
         [this] {
             Ready r(path());
             GuardedEvents none;
             for (double tempo : {std::nan(""), kInf, -120.0, 0.0, 1e300, 1e-300})
                 for (uint16_t num : {uint16_t{0}, uint16_t{65535}})
                     for (int64_t beats : {int64_t{0}, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
                         clap_event_transport_t t = claphost::transportAt(120);
                         // With every flag set, each field is declared valid, so the plug-in
                         // cannot pass over the bad values as absent.
                         t.flags = 0xFFFFFFFF;
                         // Zero tempo and a zero time signature invite divisions by zero, and the
                         // extreme 64-bit positions overflow at the first addition in the wrong
                         // direction.
                         t.tempo = tempo, t.tsig_num = num, t.tsig_denom = num, t.song_pos_beats = beats;
                         t.song_pos_seconds = beats;
                         processGuarded(r.host, 64, none.input(), nullptr, &t);
                     }
             stillPlays(r.host);
         }},
        {"output lists that refuse, or have no push",
         [this] {
             Ready r(path());
             claphost::OutputEvents refusing;
             refusing.refuse = true;
             // A list that exists but has a null push function.
             clap_output_events_t noPush{nullptr, nullptr};
             for (const clap_output_events_t* out : {&refusing.list, &noPush}) {
                 GuardedEvents e;
                 // Controller 7 moves Volume, which the plug-in wants to tell the host, so the
                 // output list is really put to use.
                 e.add(claphost::midi(0, 0xB0, 7, 5));
                 e.add(claphost::midi(1, 0xE0, 0, 0));
                 processGuarded(r.host, 64, e.input(), out);
             }
             stillPlays(r.host);
         }},
    });
}

// A stream whose reads and writes misbehave in the given way.
struct BadStream {
    // A plain enum, so that a kind converts to the number shown in the case name: Error is 0 and
    // Zero is 3.
    enum Kind { Error, Endless, MoreThanAsked, Zero } kind;
    std::vector<uint8_t> bank;
    size_t given = 0;

    // The returned record points back to this object, which must outlive it.
    clap_istream_t input() {
        return {this, [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                    auto& self = *static_cast<BadStream*>(s->ctx);
                    switch (self.kind) {
                        case Error: return -1;
                        case Zero: return 0;
                        // Claims one byte more than was asked for and puts nothing in the buffer.
                        // Adding such an answer to a position unchecked leads past the end of the
                        // buffer.
                        case MoreThanAsked: return static_cast<int64_t>(size + 1);
                        // Never reports an end, so a reader that waits for 0 goes on for good
                        // unless it sets itself a limit.
                        case Endless:
                            std::memset(buffer, 0x41, size);
                            return static_cast<int64_t>(size);
                    }
                    return -1;
                }};
    }
    clap_ostream_t output() {
        return {this, [](const clap_ostream_t* s, const void*, uint64_t size) -> int64_t {
                    switch (static_cast<BadStream*>(s->ctx)->kind) {
                        case Error: return -1;
                        // Nothing was taken and no error is reported; a writer that simply tries
                        // again would loop without end.
                        case Zero: return 0;
                        case MoreThanAsked: return static_cast<int64_t>(size + 1);
                        case Endless: return static_cast<int64_t>(size);
                    }
                    return -1;
                }};
    }
};

TEST_F(Hostile, BadStateStreamsAreRefusedAndTheInstanceStillPlays) {
    std::vector<std::pair<std::string, std::function<void()>>> cases;
    for (BadStream::Kind kind : {BadStream::Error, BadStream::Endless, BadStream::MoreThanAsked, BadStream::Zero}) {
        cases.emplace_back("stream kind " + std::to_string(kind), [this, kind] {
            Ready r(path());
            const auto* state = r.host.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
            BadStream s{kind, {}};
            const clap_istream_t in = s.input();
            EXPECT_FALSE(state->load(r.host.plugin, &in));
            const clap_ostream_t out = s.output();
            // For writing, Endless is a well-behaved stream that takes whatever it is offered, so
            // it is the one kind where saving succeeds, even after the failed load.
            EXPECT_EQ(state->save(r.host.plugin, &out), kind == BadStream::Endless);
            clap_istream_t noRead{nullptr, nullptr};
            EXPECT_FALSE(state->load(r.host.plugin, &noRead));
            stillPlays(r.host);
        });
    }
    runCases(cases);
}

TEST_F(Hostile, TextAnswersStayWithinTheHostsBuffers) {
    runCases({{"value texts into buffers that end at a guard page", [this] {
                   Ready r(path());
                   const auto* params = r.host.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
                   // At capacity 1 there is room just for the terminator, and the call must still
                   // succeed.
                   for (uint32_t capacity : {1u, 2u, 5u, 8u, 64u})
                       for (clap_id id = 0; id < 29; ++id)
                           for (double value : {0.0, 0.3, 1.0, 5.0, -3.0, 1e300}) {
                               GuardedBytes text(capacity);
                               EXPECT_TRUE(params->value_to_text(r.host.plugin, id, value, text.data(), capacity));
                               // strnlen returns the capacity itself if it finds no terminator, so
                               // a smaller result proves that the text ends within the buffer.
                               EXPECT_LT(strnlen(text.data(), capacity), capacity);
                           }
                   EXPECT_FALSE(params->value_to_text(r.host.plugin, 0, 0.5, nullptr, 10));
                   GuardedBytes one(1);
                   // Capacity 0 leaves no room even for a terminator, so the call has to fail
                   // although the pointer is valid.
                   EXPECT_FALSE(params->value_to_text(r.host.plugin, 0, 0.5, one.data(), 0));
                   GuardedBytes info(sizeof(clap_param_info_t));
                   // Parameter 28 is the last one, and the buffer has exactly the size of the
                   // record, so writing beyond the record crashes.
                   EXPECT_TRUE(params->get_info(r.host.plugin, 28, reinterpret_cast<clap_param_info_t*>(info.data())));
                   EXPECT_FALSE(params->get_info(r.host.plugin, 0, nullptr));
                   const auto* gui = r.host.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
                   uint32_t w;
                   EXPECT_FALSE(gui->get_size(r.host.plugin, &w, nullptr));
                   EXPECT_FALSE(gui->get_preferred_api(r.host.plugin, nullptr, nullptr));
                   const auto* voices = r.host.extension<clap_plugin_voice_info_t>(CLAP_EXT_VOICE_INFO);
                   EXPECT_FALSE(voices->get(r.host.plugin, nullptr));
               }}});
}

}  // namespace
