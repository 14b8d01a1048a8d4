// Brisklet.clap as a CLAP host sees it, through our own CLAP host (ClapHost.h), compared with the
// same instrument as a VST 2 plug-in (Brisklet.so): identity, ports, presets, sound, parameters,
// state and lifecycle. Both files are copies in a temporary folder, where their settings files and
// debug.log land.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "binding/BankState.h"
#include "tests/clap/ClapHost.h"
#include "tests/support/EventList.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Vst2Reference.h"
#include "tools/Demo.h"
#include "tools/HostQueries.h"
#include "tools/PluginHost.h"
#include "tools/Renderer.h"

namespace fs = std::filesystem;

namespace {

// Both builds must run at one rate, or the sample-by-sample comparisons below could not hold.
constexpr double kRate = 44100;
// Parameter ids run from 0 to 28, so 29 is the first id that has to be refused.
constexpr int kParamCount = 29;

using support::Block;
using support::energy;
using support::firstDifference;
using support::Midi;
using support::phrase;
using support::Script;
using Audio = support::Stereo;

// The bank's bytes through a stream that moves at most `step` bytes a call.
struct Stream {
    // Comes first so that Stream{blob} starts as a readable stream; a written stream starts empty
    // and grows here.
    std::vector<uint8_t> bytes;
    // Moves only when reading. Writes are appended, so for them bytes.size() is the position.
    size_t position = 0;
    // The default sets no limit; a small value forces the plug-in to carry on after short reads
    // and writes.
    uint64_t step = UINT64_MAX;
    int64_t failAt = -1;  // the position at which a call answers -1

    // The record keeps this Stream's address in ctx, because a lambda without captures is what
    // converts to the C function pointer. The Stream must therefore outlive the record and stay
    // where it is.
    clap_ostream_t output() {
        return {this, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                    auto& self = *static_cast<Stream*>(s->ctx);
                    // Tested before any bytes move, so a call that begins below failAt succeeds in
                    // full even if it goes past it; the next call is the one that fails.
                    if (self.failAt >= 0 && self.bytes.size() >= static_cast<size_t>(self.failAt)) return -1;
                    // A short count is a valid answer in CLAP, and the caller has to offer the
                    // rest again.
                    const uint64_t n = std::min(size, self.step);
                    self.bytes.insert(self.bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
                    return static_cast<int64_t>(n);
                }};
    }
    clap_istream_t input() {
        return {this, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                    auto& self = *static_cast<Stream*>(s->ctx);
                    if (self.failAt >= 0 && self.position >= static_cast<size_t>(self.failAt)) return -1;
                    // At the end this comes to 0, which is how a CLAP stream reports its end. The
                    // cast gives all three values one type, which the list form of std::min needs.
                    const uint64_t n = std::min({size, self.step, uint64_t(self.bytes.size() - self.position)});
                    // Skipped for zero bytes, where an empty vector's data() may be null and must
                    // not reach memcpy.
                    if (n > 0) std::memcpy(data, self.bytes.data() + self.position, n);
                    self.position += n;
                    return static_cast<int64_t>(n);
                }};
    }
};

// Gives each test its own folder, library copy and instances, so settings written by one test
// cannot reach another. Instances are made through newClap, newActiveClap and newVst and stay
// alive until TearDown unless a test clears them earlier.
class ClapTest : public ::testing::Test {
protected:
    // The copies are made before the working directory changes, so a relative build path still
    // resolves.
    void SetUp() override {
        fs::copy_file(BRISKLET_CLAP_FILE, folder.file("Brisklet.clap"));
        fs::copy_file(BRISKLET_VST2_FILE, vst2Copy());
        previousFolder = fs::current_path();
        fs::current_path(folder.path);  // debug.log lands here
        library = std::make_unique<claphost::Library>(folder.file("Brisklet.clap"));
        // A fatal failure here makes googletest skip the test body, so the tests can use the
        // library without checking it. TearDown still runs.
        ASSERT_NE(library->entry, nullptr) << library->error;
    }
    // The hosts are built on the library and hold instances whose code lives in it, so they go
    // before it. The working directory is restored last, before the folder member is destroyed.
    void TearDown() override {
        hosts.clear();
        vst.clear();
        library.reset();
        // Still empty if copying a file threw in SetUp, in which case the directory was never
        // changed.
        if (!previousFolder.empty()) fs::current_path(previousFolder);
    }

    // Gives an instance that is created but not active, as the state, parameter and lifecycle
    // tests need. The vector holds pointers, so the returned reference stays valid when later
    // calls make it grow. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    claphost::Host& newClap() {
        hosts.push_back(std::make_unique<claphost::Host>(*library));
        EXPECT_TRUE(hosts.back()->create());
        return *hosts.back();
    }
    // maxFrames is the longest block the instance may be given afterwards; a longer one is
    // answered with an error.
    claphost::Host& newActiveClap(uint32_t maxFrames = 4096, double rate = kRate) {
        claphost::Host& h = newClap();
        EXPECT_TRUE(h.activate(rate, maxFrames));
        EXPECT_TRUE(h.startProcessing());
        return h;
    }
    // The VST 2 library keeps its own name (Brisklet.so, Brisklet.dll): its factory programs are
    // found in the module of that name.
    std::string vst2Copy() const { return folder.file(fs::path(BRISKLET_VST2_FILE).filename().string()); }
    // Loads the VST 2 copy as a further instance, owned by the fixture. The reference is valid
    // until vst is cleared.
    PluginHost& newVst() {
        std::string error;
        vst.push_back(PluginHost::load(vst2Copy(), error));
        EXPECT_NE(vst.back(), nullptr) << error;
        return *vst.back();
    }

    // The VST 2 rendering of a script, with a rolling transport at tempo (0: no tempo).
    static Audio renderVst(PluginHost& host, const Script& script, double tempo) {
        return support::renderVst(host, script, tempo, kRate);
    }

    // The CLAP rendering of the same script: a program switch loads its factory preset; the
    // transport comes with the first block, as a host that tells it only when it changes.
    Audio renderClap(claphost::Host& h, const Script& script, double tempo) {
        const auto* presets = h.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
        // Filled once and never advanced: after the first block the instrument has to keep the
        // tempo by itself.
        const clap_event_transport_t transport = claphost::transportAt(tempo);
        Audio out;
        bool first = true;
        for (const Block& b : script) {
            if (b.program >= 0) {
                // The location is null because the presets live inside the plug-in; the key is the
                // program number in decimal. Loading comes before the block's events, so its notes
                // already sound with the new program.
                EXPECT_TRUE(presets->from_location(h.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr,
                                                   std::to_string(b.program).c_str()));
            }
            for (const Midi& m : b.midi) h.events.add(claphost::midi(m.frame, m.status, m.d1, m.d2));
            // With tempo 0 no transport is ever passed, the counterpart of the VST 2 rendering
            // without a tempo.
            EXPECT_NE(h.process(b.frames, first && tempo > 0 ? &transport : nullptr), CLAP_PROCESS_ERROR);
            first = false;
            out.append(h.left.data(), h.right.data(), b.frames);
        }
        return out;
    }

    // The exact bytes of a save, taken without a limit on the write size, so that two states can
    // be compared byte by byte.
    std::vector<uint8_t> saved(claphost::Host& h) {
        Stream s;
        const clap_ostream_t o = s.output();
        EXPECT_TRUE(h.extension<clap_plugin_state_t>(CLAP_EXT_STATE)->save(h.plugin, &o));
        return s.bytes;
    }
    // Hands back the plug-in's answer instead of expecting success, since the damaged states must
    // be refused. Reading advances the stream, so each load needs a fresh one.
    bool load(claphost::Host& h, Stream& s) {
        const clap_istream_t i = s.input();
        return h.extension<clap_plugin_state_t>(CLAP_EXT_STATE)->load(h.plugin, &i);
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlasts the library
    // and all the instances that use files in it.
    support::TempFolder folder;
    fs::path previousFolder;
    // Declared before hosts for the same reason: the instances must never outlive the code they
    // run.
    std::unique_ptr<claphost::Library> library;
    std::vector<std::unique_ptr<claphost::Host>> hosts;
    std::vector<std::unique_ptr<PluginHost>> vst;
};

// The empty classes add nothing to the fixture; they give the tests separate suite names, so that
// a filter such as Sound.* runs one group.
class Entry : public ClapTest {};
class Presets : public ClapTest {};
class Sound : public ClapTest {};
class Params : public ClapTest {};
class State : public ClapTest {};
class Lifecycle : public ClapTest {};

// ---- Identity ----------------------------------------------------------------------------------

TEST_F(Entry, EntryDescribesOneInstrumentAndCountsInitAndDeinit) {
    const clap_plugin_entry_t& entry = *library->entry;
    EXPECT_EQ(entry.clap_version.major, 1u);
    EXPECT_EQ(entry.clap_version.minor, 2u);
    // This pointer is kept past the last deinit on purpose, to show further down that an old
    // factory no longer creates anything.
    const clap_plugin_factory_t* factory = library->factory();
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    // The count is 1, so index 1 is the first one out of range and has to give null.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "com.tolvix.brisklet");
    EXPECT_STREQ(d->name, "Brisklet");
    EXPECT_STREQ(d->vendor, "Tolvix");
    std::vector<std::string> features;
    // CLAP ends the feature list with a null pointer instead of giving its length.
    for (const char* const* f = d->features; *f; ++f) features.push_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
    EXPECT_EQ(entry.get_factory("clap.no-such-factory"), nullptr);

    claphost::Host host(*library);
    // An unknown plug-in id must create nothing. The host object is still good as the host
    // argument of the create_plugin call below.
    EXPECT_FALSE(host.create("com.tolvix.other"));

    // A second init needs a second deinit before the factories go.
    EXPECT_TRUE(entry.init(folder.file("Brisklet.clap").c_str()));
    // The library's own init counts one and the init above makes two, so this call leaves one and
    // the factory is still handed out.
    entry.deinit();
    EXPECT_NE(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    entry.deinit();
    EXPECT_EQ(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    // The count is now zero, so even a factory pointer fetched earlier must refuse to create.
    EXPECT_EQ(factory->create_plugin(factory, host.host(), "com.tolvix.brisklet"), nullptr);
    entry.deinit();  // one too many: ignored
    // One init has to be enough here. Had the surplus deinit taken the count to -1, this would
    // only bring it back to 0 and the next line would get null.
    EXPECT_TRUE(entry.init(folder.file("Brisklet.clap").c_str()));  // the library's own, undone when it goes
    EXPECT_NE(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
}

TEST_F(Entry, PortsAreOneStereoOutputAndOneNoteInput) {
    claphost::Host& h = newClap();
    const auto* audio = h.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    // The second argument asks for inputs when true and for outputs when false; an instrument
    // takes notes but no audio.
    EXPECT_EQ(audio->count(h.plugin, true), 0u);
    ASSERT_EQ(audio->count(h.plugin, false), 1u);
    clap_audio_port_info_t a{};
    ASSERT_TRUE(audio->get(h.plugin, 0, false, &a));
    EXPECT_EQ(a.channel_count, 2u);
    // Only the main-port bit is compared, so other flags may be set without failing the test.
    EXPECT_EQ(a.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_STREQ(a.port_type, CLAP_PORT_STEREO);
    EXPECT_FALSE(audio->get(h.plugin, 1, false, &a));
    EXPECT_FALSE(audio->get(h.plugin, 0, true, &a));

    const auto* notes = h.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(h.plugin, false), 0u);
    ASSERT_EQ(notes->count(h.plugin, true), 1u);
    clap_note_port_info_t n{};
    ASSERT_TRUE(notes->get(h.plugin, 0, true, &n));
    // Both dialects are needed: the sound tests send CLAP note events as well as raw MIDI
    // messages.
    EXPECT_EQ(n.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ(n.preferred_dialect, CLAP_NOTE_DIALECT_CLAP);

    EXPECT_EQ(h.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY)->get(h.plugin), 0u);
    // CLAP reads a tail this large as endless, so a host may not stop on a computed tail length
    // and has to wait for the sleep status instead.
    EXPECT_EQ(h.extension<clap_plugin_tail_t>(CLAP_EXT_TAIL)->get(h.plugin), UINT32_MAX);
    clap_voice_info_t voices{};
    ASSERT_TRUE(h.extension<clap_plugin_voice_info_t>(CLAP_EXT_VOICE_INFO)->get(h.plugin, &voices));
    EXPECT_EQ(voices.voice_count, 8u);
    EXPECT_EQ(voices.voice_capacity, 8u);
    EXPECT_EQ(h.extension<void>("clap.no-such-extension"), nullptr);
}

// An indexer that keeps what the provider declares and the presets it lists.
struct Indexer {
    // The records are copied but the strings they point to are not, so they must be read before
    // the provider is destroyed.
    std::vector<clap_preset_discovery_location_t> locations;
    struct Preset {
        // Owned copies, which stay valid after the provider that sent them is gone.
        std::string name, key, pluginAbi, pluginId;
        uint32_t flags = 0;
    };
    std::vector<Preset> presets;
    // Both records hold this object's address, so an Indexer must not be copied or moved once it
    // is in use. Declarations the test does not need are accepted and dropped.
    clap_preset_discovery_indexer_t record{
        kClapVersion, "test", "Tolvix", "", "1", this, [](auto*, auto*) { return true; },
        [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l) {
            static_cast<Indexer*>(i->indexer_data)->locations.push_back(*l);
            return true;
        },
        [](auto*, auto*) { return true; }, [](auto*, auto*) -> const void* { return nullptr; }};
    // The provider opens a preset with its name and key, and the calls that follow describe that
    // preset until the next one is opened. Callbacks with empty bodies take details the test does
    // not check.
    clap_preset_discovery_metadata_receiver_t receiver{
        this,
        [](auto*, int32_t, const char*) {},
        [](const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key) {
            // The key may be null in CLAP, and building a std::string from null is undefined, so
            // null is kept as an empty key.
            static_cast<Indexer*>(r->receiver_data)->presets.push_back({name, key ? key : "", "", "", 0});
            return true;
        },
        [](const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id) {
            // Belongs to the preset opened last; back() relies on at least one having been opened.
            auto& p = static_cast<Indexer*>(r->receiver_data)->presets.back();
            p.pluginAbi = id->abi, p.pluginId = id->id;
        },
        [](auto*, const char*) {},
        [](const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) {
            static_cast<Indexer*>(r->receiver_data)->presets.back().flags = flags;
        },
        [](auto*, const char*) {},
        [](auto*, const char*) {},
        [](auto*, clap_timestamp, clap_timestamp) {},
        [](auto*, const char*) {},
        [](auto*, const char*, const char*) {}};
};

TEST_F(Presets, PresetDiscoveryListsTheElevenFactoryProgramsAndEachLoads) {
    const auto* factory = static_cast<const clap_preset_discovery_factory_t*>(
        library->entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->count(factory), 1u);
    const clap_preset_discovery_provider_descriptor_t* d = factory->get_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    Indexer indexer;
    const clap_preset_discovery_provider_t* provider = factory->create(factory, &indexer.record, d->id);
    ASSERT_NE(provider, nullptr);
    // The provider declares its locations during init, so the indexer's list can only be checked
    // after it.
    ASSERT_TRUE(provider->init(provider));
    ASSERT_EQ(indexer.locations.size(), 1u);
    EXPECT_EQ(indexer.locations[0].kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ(indexer.locations[0].location, nullptr);
    ASSERT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &indexer.receiver));
    provider->destroy(provider);

    PluginHost& reference = newVst();
    claphost::Host& h = newClap();
    const auto* loader = h.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    const auto* params = h.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    // Fatal on a wrong count, because the loop indexes the list without checking.
    ASSERT_EQ(indexer.presets.size(), 11u);
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        const Indexer::Preset& p = indexer.presets[k];
        EXPECT_EQ(p.name, programName(reference, k));
        EXPECT_EQ(p.pluginAbi, "clap");
        EXPECT_EQ(p.pluginId, "com.tolvix.brisklet");
        EXPECT_EQ(p.flags, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        // Uses the key that discovery listed instead of the loop index, so listing and loading are
        // tested as a pair.
        ASSERT_TRUE(loader->from_location(h.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, p.key.c_str()));
        reference.dispatch(effSetProgram, 0, k);
        for (clap_id i = 0; i < kParamCount; ++i) {
            double value = -1;
            ASSERT_TRUE(params->get_value(h.plugin, i, &value));
            clap_param_info_t info{};
            params->get_info(h.plugin, i, &info);
            const float expected = reference.effect()->getParameter(reference.effect(), static_cast<VstInt32>(i));
            // VST 2 gives every parameter as 0 to 1, while CLAP gives a stepped one as its step.
            // With a maximum of 4, a VST 2 value of 0.5 becomes lround(2.0), step 2. Where the
            // maximum is 1 both scales agree and the value is compared unrounded.
            EXPECT_EQ(value, info.max_value > 1 ? std::lround(expected * info.max_value) : expected) << i;
        }
    }
    EXPECT_EQ(h.presetsLoaded, 11);
    EXPECT_GE(h.rescans, 11);
    // The valid keys are 0 to 10. These are one past the end, a negative number, nothing, digits
    // followed by a letter, and a number too large for any integer type.
    for (const char* key : {"11", "-1", "", "3x", "99999999999999999999"})
        EXPECT_FALSE(loader->from_location(h.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, key)) << key;
    EXPECT_FALSE(loader->from_location(h.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr));
    // The key alone would be valid here; it is the kind of location that has to be refused.
    EXPECT_FALSE(loader->from_location(h.plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/x", "1"));
    // Five bad keys, one null key and one file location: each refusal is reported to the host
    // exactly once.
    EXPECT_EQ(h.presetErrors, 7);
}

// ---- Audio -------------------------------------------------------------------------------------

TEST_F(Sound, DemoSoundsAsInTheVst2Build) {
    const support::DemoReference demo = support::renderDemo(newVst(), kRate);
    const Audio played = renderClap(newActiveClap(), demo.script, demo.tempo);
    // Two silent renderings would also compare equal, so the sound is checked to be there first.
    EXPECT_GT(energy(played), 1.0);
    // firstDifference answers -1 when the renderings match throughout, otherwise the place where
    // they part.
    EXPECT_EQ(firstDifference(played, demo.expected), -1);
}

TEST_F(Sound, EveryFactoryPresetSoundsAsItsProgram) {
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        // Each program gets a fresh instance in both formats, so no echo or ringing voice of the
        // one before can leak into the comparison.
        const Audio expected = renderVst(newVst(), phrase(512, k), 120);
        const Audio played = renderClap(newActiveClap(), phrase(512, k), 120);
        EXPECT_GT(energy(played), 1e-3);
        EXPECT_EQ(firstDifference(played, expected), -1);
        vst.clear(), hosts.clear();
    }
}

// Note events of the CLAP dialect play as the MIDI messages they stand for; a note-off for any
// key lets every note go.
TEST_F(Sound, NoteEventsPlayAsTheirMidiMessages) {
    Script midi = phrase(256, 5);
    // Tempo 0 sends no transport, which matches the hand-written loops below that pass none
    // either.
    const Audio expected = renderClap(newActiveClap(), midi, 0);

    claphost::Host& h = newActiveClap();
    // The loops below read only the MIDI of each block and not its program, so the preset has to
    // be loaded by hand.
    h.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD)
        ->from_location(h.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "5");
    Audio played;
    for (size_t i = 0; i < midi.size(); ++i) {
        for (const Midi& m : midi[i].midi) {
            // Drops the channel in the low four bits and leaves the kind of message.
            const uint8_t status = m.status & 0xF0;
            // In MIDI a note-on with velocity 0 means note-off, so it falls through to the next
            // branch. CLAP velocities run from 0 to 1, hence the division: 127 becomes 1.0.
            if (status == 0x90 && m.d2 > 0)
                h.events.add(claphost::note(CLAP_EVENT_NOTE_ON, m.frame, m.d1, m.d2 / 127.0));
            else if (status == 0x90 || status == 0x80)
                h.events.add(claphost::note(CLAP_EVENT_NOTE_OFF, m.frame, m.d1, 0));
            else h.events.add(claphost::midi(m.frame, m.status, m.d1, m.d2));
        }
        h.process(midi[i].frames);
        played.append(h.left.data(), h.right.data(), midi[i].frames);
    }
    EXPECT_GT(energy(played), 1e-3);
    EXPECT_EQ(firstDifference(played, expected), -1);

    // Key -1 and channel -1: every note goes, as with a note-off for each at that frame.
    Script allAtOnce = midi;
    // Replaces whatever block 30 held with one note-off per key, all at frame 5, to be matched
    // below by a single event.
    allAtOnce[30].midi = {{5, 0x80, 60, 0}, {5, 0x80, 64, 0}, {5, 0x80, 67, 0}};
    const Audio separately = renderClap(newActiveClap(), allAtOnce, 0);
    claphost::Host& any = newActiveClap();
    any.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD)
        ->from_location(any.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "5");
    Audio anyKey;
    for (size_t i = 0; i < midi.size(); ++i) {
        // The two -1 arguments are CLAP's wildcards for key and channel. The block's own events
        // are left out, just as they were replaced in the script above.
        if (i == 30) any.events.add(claphost::note(CLAP_EVENT_NOTE_OFF, 5, -1, 0, -1));
        else
            for (const Midi& m : midi[i].midi) any.events.add(claphost::midi(m.frame, m.status, m.d1, m.d2));
        any.process(midi[i].frames);
        anyKey.append(any.left.data(), any.right.data(), midi[i].frames);
    }
    EXPECT_EQ(firstDifference(anyKey, separately), -1);
}

// A host sends its transport with every block: as long as it only runs on, the sound is that of
// one sent at the start; a change (here of the tempo) is taken at its block.
TEST_F(Sound, TransportInEveryBlockSoundsAsOneAtTheStartUntilItChanges) {
    const double tempo = 97;
    const Script script = phrase(512, 5);  // "Pitz It": a tempo-synced LFO and an echo
    const Audio once = renderClap(newActiveClap(), script, tempo);
    // Renders the script with a transport in every block and the tempo changed from block changeAt
    // on; -1 matches no block, so the tempo then stays the same.
    const auto everyBlock = [&](int changeAt) {
        claphost::Host& h = newActiveClap();
        h.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD)
            ->from_location(h.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "5");
        clap_event_transport_t t = claphost::transportAt(tempo);
        t.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
        Audio out;
        // Summed block by block instead of computed from the frame, so the position runs on
        // without a jump when the tempo changes. At 97 a block of 512 frames adds 512 / 44100 * 97
        // / 60, about 0.0188 beats.
        double beats = 0;
        int64_t frame = 0;
        for (size_t i = 0; i < script.size(); ++i) {
            if (static_cast<int>(i) == changeAt) t.tempo = 140;
            // CLAP positions are fixed-point integers. Rounding puts them slightly off the exact
            // position, and the instrument must not take that for a jump.
            t.song_pos_beats = std::llround(beats * CLAP_BEATTIME_FACTOR);
            t.song_pos_seconds = std::llround(static_cast<double>(frame) / kRate * CLAP_SECTIME_FACTOR);
            for (const Midi& m : script[i].midi) h.events.add(claphost::midi(m.frame, m.status, m.d1, m.d2));
            h.process(script[i].frames, &t);
            out.append(h.left.data(), h.right.data(), script[i].frames);
            frame += script[i].frames;
            beats += script[i].frames / kRate * t.tempo / 60;
        }
        return out;
    };
    EXPECT_EQ(firstDifference(everyBlock(-1), once), -1);
    const long changed = firstDifference(everyBlock(40), once);
    // Frame 20480 is the start of block 40, the first to carry the new tempo; nothing before it
    // may differ.
    EXPECT_GE(changed, 40 * 512);
    EXPECT_NE(changed, -1) << "the new tempo is heard";
}

// A parameter event takes effect at its frame: as a VST 2 host that splits the block there.
TEST_F(Sound, ParameterEventsTakeEffectAtTheirFrames) {
    PluginHost& reference = newVst();
    reference.resume(kRate, 512);
    std::vector<float> l(512), r(512);
    support::EventList list;
    list.midi(0, 0x90, 57, 120);
    // VST 2 events apply to the next processReplacing call, so the note is sent before the first
    // block.
    reference.dispatch(effProcessEvents, 0, 0, list.get());
    Audio expected;
    for (int block = 0; block < 8; ++block) {
        float* first[2] = {l.data(), r.data()};
        if (block == 3) {
            // Splits block 3 into 300 and 212 frames with the parameter set in between, so it
            // changes exactly at frame 300. The pieces go into one buffer and are appended as a
            // whole block.
            reference.effect()->processReplacing(reference.effect(), nullptr, first, 300);
            reference.effect()->setParameter(reference.effect(), 7, 0.15f);  // Vcf1Cutoff
            float* rest[2] = {l.data() + 300, r.data() + 300};
            reference.effect()->processReplacing(reference.effect(), nullptr, rest, 212);
        } else {
            reference.effect()->processReplacing(reference.effect(), nullptr, first, 512);
        }
        expected.append(l.data(), r.data(), 512);
    }

    claphost::Host& h = newActiveClap(512);
    Audio played;
    for (int block = 0; block < 8; ++block) {
        if (block == 0) h.events.add(claphost::midi(0, 0x90, 57, 120));
        // The same change as one event inside an unsplit block. As a float, 0.15 is the very value
        // given to the reference, so the samples can be compared exactly.
        if (block == 3) h.events.add(claphost::paramValue(300, 7, 0.15));
        h.process(512);
        played.append(h.left.data(), h.right.data(), 512);
    }
    EXPECT_EQ(firstDifference(played, expected), -1);
}

// Digital silence long enough that nothing held can sound turns into the sleep status, with
// exact zeros marked constant; a note wakes the instrument in its block.
TEST_F(Sound, SleepsAfterLongDigitalSilenceAndWakesOnANote) {
    claphost::Host& h = newActiveClap(4096);
    uint64_t frames = 0;
    clap_process_status status = CLAP_PROCESS_CONTINUE;
    // The frame limit, about 90 seconds at this rate, ends the loop if the instrument never falls
    // asleep; the assertion after it then fails.
    while (status == CLAP_PROCESS_CONTINUE && frames < 4'000'000) {
        status = h.process(4096);
        frames += 4096;
    }
    ASSERT_EQ(status, CLAP_PROCESS_SLEEP);
    // 1 << 20 is 1048576 frames, about 24 seconds or 256 of these blocks, so sleep may come with
    // the 257th block at the earliest.
    EXPECT_GT(frames, uint64_t{1} << 20) << "an echo as long as the ring may still come back before that";
    // One bit per channel: 1 for the left plus 2 for the right.
    EXPECT_EQ(h.lastConstantMask, 3u);
    EXPECT_EQ(h.process(4096), CLAP_PROCESS_SLEEP);
    // The constant mask is only a hint that a host may ignore, so the buffer itself must hold
    // zeros too.
    for (float v : h.left) ASSERT_EQ(v, 0.0f);

    // A note at the block's last frame sounds only in the next one: no sleep in between.
    h.events.add(claphost::midi(4095, 0x90, 60, 100));
    EXPECT_EQ(h.process(4096), CLAP_PROCESS_CONTINUE);
    // Index 4094 is the last sample before the note at 4095, so it must still be exactly zero.
    EXPECT_EQ(h.left[4094], 0.0f);
    EXPECT_EQ(h.process(4096), CLAP_PROCESS_CONTINUE);
    // A mask left over from the sleep would tell the host that the block is constant and let it
    // drop the note.
    EXPECT_EQ(h.lastConstantMask, 0u);
    double sum = 0;
    for (float v : h.left) sum += std::fabs(v);
    EXPECT_GT(sum, 1e-3);
}

// ---- Parameters --------------------------------------------------------------------------------

TEST_F(Params, ParametersCarryNamesStepsAndTheDefaultProgram) {
    // A newly loaded VST 2 instance that nothing has touched supplies the expected defaults.
    PluginHost& reference = newVst();
    claphost::Host& h = newClap();
    const auto* params = h.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->count(h.plugin), 29u);
    // The second number is how many steps a parameter has, so its maximum is one less.
    const std::vector<std::pair<std::string, int>> stepped = {
        {"Osc1Form", 5}, {"Lfo1Form", 6}, {"Vcf1FilterType", 3}, {"Lfo1Sync", 2}};
    for (uint32_t i = 0; i < 29; ++i) {
        SCOPED_TRACE(i);
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(h.plugin, i, &info));
        EXPECT_EQ(info.id, i);
        const std::string name = queryText(reference, effGetParamName, static_cast<VstInt32>(i));
        EXPECT_EQ(info.name, name);
        EXPECT_TRUE(info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        const float fallback = reference.effect()->getParameter(reference.effect(), static_cast<VstInt32>(i));
        // Looked up by name, and anything not found must be continuous, which makes the table
        // above the full list of stepped parameters.
        const auto found = std::find_if(stepped.begin(), stepped.end(), [&](const auto& s) { return s.first == name; });
        if (found != stepped.end()) {
            EXPECT_EQ(info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM), CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM);
            EXPECT_EQ(info.max_value, found->second - 1);
            // With 5 steps a VST 2 default of 0.5 becomes lround(0.5 * 4), step 2.
            EXPECT_EQ(info.default_value, std::lround(fallback * (found->second - 1)));
        } else {
            EXPECT_EQ(info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM), 0u);
            EXPECT_EQ(info.max_value, 1.0);
            EXPECT_EQ(info.default_value, fallback);
        }
        EXPECT_EQ(info.min_value, 0.0);
    }
    clap_param_info_t info{};
    EXPECT_FALSE(params->get_info(h.plugin, 29, &info));
    double value = 0;
    EXPECT_FALSE(params->get_value(h.plugin, 29, &value));
}

// The text of a value is the editor's readout of it, and a readout typed back finds its value.
TEST_F(Params, ParameterTextsGoBothWaysAsTheReadoutShowsThem) {
    claphost::Host& h = newClap();
    const auto* params = h.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    struct Shown {
        clap_id id;
        double value;  // as the host has it: stepped parameters by their step
        const char* text;
    };
    // The texts are compared whole, including the leading space and the brackets.
    const Shown shown[] = {{0, 0.5, " 50%"},        {5, 0.5, "[+00]"}, {25, 0.25, "[1/16]"},
                           {4, 1, "[Sin]"},         {17, 5, "[Saw]"},  {9, 2, "High-pass"},
                           {18, 1, "On"}};
    for (const Shown& s : shown) {
        char text[64] = {};
        ASSERT_TRUE(params->value_to_text(h.plugin, s.id, s.value, text, sizeof text));
        EXPECT_STREQ(text, s.text);
    }
    struct Typed {
        clap_id id;
        const char* text;
        double value;
    };
    // Typed text is matched without regard to case, and with or without the brackets; the answer
    // is the step, not a value from 0 to 1.
    const Typed typed[] = {{4, "sin", 1}, {4, "[SAW]", 4}, {9, "band-pass", 1}, {18, "off", 0}};
    for (const Typed& t : typed) {
        double value = -1;
        ASSERT_TRUE(params->text_to_value(h.plugin, t.id, t.text, &value)) << t.text;
        EXPECT_EQ(value, t.value) << t.text;
    }

    // Every parameter's texts find their way back.
    for (clap_id i = 0; i < 29; ++i) {
        clap_param_info_t info{};
        params->get_info(h.plugin, i, &info);
        for (double v : {0.0, 0.25, 0.5, 0.8, 1.0}) {
            SCOPED_TRACE(std::string(info.name) + " at " + std::to_string(v));
            // Scales v to the parameter's own range and keeps three decimals. With a maximum of 4,
            // 0.8 becomes 3.2, so stepped parameters are also asked about values between two
            // steps.
            const double hostValue = std::round(v * info.max_value * 1000) / 1000;
            char text[64] = {};
            ASSERT_TRUE(params->value_to_text(h.plugin, i, hostValue, text, sizeof text));
            double back = -1;
            ASSERT_TRUE(params->text_to_value(h.plugin, i, text, &back));
            char again[64] = {};
            params->value_to_text(h.plugin, i, back, again, sizeof again);
            // Compares texts and not values: a readout shows fewer digits than the value has, so
            // the value read back may differ while its text may not.
            EXPECT_STREQ(again, text);
        }
        // Room for three characters and the terminator: a longer text has to be cut, still
        // terminated and still answered with success.
        char small[4] = {};
        EXPECT_TRUE(params->value_to_text(h.plugin, i, 0.5, small, sizeof small));
        EXPECT_LT(std::strlen(small), sizeof small);
    }
    double value = 0;
    EXPECT_FALSE(params->text_to_value(h.plugin, 4, "no such form", &value));
    EXPECT_FALSE(params->text_to_value(h.plugin, 0, nullptr, &value));
    char text[8];
    // A value that is not a number has no readout and must be refused, not printed.
    EXPECT_FALSE(params->value_to_text(h.plugin, 0, std::nan(""), text, sizeof text));
    EXPECT_FALSE(params->value_to_text(h.plugin, 29, 0.5, text, sizeof text));
}

TEST_F(Params, ParametersMovedByMidiReachTheHostAsOutputEvents) {
    struct Case {
        const char* name;
        uint8_t status, d1, d2;
        clap_id id;
        double value;
    };
    // The value is what the host should be told, in its own scale. Pitch bend joins two 7-bit
    // halves, 0x7F and 0x7F, into 16383; divided by 16384 this stays just below 1, and the centre
    // 8192 is exactly 0.5.
    const Case cases[] = {
        {"volume controller", 0xB0, 7, 127, 0, 1.0},
        {"pan controller", 0xB0, 10, 0, 1, 0.0},
        {"modulation wheel", 0xB0, 1, 127, 2, 1.0},
        {"pitch bend", 0xE0, 0x7F, 0x7F, 3, 16383.0 / 16384.0},
        {"mapped controller", 0xB0, 25, 127, 9, 2.0},  // Vcf1FilterType's default controller: its last step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        claphost::Host& h = newActiveClap(64);
        // A first block without events shows that the starting values are not reported as changes.
        h.process(64);
        EXPECT_TRUE(h.out.received.empty());
        // Frame 63 is the last of the block; the change must still be told in that same block.
        h.events.add(claphost::midi(63, c.status, c.d1, c.d2));
        h.process(64);
        ASSERT_EQ(h.out.received.size(), 1u);
        EXPECT_EQ(h.out.received[0].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ(h.out.received[0].param, c.id);
        EXPECT_FLOAT_EQ(h.out.received[0].value, c.value);
        h.out.received.clear();
        h.process(64);
        EXPECT_TRUE(h.out.received.empty()) << "told once";
        hosts.clear();
    }

    // A host whose queue is full is told with a later block.
    claphost::Host& h = newActiveClap(64);
    // The output queue now turns events away, so the instrument has to keep the change until a
    // push succeeds.
    h.out.refuse = true;
    h.events.add(claphost::midi(0, 0xB0, 7, 0));
    h.process(64);
    h.out.refuse = false;
    h.process(64);
    ASSERT_EQ(h.out.received.size(), 1u);
    EXPECT_EQ(h.out.received[0].value, 0.0);
}

// Outside processing, flush takes the host's values and tells what the instrument moved.
TEST_F(Params, FlushAppliesValuesWhileInactive) {
    claphost::Host& h = newClap();
    const auto* params = h.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    // 0.125 is exact in binary, so the value read back can be compared for equality.
    h.events.add(claphost::paramValue(0, 7, 0.125));
    h.events.add(claphost::paramValue(0, 9, 1.0));  // Vcf1FilterType's middle step
    // No parameter has id 99: the event must be passed over without disturbing the two before it.
    h.events.add(claphost::paramValue(0, 99, 1.0));
    params->flush(h.plugin, h.events.input(), &h.out.list);
    double value = 0;
    ASSERT_TRUE(params->get_value(h.plugin, 7, &value));
    EXPECT_EQ(value, 0.125);
    ASSERT_TRUE(params->get_value(h.plugin, 9, &value));
    EXPECT_EQ(value, 1.0);
    // Values that came from the host are not sent back to it, which could otherwise be recorded as
    // a second change.
    EXPECT_TRUE(h.out.received.empty());
}

// ---- State -------------------------------------------------------------------------------------

binding::Bank distinctBank() {
    binding::Bank bank;
    bank.current = 77;
    for (int k = 0; k < binding::kProgramCount; ++k) {
        std::snprintf(bank.programs[k].name, binding::kNameSize, "Prog %d", k * 7);
        // Each value is a multiple of 1/256, which a float holds exactly, so it survives the trip
        // through bytes and through double. For program 77 and parameter 7: 2387 + 119 = 2506,
        // modulo 256 is 202, and 202 / 256 = 0.7890625.
        for (int i = 0; i < kParamCount; ++i)
            bank.programs[k].values[i] = static_cast<float>((k * 31 + i * 17) % 256) / 256.0f;
    }
    return bank;
}

TEST_F(State, WholeBankSurvivesAStateRoundTripThroughShortReadsAndWrites) {
    const std::vector<uint8_t> blob = binding::encodeBank(distinctBank());
    claphost::Host& h = newClap();
    Stream in{blob};
    // Seven bytes a call do not line up with four-byte floats, so values are cut across reads and
    // must be put together again.
    in.step = 7;
    ASSERT_TRUE(load(h, in));
    Stream out;
    out.step = 1000;
    const clap_ostream_t o = out.output();
    ASSERT_TRUE(h.extension<clap_plugin_state_t>(CLAP_EXT_STATE)->save(h.plugin, &o));
    // The same bytes must come out for all programs, not only for the current one.
    EXPECT_EQ(out.bytes, blob);
    EXPECT_GE(h.rescans, 1);

    // The current program's values are the instrument's, in a second instance too.
    claphost::Host& other = newClap();
    Stream again{blob};
    ASSERT_TRUE(load(other, again));
    double value = 0;
    other.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(other.plugin, 7, &value);
    // The bank names program 77 as current, so this parameter must read 0.7890625.
    EXPECT_EQ(value, distinctBank().programs[77].values[7]);
    EXPECT_EQ(saved(other), blob);
}

TEST_F(State, DamagedStatesAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> good = binding::encodeBank(distinctBank());
    struct Case {
        const char* name;
        std::function<void(Stream&)> damage;
    };
    // Lives outside the lambda that captures it by reference, and outlasts every call of it.
    const float nan = std::nanf("");
    // Each case spoils one thing in an otherwise good bank. In the read error case a single read
    // may already have taken all the bytes; the -1 then comes with the next read and must still
    // fail the load.
    const std::vector<Case> cases = {
        {"empty", [](Stream& s) { s.bytes.clear(); }},
        {"another tag", [](Stream& s) { s.bytes[0] = 'X'; }},
        {"another version", [](Stream& s) { s.bytes[4] = 2; }},
        {"a byte short", [](Stream& s) { s.bytes.pop_back(); }},
        {"a byte long", [](Stream& s) { s.bytes.push_back(0); }},
        {"a value that is not a number",
         [&](Stream& s) { std::memcpy(s.bytes.data() + binding::kBankHeaderSize + binding::kNameSize, &nan, 4); }},
        {"a read error half way", [](Stream& s) { s.failAt = static_cast<int64_t>(s.bytes.size() / 2); }},
    };
    claphost::Host& h = newClap();
    // The bank of a fresh instance, not the one being loaded, so even a partly applied load would
    // show up as a difference.
    const std::vector<uint8_t> before = saved(h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s{good};
        c.damage(s);
        EXPECT_FALSE(load(h, s));
        EXPECT_EQ(saved(h), before);
    }
    const auto* state = h.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    EXPECT_FALSE(state->load(h.plugin, nullptr));
    EXPECT_FALSE(state->save(h.plugin, nullptr));
    Stream failing;
    // With writes of 64 bytes the first two leave 64 and then 128 bytes; the third finds 128 past
    // 100 and answers -1, so the save fails after a good start.
    failing.failAt = 100;
    failing.step = 64;
    const clap_ostream_t o = failing.output();
    EXPECT_FALSE(state->save(h.plugin, &o));
}

// ---- Lifecycle ---------------------------------------------------------------------------------

TEST_F(Lifecycle, LifecycleRunsInEveryOrderTheFormatAllowsAndRefusesTheRest) {
    claphost::Host& h = newClap();
    EXPECT_EQ(h.process(64), CLAP_PROCESS_ERROR) << "not active";
    EXPECT_FALSE(h.startProcessing());
    // Calls the plug-in directly, past the host's own bookkeeping, so that the plug-in itself has
    // to refuse a rate of 0, a rate that is no number and a block length of 0.
    EXPECT_FALSE(h.plugin->activate(h.plugin, 0, 1, 512));
    EXPECT_FALSE(h.plugin->activate(h.plugin, std::nan(""), 1, 512));
    EXPECT_FALSE(h.plugin->activate(h.plugin, 44100, 1, 0));
    EXPECT_FALSE(h.plugin->init(h.plugin)) << "once only";
    for (int round = 0; round < 3; ++round) {
        // The middle round runs at 96000, so the instance also has to take a new rate when it is
        // activated again.
        ASSERT_TRUE(h.activate(round == 1 ? 96000 : 44100, 512));
        EXPECT_FALSE(h.plugin->activate(h.plugin, 44100, 1, 512)) << "already active";
        EXPECT_EQ(h.process(64), CLAP_PROCESS_ERROR) << "not processing";
        ASSERT_TRUE(h.startProcessing());
        EXPECT_TRUE(h.startProcessing());
        h.events.add(claphost::midi(0, 0x90, 60, 100));
        EXPECT_EQ(h.process(512), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(h.process(513), CLAP_PROCESS_ERROR) << "longer than activate allowed";
        // A block of no frames is allowed and is not an error.
        EXPECT_EQ(h.process(0), CLAP_PROCESS_CONTINUE);
        // Tried here while processing with a note held, and again below after processing has
        // stopped.
        h.plugin->reset(h.plugin);
        h.process(512);
        h.stopProcessing();
        h.stopProcessing();
        h.plugin->reset(h.plugin);
        h.plugin->deactivate(h.plugin);
        h.plugin->deactivate(h.plugin);
        // The plug-in was deactivated directly, so the host's own record is set by hand; otherwise
        // it would still count the instance as active.
        h.active = false;
    }
    // Destroyed while processing: the host's own fault, handled.
    ASSERT_TRUE(h.activate(44100, 512));
    ASSERT_TRUE(h.startProcessing());
    h.plugin->destroy(h.plugin);
    // The host object lives on until TearDown, and a pointer left here would dangle.
    h.plugin = nullptr;
}

// Main-thread calls from another thread (as the host's thread-check tells) are refused.
TEST_F(Lifecycle, MainThreadCallsFromAnotherThreadAreRefused) {
    claphost::Host& h = newClap();
    // No second thread is started: the flag changes what the host's thread check answers, and the
    // plug-in must go by that answer.
    h.mainThread = false;
    EXPECT_FALSE(h.plugin->activate(h.plugin, 44100, 1, 512));
    Stream s;
    const clap_ostream_t o = s.output();
    EXPECT_FALSE(h.extension<clap_plugin_state_t>(CLAP_EXT_STATE)->save(h.plugin, &o));
    EXPECT_FALSE(h.extension<clap_plugin_gui_t>(CLAP_EXT_GUI)->create(h.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(h.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD)
                     ->from_location(h.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "1"));
    h.mainThread = true;
    // The refused calls must have left the instance usable, so the same activation now succeeds.
    EXPECT_TRUE(h.activate(44100, 512));

    // Destroyed from another thread with its editor created: the host's timer goes with it.
    claphost::Host& g = newClap();
    const auto* gui = g.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    const char* api = nullptr;
    bool floating = false;
    ASSERT_TRUE(gui->get_preferred_api(g.plugin, &api, &floating));
    ASSERT_TRUE(gui->create(g.plugin, api, false));
    // Creating the editor registers one timer with the host.
    EXPECT_EQ(g.timers.size(), 1u);
    g.mainThread = false;
    g.destroy();
    // A timer left behind would have the host call into an instance that no longer exists.
    EXPECT_TRUE(g.timers.empty());
}

// ---- Threads -----------------------------------------------------------------------------------

class Threads : public ClapTest {};

// A host saves and loads the state and loads presets on its main thread while its audio thread
// plays notes and moves controllers: every block stays finite, every save is a whole bank.
TEST_F(Threads, StateAndPresetsOnTheMainThreadWhileTheAudioThreadPlays) {
    claphost::Host& h = newClap();
    ASSERT_TRUE(h.activate(kRate, 256));
    ASSERT_TRUE(h.startProcessing());
    const std::vector<uint8_t> blob = binding::encodeBank(distinctBank());
    std::atomic<bool> done{false};
    std::atomic<long> nonFinite{0};
    // The thread brings its own buffers and event queues instead of the host object's, so the
    // plug-in is what the two threads really share.
    std::thread audio([&] {
        std::vector<float> l(256), r(256);
        float* channels[2] = {l.data(), r.data()};
        clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
        claphost::EventQueue events;
        claphost::OutputEvents told;
        // Runs at least 200 blocks, even if the main thread finishes its rounds sooner.
        for (int block = 0; !done.load() || block < 200; ++block) {
            events.clear();
            events.add(claphost::midi(0, 0x90, 40 + block % 40, 100));
            // Sweeps the volume, a parameter that the bank and preset loads write too, so both
            // threads change the same value.
            events.add(claphost::midi(100, 0xB0, 7, block % 128));
            // Releases the key started 20 blocks earlier: block 20 starts key 60 and releases key
            // 40, which began in block 0. About 20 keys are down at a time, more than the eight
            // voices, so notes also have to compete for voices.
            events.add(claphost::midi(200, 0x80, 40 + (block + 20) % 40, 0));
            clap_process_t p{block * 256, 256, nullptr, nullptr, &output, 0, 1, events.input(), &told.list};
            h.plugin->process(h.plugin, &p);
            for (float v : l)
                if (!std::isfinite(v)) ++nonFinite;
            // Emptied each block, or the list would grow for as long as the thread runs.
            told.received.clear();
        }
    });
    const auto* presets = h.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    const auto* params = h.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    // Only EXPECT is used inside the loop: an ASSERT would return with the thread still joinable,
    // and destroying it then ends the whole program.
    for (int round = 0; round < 6; ++round) {
        Stream in{blob};
        EXPECT_TRUE(load(h, in));
        presets->from_location(h.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, std::to_string(round).c_str());
        const std::vector<uint8_t> bank = saved(h);
        binding::Bank decoded;
        std::string reason;
        // The audio thread keeps moving values, so the bank cannot be compared with a fixed one;
        // that it decodes shows it was saved whole.
        EXPECT_TRUE(binding::decodeBank(bank.data(), bank.size(), decoded, reason)) << reason;
        double value = 0;
        params->get_value(h.plugin, 0, &value);
    }
    // The thread must have ended before processing is stopped, since it calls process until it
    // sees this flag.
    done = true;
    audio.join();
    h.stopProcessing();
    EXPECT_EQ(nonFinite.load(), 0);
}

}  // namespace
