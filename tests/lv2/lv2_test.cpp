// Brisklet.lv2 as an LV2 host sees it: loaded by its URI through lilv from a copy of the built
// bundle, compared sample for sample with the same Brisklet.so driven as a VST 2 plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "binding/BankState.h"
#include "tests/lv2/Lv2Host.h"
#include "tests/support/EventList.h"
#include "tests/support/Vst2Reference.h"
#include "tools/Demo.h"
#include "tools/HostQueries.h"
#include "tools/PluginHost.h"
#include "tools/Renderer.h"

namespace fs = std::filesystem;

namespace {

// Both renderings fall back on this one rate. A sample for sample comparison means nothing unless
// the two plug-ins run at the same rate.
constexpr double kRate = 44100;

using support::Block;
using support::energy;
using support::firstDifference;
using support::Midi;
using support::phrase;
using support::Script;
using Sound = support::Stereo;

// Owns what a test creates. newVst and newLv2 hand out references into vectors of pointers, so
// adding another host does not move earlier ones; a reference ends when its vector is cleared, as
// the tests that loop over cases do after each round.
class Lv2Test : public ::testing::Test {
protected:
    // A failed ASSERT returns from here before previousFolder is set, and TearDown takes the empty
    // path as the sign that the current folder was never changed.
    void SetUp() override {
        world = std::make_unique<lv2host::World>(BRISKLET_LV2_BUNDLE);
        ASSERT_NE(world->plugin, nullptr) << "no plug-in " << kPluginUri << " in the bundle";
        // debug.log lands in the current folder: the copy's.
        previousFolder = fs::current_path();
        fs::current_path(world->folder.path);
    }
    // The order matters: the instances were made from the world and go first, then the process
    // steps out of the world's folder, and the world itself goes last.
    void TearDown() override {
        vst.clear();
        lv2.clear();
        if (!previousFolder.empty()) fs::current_path(previousFolder);
        world.reset();
    }

    // The binary inside the world's own copy of the bundle, so the VST 2 side and the LV2 side run
    // the same file.
    std::string library() const { return (world->folder.path / "Brisklet.lv2" / "Brisklet.so").string(); }

    PluginHost& newVst() {
        std::string error;
        vst.push_back(PluginHost::load(library(), error));
        EXPECT_NE(vst.back(), nullptr) << error;
        return *vst.back();
    }
    // Makes an instance ready to play: ports are connected before activate, and no block has run
    // yet. The default of 4096 frames is as long as the longest block in the odd-length script
    // below.
    lv2host::Instance& newLv2(uint32_t maxFrames = 4096, double rate = kRate) {
        lv2.push_back(std::make_unique<lv2host::Instance>(*world, rate));
        lv2host::Instance& i = *lv2.back();
        EXPECT_TRUE(i.ok());
        i.connectAll(maxFrames);
        i.activate();
        return i;
    }

    // Finds a preset by its URI, not by its place in the list, so the order in which the world
    // returns presets does not matter: program 3 is the one whose URI ends in "#preset3". The list
    // is read on first use and kept for the rest of the test.
    const lv2host::Preset& preset(int program) {
        if (presets.empty()) presets = world->presets();
        const std::string uri = std::string(kPluginUri) + "#preset" + std::to_string(program);
        for (const auto& p : presets)
            if (p.uri == uri) return p;
        ADD_FAILURE() << "no preset " << uri;
        return presets.front();
    }

    // The VST 2 rendering of a script, with a rolling transport at tempo (0: no tempo).
    static Sound renderVst(PluginHost& host, const Script& script, double tempo, double rate = kRate) {
        return support::renderVst(host, script, tempo, rate);
    }

    // The LV2 rendering of the same script: a program switch applies its preset's port values; the
    // transport is one time:Position at the start (as beat, or as bar and beat in the bar).
    Sound renderLv2(lv2host::Instance& i, const Script& script, double tempo, bool asBarBeat = false) {
        // Collects the output block by block. The instance's buffers are written again by the next
        // run, so each block is appended before the loop goes on.
        Sound out;
        bool first = true;
        for (const Block& b : script) {
            // A negative program means no switch in this block. Otherwise all control ports are
            // overwritten before the block runs, which puts the change at the block's start.
            if (b.program >= 0) std::memcpy(i.controls, preset(b.program).values, sizeof i.controls);
            // Sent ahead of the block's notes, since it lies at frame 0 and events are added in
            // time order. A beat of -1 selects the other form, bar 0 and beat 0 in the bar. With
            // tempo 0 nothing is sent and the instance plays without any transport.
            if (first && tempo > 0) i.position(0, static_cast<float>(tempo), 1, asBarBeat ? -1 : 0.0, 0, 0);
            first = false;
            for (const Midi& m : b.midi) i.midi(m.frame, m.status, m.d1, m.d2);
            i.run(b.frames);
            out.append(i.left.data(), i.right.data(), b.frames);
        }
        return out;
    }

    // The bank as the instance saves it, through its state interface.
    std::vector<uint8_t> savedBlob(lv2host::Instance& i) {
        // The store callback is a plain C function and cannot capture, so the wanted key and the
        // place for the result travel through its handle.
        struct Saved {
            std::vector<uint8_t> blob;
            LV2_URID key;
        } saved{{}, world->urids.map(kBankStateUri)};
        i.stateInterface()->save(
            i.instance->lv2_handle,
            [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) {
                auto* s = static_cast<Saved*>(h);
                // The bytes are copied here because the plug-in's pointer need not outlive the
                // callback. Values under other keys are accepted and dropped, so a blob that stays
                // empty means the bank was not stored.
                if (key == s->key) s->blob.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
                return LV2_STATE_SUCCESS;
            },
            &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return saved.blob;
    }
    // Decodes what savedBlob returns, so each test that looks at a bank also checks that the saved
    // bytes form a valid one.
    binding::Bank savedBank(lv2host::Instance& i) {
        const std::vector<uint8_t> blob = savedBlob(i);
        binding::Bank bank;
        std::string reason;
        EXPECT_TRUE(binding::decodeBank(blob.data(), blob.size(), bank, reason)) << reason;
        return bank;
    }
    // Hands the instance a state holding value under key with type.
    LV2_State_Status restoreBlob(lv2host::Instance& i, const std::vector<uint8_t>& value, const char* type,
                                 const char* key = kBankStateUri) {
        // Holds a pointer to the caller's bytes, not a copy. They stay in place until restore
        // returns, which is as long as the plug-in may read them.
        struct Offered {
            const std::vector<uint8_t>* value;
            LV2_URID key, type;
        } offered{&value, world->urids.map(key), world->urids.map(type)};
        return i.stateInterface()->restore(
            i.instance->lv2_handle,
            [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
                auto* o = static_cast<Offered*>(h);
                // Null is how a host says that it has nothing under this key. The "unknown key
                // only" case below relies on it.
                if (key != o->key) return nullptr;
                *size = o->value->size(), *type = o->type, *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return o->value->data();
            },
            &offered, 0, nullptr);
    }

    // Declared before the instances and so destroyed after them, should TearDown not have emptied
    // the vectors.
    std::unique_ptr<lv2host::World> world;
    fs::path previousFolder;
    std::vector<std::unique_ptr<PluginHost>> vst;
    std::vector<std::unique_ptr<lv2host::Instance>> lv2;
    // Filled by preset() on its first call; empty means not read yet.
    std::vector<lv2host::Preset> presets;
};

// Lists the port's classes as the ends of their URIs, in the order of the array below whatever the
// order in the bundle: a control input gives "#InputPort #ControlPort". A class outside the array
// leaves no trace in the text.
std::string portClass(const lv2host::World& w, uint32_t index) {
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, index);
    std::string out;
    for (const char* uri : {LV2_CORE__InputPort, LV2_CORE__OutputPort, LV2_CORE__ControlPort, LV2_CORE__AudioPort,
                            LV2_ATOM__AtomPort}) {
        LilvNode* n = lilv_new_uri(w.world, uri);
        if (lilv_port_is_a(w.plugin, port, n)) out += std::string(out.empty() ? "" : " ") + std::strrchr(uri, '#');
        lilv_node_free(n);
    }
    return out;
}

}  // namespace

TEST_F(Lv2Test, PortsCarryTheParameterTableAndTheDefaultProgram) {
    PluginHost& host = newVst();
    // Stops the test on a wrong count, since the loop and the checks after it fetch ports by
    // index.
    ASSERT_EQ(lilv_plugin_get_num_ports(world->plugin), kPortCount);
    for (uint32_t i = 0; i < kParamPortCount; ++i) {
        SCOPED_TRACE(i);
        const LilvPort* port = lilv_plugin_get_port_by_index(world->plugin, i);
        const std::string name = queryText(host, effGetParamName, static_cast<VstInt32>(i));
        EXPECT_EQ(world->symbols[i], name);
        LilvNode* portName = lilv_port_get_name(world->plugin, port);
        EXPECT_EQ(std::string(lilv_node_as_string(portName)), name);
        lilv_node_free(portName);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(world->plugin, port, &def, &min, &max);
        EXPECT_EQ(lilv_node_as_float(min), 0.0f);
        EXPECT_EQ(lilv_node_as_float(max), 1.0f);
        // The host is new and no program has been switched, so getParameter gives the values a
        // fresh VST 2 instance starts with. The comparison is exact: the text in the bundle must
        // read back as the same float.
        EXPECT_EQ(lilv_node_as_float(def), host.effect()->getParameter(host.effect(), static_cast<VstInt32>(i)));
        lilv_node_free(def), lilv_node_free(min), lilv_node_free(max);
        EXPECT_EQ(portClass(*world, i), "#InputPort #ControlPort");
    }
    EXPECT_EQ(portClass(*world, kEventsPort), "#InputPort #AtomPort");
    EXPECT_EQ(portClass(*world, kLeftPort), "#OutputPort #AudioPort");
    EXPECT_EQ(portClass(*world, kRightPort), "#OutputPort #AudioPort");
    EXPECT_EQ(portClass(*world, kNotifyPort), "#OutputPort #AtomPort");

    // Stepped parameters: their display texts at the values that show them.
    struct Stepped {
        const char* symbol;
        bool enumeration;
        std::vector<std::string> labels;
    };
    // Labels stand in the order of their values. An empty list, as for Vcf1Cutoff, demands that
    // the port has no scale points at all.
    const Stepped stepped[] = {
        {"Osc1Form", true, {"[Rnd]", "[Sin]", "[Tri]", "[Sqr]", "[Saw]"}},
        {"Lfo1Form", true, {"[Rnd]", "[Sin]", "[Tri]", "[Sqr]", "[Ramp]", "[Saw]"}},
        {"Vcf1FilterType", true, {"Low-pass", "Band-pass", "High-pass"}},
        {"Lfo1Sync", true, {"Off", "On"}},
        {"DelayTime", false, {"[1/32]", "[1/24]", "[1/16]", "[1/12]", "[1/8]", "[1/6]", "[1/4]", "[1/3]", "[1/2]", "[1/1]"}},
        {"Vcf1Cutoff", false, {}},
    };
    LilvNode* enumeration = lilv_new_uri(world->world, LV2_CORE__enumeration);
    for (const Stepped& s : stepped) {
        SCOPED_TRACE(s.symbol);
        LilvNode* symbol = lilv_new_string(world->world, s.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(world->plugin, symbol);
        lilv_node_free(symbol);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(lilv_port_has_property(world->plugin, port, enumeration), s.enumeration);
        LilvScalePoints* points = lilv_port_get_scale_points(world->plugin, port);
        std::vector<std::pair<float, std::string>> found;
        LILV_FOREACH (scale_points, p, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, p);
            // Value and label are copied out, because the collection that owns the nodes is freed
            // right after the loop.
            found.push_back({lilv_node_as_float(lilv_scale_point_get_value(point)),
                             lilv_node_as_string(lilv_scale_point_get_label(point))});
        }
        lilv_scale_points_free(points);
        // The scale points come in no promised order, so they are sorted by value before being
        // matched with the labels.
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found.size(), s.labels.size());
        for (size_t k = 0; k < found.size(); ++k) {
            // The values divide 0..1 evenly: five labels sit at 0, 0.25, 0.5, 0.75 and 1, ten
            // labels at k / 9. With no labels the loop body never runs, so the divisor is not
            // formed from an empty list.
            EXPECT_FLOAT_EQ(found[k].first, static_cast<float>(k) / static_cast<float>(found.size() - 1));
            EXPECT_EQ(found[k].second, s.labels[k]);
        }
    }
    lilv_node_free(enumeration);
}

TEST_F(Lv2Test, PresetsAreTheFactoryProgramsWithTheirNamesAndValues) {
    PluginHost& host = newVst();
    const std::vector<lv2host::Preset> list = world->presets();
    ASSERT_EQ(list.size(), 11u);
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        const lv2host::Preset& p = preset(k);
        EXPECT_EQ(p.label, programName(host, k));
        // getParameter reads the current program, so the switch has to come before the values are
        // compared.
        host.dispatch(effSetProgram, 0, k);
        for (int i = 0; i < 29; ++i) EXPECT_EQ(p.values[i], host.effect()->getParameter(host.effect(), i)) << i;
    }
}

TEST_F(Lv2Test, DemoSoundsAsInTheVst2Build) {
    // The same events in the same blocks; program switches become their presets.
    const support::DemoReference demo = support::renderDemo(newVst(), kRate);
    const Sound played = renderLv2(newLv2(), demo.script, demo.tempo);
    // Two silent renderings would also be equal, so the sound must first be shown to be there. The
    // -1 in the next check means that no sample differs.
    EXPECT_GT(energy(played), 1.0);
    EXPECT_EQ(firstDifference(played, demo.expected), -1);
}

TEST_F(Lv2Test, EveryFactoryPresetSoundsAsItsProgram) {
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(preset(k).label);
        // The script carries program k in both renderings: the VST 2 host switches to it, while
        // renderLv2 copies the values of preset k into the ports.
        const Sound expected = renderVst(newVst(), phrase(512, k), 120);
        const Sound played = renderLv2(newLv2(), phrase(512, k), 120);
        EXPECT_GT(energy(played), 1e-3);
        EXPECT_EQ(firstDifference(played, expected), -1);
        // The next program starts on new instances, so no tail, voice or controller position
        // carries over from this one.
        vst.clear(), lv2.clear();
    }
}

// Blocks of odd lengths, events at a block's first and last frames, with and without a position.
TEST_F(Lv2Test, OddBlocksAndEdgeFramesSoundAsInTheVst2Build) {
    Script odd;
    // Lengths from a single frame up to 4096, with neighbours on both sides of 88 and 256. The
    // last four blocks carry no events, so the sound after the final releases is compared too.
    const uint32_t lengths[] = {1, 7, 88, 89, 255, 256, 257, 1000, 4096, 3, 511, 2000, 4096, 4096, 4096, 4096};
    for (uint32_t n : lengths) odd.push_back({n, {}});
    odd[0].program = 5;  // "Pitz It": a tempo-synced LFO and an echo
    odd[0].midi = {{0, 0x90, 48, 127}};
    // Block 2 is 88 frames long, so its notes fall on its first frame, 0, and its last, 87. The
    // later events also sit on last frames: 254 of 255, 999 of 1000, 2 of 3 and 1999 of 2000.
    odd[2].midi = {{0, 0x90, 55, 100}, {87, 0x90, 60, 100}};
    odd[4].midi = {{254, 0xB0, 1, 127}};
    odd[7].midi = {{999, 0x80, 48, 0}, {999, 0x80, 55, 0}};
    odd[9].midi = {{2, 0x90, 72, 90}};
    odd[11].midi = {{1999, 0x80, 72, 0}, {1999, 0x80, 60, 0}};

    struct Case {
        const char* name;
        double tempo;
        bool asBarBeat;
    };
    for (const Case& c : {Case{"no position", 0, false}, Case{"beat", 97, false}, Case{"bar and beat", 132, true}}) {
        SCOPED_TRACE(c.name);
        const Sound expected = renderVst(newVst(), odd, c.tempo);
        const Sound played = renderLv2(newLv2(), odd, c.tempo, c.asBarBeat);
        EXPECT_GT(energy(played), 1e-3);
        EXPECT_EQ(firstDifference(played, expected), -1);
        vst.clear(), lv2.clear();
    }
}

TEST_F(Lv2Test, PortsConnectedLateAndLeftOutPlayNothingUntilConnected) {
    // Built by hand because newLv2 would connect all ports before activating, and this test needs
    // them to arrive one group at a time.
    lv2.push_back(std::make_unique<lv2host::Instance>(*world, kRate));
    lv2host::Instance& i = *lv2.back();
    ASSERT_TRUE(i.ok());
    i.activate();
    i.run(64);  // nothing connected
    i.connectControls();
    i.run(64);
    i.connectAudio(512);
    i.run(512);  // no events port yet
    i.connectEvents();
    // The first note is sent only once the events port exists. Sound is then measured in the
    // second block after it, as the buffers hold just the latest run.
    i.midi(0, 0x90, 60, 100);
    i.run(512);
    i.run(512);
    Sound s;
    s.append(i.left.data(), i.right.data(), 512);
    EXPECT_GT(energy(s), 1e-6);
    for (float v : s.left) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(Lv2Test, ParametersMovedByMidiAreReportedAndNotPulledBack) {
    struct Case {
        const char* name;
        uint8_t status, d1, d2;
        int index;
        float value;
    };
    // A controller at 127 gives exactly 1. Pitch bend has 14 bits: the two 0x7F bytes make 16383,
    // and over 16384 that is just below 1, a value a float holds exactly, so equality can be
    // tested.
    const Case cases[] = {
        {"volume controller", 0xB0, 7, 127, 0, 1.0f},
        {"pan controller", 0xB0, 10, 0, 1, 0.0f},
        {"modulation wheel", 0xB0, 1, 127, 2, 1.0f},
        {"pitch bend", 0xE0, 0x7F, 0x7F, 3, 16383.0f / 16384.0f},
        {"mapped controller", 0xB0, 25, 127, 9, 1.0f},  // Vcf1FilterType's default controller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lv2host::Instance& i = newLv2();
        i.run(64);
        EXPECT_TRUE(i.notifications().empty());
        // Frame 63 is the last of the 64-frame block, yet the change must be reported by that same
        // run and not by the next.
        i.midi(63, c.status, c.d1, c.d2);
        i.run(64);
        const std::vector<lv2host::Instance::Change> changes = i.notifications();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].index, c.index);
        EXPECT_EQ(changes[0].value, c.value);
        // The port still holds its old value: the instrument keeps MIDI's.
        i.run(64);
        EXPECT_TRUE(i.notifications().empty());
        EXPECT_EQ(savedBank(i).programs[0].values[c.index], c.value);
        // A port that changes wins again.
        i.controls[c.index] = 0.25f;
        i.run(64);
        EXPECT_TRUE(i.notifications().empty());
        EXPECT_EQ(savedBank(i).programs[0].values[c.index], 0.25f);
        lv2.clear();
    }
}

TEST_F(Lv2Test, SavedBankComesBackWholeInANewInstance) {
    lv2host::Instance& first = newLv2();
    // Several programs edited and renamed (the VST 2 build's host would do this with program
    // switches), the current one then edited through its ports.
    binding::Bank bank = savedBank(first);
    // The edits touch the program that becomes current (3), the last one with a factory preset
    // (10) and one far beyond the presets (200). From here on `bank` is the expected state and
    // follows each change made to the instance.
    std::strcpy(bank.programs[3].name, "Noisier Tune");
    bank.programs[3].values[7] = 0.125f;
    std::strcpy(bank.programs[200].name, "Far Away");
    for (float& v : bank.programs[200].values) v = 0.375f;
    bank.programs[10].values[26] = 0.0f;
    bank.current = 3;
    ASSERT_EQ(restoreBlob(first, binding::encodeBank(bank), LV2_ATOM__Chunk), LV2_STATE_SUCCESS);
    first.run(64);
    EXPECT_EQ(first.notifications().size(), 29u);  // the restored values reach the host
    // The ports take the restored values, as a host's would after the notifications. That leaves
    // port 8 as the only edit that the next run has to pick up.
    std::memcpy(first.controls, bank.programs[3].values, sizeof first.controls);
    first.controls[8] = 0.875f;  // resonance, edited in the current program
    first.run(64);
    bank.programs[3].values[8] = 0.875f;

    const std::string turtle = first.saveToTurtle();
    lv2host::Instance& second = newLv2();
    ASSERT_TRUE(second.restoreFromTurtle(turtle)) << turtle.substr(0, 400);
    // Compares the encoded bytes, which covers the names, the values of all programs and the
    // current program at once.
    EXPECT_EQ(savedBlob(second), binding::encodeBank(bank));
    std::memcpy(second.controls, first.controls, sizeof first.controls);
    second.run(64), second.run(64);  // as far on as the first

    const Sound a = renderLv2(first, phrase(), 120), b = renderLv2(second, phrase(), 120);
    EXPECT_GT(energy(a), 1e-3);
    EXPECT_EQ(firstDifference(a, b), -1);
}

TEST_F(Lv2Test, DamagedOrForeignStateLeavesTheBankAndPlaysOn) {
    lv2host::Instance& i = newLv2();
    const std::vector<uint8_t> good = savedBlob(i);
    ASSERT_EQ(good.size(), binding::kBankBlobSize);
    // Returns a copy with v written at byte `at`, lowest byte first: word(good, 8, 255) puts FF 00
    // 00 00 into bytes 8 to 11. The blob is taken by value, so `good` stays intact for the other
    // cases.
    auto word = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
        return b;
    };
    const uint32_t nan = 0x7FC00000u;
    struct Case {
        const char* name;
        std::vector<uint8_t> blob;
        const char* type;
        const char* key;
    };
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1), longer = good, empty;
    longer.push_back(0);
    // Each case spoils one thing in an otherwise good state. The first five change one header word
    // each, at bytes 0, 4, 8, 12 and 16. The NaN goes to program 5, past the 24 bytes of its name
    // and two floats, so it is value 2 of a program other than the first.
    const Case cases[] = {
        {"foreign tag", word(good, 0, 0x58585858u), LV2_ATOM__Chunk, kBankStateUri},
        {"later version", word(good, 4, 2), LV2_ATOM__Chunk, kBankStateUri},
        {"fewer programs", word(good, 8, 255), LV2_ATOM__Chunk, kBankStateUri},
        {"more parameters", word(good, 12, 30), LV2_ATOM__Chunk, kBankStateUri},
        {"current program out of range", word(good, 16, 256), LV2_ATOM__Chunk, kBankStateUri},
        {"one byte short", shorter, LV2_ATOM__Chunk, kBankStateUri},
        {"one byte too many", longer, LV2_ATOM__Chunk, kBankStateUri},
        {"empty", empty, LV2_ATOM__Chunk, kBankStateUri},
        {"not a number", word(good, binding::kBankHeaderSize + 5 * binding::kProgramSize + 24 + 8, nan), LV2_ATOM__Chunk,
         kBankStateUri},
        {"not a chunk", good, LV2_ATOM__String, kBankStateUri},
        {"unknown key only", good, LV2_ATOM__Chunk, "urn:elsewhere:bank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The returned status is left open here. What counts is that the bank is byte for byte the
        // old one and that the same instance still sounds a note.
        restoreBlob(i, c.blob, c.type, c.key);
        EXPECT_EQ(savedBlob(i), good);
        i.midi(0, 0x90, 60, 100);
        i.run(512);
        Sound s;
        s.append(i.left.data(), i.right.data(), 512);
        EXPECT_GT(energy(s), 0.0);
        i.midi(0, 0x80, 60, 0);
        i.run(512);
    }

    // Values outside 0..1 are clamped and a name without its terminator is cut.
    binding::Bank bank = savedBank(i);
    std::vector<uint8_t> odd = binding::encodeBank(bank);
    // Start of program 7 in the blob. Its name field is filled to the last byte with no
    // terminator, and value n lies at 24 + 4 * n from here. Reading back gives 23 letters, 1.5 as
    // 1 and -0.25 as 0.
    const size_t program7 = binding::kBankHeaderSize + 7 * binding::kProgramSize;
    std::memset(odd.data() + program7, 'x', binding::kNameSize);
    odd = word(odd, program7 + 24 + 4 * 0, std::bit_cast<uint32_t>(1.5f));
    odd = word(odd, program7 + 24 + 4 * 1, std::bit_cast<uint32_t>(-0.25f));
    ASSERT_EQ(restoreBlob(i, odd, LV2_ATOM__Chunk), LV2_STATE_SUCCESS);
    const binding::Bank read = savedBank(i);
    EXPECT_EQ(std::string(read.programs[7].name), std::string(23, 'x'));
    EXPECT_EQ(read.programs[7].values[0], 1.0f);
    EXPECT_EQ(read.programs[7].values[1], 0.0f);
}

// More events than one hand-over holds, times beyond the block, system messages and a port that
// holds no number: the instance plays on and keeps what it can.
TEST_F(Lv2Test, FloodedOrMalformedInputKeepsPlaying) {
    lv2host::Instance& i = newLv2();
    // Three events share each frame, so 1500 of them reach frame 499 and still lie inside the
    // 512-frame block. The events after the loop follow in time order.
    for (uint32_t k = 0; k < 1500; ++k) i.midi(k / 3, (k % 2) ? 0x80 : 0x90, 40 + k % 40, 100);
    i.midi(511, 0xF8, 0, 0);  // clock
    i.midi(511, 0x90, 64, 100);
    i.midi(9000, 0x90, 67, 100);  // past the block's end: played at its last frame
    i.controls[7] = std::nanf("");
    i.run(512);
    i.run(512);
    Sound s;
    s.append(i.left.data(), i.right.data(), 512);
    for (float v : s.left) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(energy(s), 1e-6);
    const binding::Bank bank = savedBank(i);
    // No program was switched, so the bank's first program must still hold the preset's value for
    // the port that was given a NaN.
    EXPECT_EQ(bank.programs[0].values[7], preset(0).values[7]);  // the NaN was not taken
}

TEST_F(Lv2Test, SampleRateComesFromTheHostAndRatesTheInstrumentCannotPlayAreRefused) {
    // 8000 and 768000 must play, while 7999 and 1e6 below must be refused. Each rate is given to
    // both plug-ins, so the renderings remain comparable.
    for (double rate : {8000.0, 96000.0, 768000.0}) {
        SCOPED_TRACE(rate);
        const Sound expected = renderVst(newVst(), phrase(512, 8), 120, rate);
        const Sound played = renderLv2(newLv2(4096, rate), phrase(512, 8), 120);
        EXPECT_EQ(firstDifference(played, expected), -1);
        vst.clear(), lv2.clear();
    }
    for (double rate : {0.0, -44100.0, 7999.0, 1e6, std::nan("")}) {
        // Constructed directly, since newLv2 expects success and would go on to connect and
        // activate an instance that does not exist.
        lv2host::Instance refused(*world, rate);
        EXPECT_FALSE(refused.ok()) << rate;
    }
}

// A host may save while the audio thread plays and MIDI moves parameters.
class Threads : public Lv2Test {};
// One thread runs 400 blocks of 256 frames with two controllers moving in each, while the test's
// own thread saves again and again through the state interface. savedBank fails the test if a blob
// taken in the middle of this does not decode.
TEST_F(Threads, SaveWhilePlaying) {
    lv2host::Instance& i = newLv2();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int block = 0; block < 400; ++block) {
            i.midi(0, 0xB0, 7, static_cast<uint8_t>(block % 128));
            i.midi(10, 0xB0, 26, static_cast<uint8_t>((block * 7) % 128));  // mapped: Eg1Attack
            i.run(256);
        }
        done = true;
    });
    int saves = 0;
    // Goes on until the audio thread is through, but for at least 20 saves, in case that thread
    // finishes first.
    while (!done || saves < 20) {
        const binding::Bank bank = savedBank(i);
        EXPECT_GE(bank.programs[0].values[0], 0.0f);
        ++saves;
    }
    // The thread uses `i` and `done` by reference, so it must end before this function returns and
    // TearDown frees the instance.
    audio.join();
}
