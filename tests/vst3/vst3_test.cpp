// Brisklet.vst3 as a VST 3 host sees it: loaded from a copy of the built bundle through
// GetPluginFactory, compared sample for sample with the VST 2 build (Brisklet.so, driven through
// its entry point) given the same events in the same blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "binding/BankState.h"
#include "tests/support/EventList.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Vst2Reference.h"
#include "tests/vst3/Vst3Host.h"
#include "tools/Demo.h"
#include "tools/HostQueries.h"
#include "tools/PluginHost.h"
#include "tools/Renderer.h"

namespace fs = std::filesystem;
using namespace vst3host;

namespace {

// Plays the same scripts through two builds of one instrument and requires identical samples, then
// checks the answers a VST 3 host gets about classes, buses, parameters, programs, controller
// mapping, saved state and life cycle. The fixture makes plug-ins on demand and owns them until
// teardown. A script is a list of blocks holding MIDI, parameter changes and perhaps a program
// switch; one renderer per format turns it into calls and collects stereo sound. Sound comparisons
// start from fresh plug-ins, so no tail or edit carries over. Tests that need the programs
// themselves decode the component's saved state.
constexpr double kRate = 44100;
// The ids are contiguous: 0 to 28 are the instrument's own parameters, 29 the program, 30 to 157
// the 128 MIDI controllers and 158 the bend, which gives the 159 that the parameter test counts.
// Controller 74, for example, is parameter 104.
constexpr ParamID kProgramParam = 29;
constexpr ParamID kFirstControllerParam = 30;
constexpr ParamID kPitchBendParam = 158;

using support::Block;
using support::Change;
using support::energy;
using support::firstDifference;
using support::Midi;
using support::Script;
using Sound = support::Stereo;

// The shared phrase with its events moved within the block, as hosts give them.
Script phrase(uint32_t blockFrames = 512, int program = -1) {
    Script s = support::phrase(blockFrames, program);
    // An event past the end of its block moves to the last frame: in one-frame blocks everything
    // lands on frame 0. Clamping keeps the events' order. blockFrames must be at least 1, because
    // the subtraction is unsigned and 0 would wrap to a huge limit.
    for (Block& b : s)
        for (Midi& m : b.midi) m.frame = std::min(m.frame, blockFrames - 1);
    return s;
}

// Gives each test its own copy of both builds in a temporary folder, so a test may write files
// beside the module without touching the build output.
class Vst3Test : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(BRISKLET_VST3_BUNDLE, folder.path / "Brisklet.vst3", fs::copy_options::recursive);
        // fs::copy does not create a missing parent folder, so this has to come before the library
        // is copied.
        fs::create_directories(folder.path / "vst2");
        fs::copy(BRISKLET_VST2_LIBRARY, vst2Library());
        // Taken before the switch below, since TearDown needs the old folder to go back to.
        previousFolder = fs::current_path();
        fs::current_path(folder.path);  // debug.log lands here
    }
    // Instances go before the module because their code lives in it; unloading first would leave
    // their destructors nothing to run. The working directory is put back before the temporary
    // folder's own destructor runs.
    void TearDown() override {
        instances.clear();
        vst.clear();
        module.reset();
        fs::current_path(previousFolder);
    }

#if defined(_WIN32)
    fs::path moduleFolder() const { return folder.path / "Brisklet.vst3" / "Contents" / BRISKLET_VST3_ARCH; }
    fs::path modulePath() const { return moduleFolder() / "Brisklet.vst3"; }
    fs::path vst2Library() const { return folder.path / "vst2" / "Brisklet.dll"; }
#else
    fs::path moduleFolder() const { return folder.path / "Brisklet.vst3" / "Contents" / "x86_64-linux"; }
    fs::path modulePath() const { return moduleFolder() / "Brisklet.so"; }
    fs::path vst2Library() const { return folder.path / "vst2" / "Brisklet.so"; }
#endif

    // Loads at the first call and hands back the same module afterwards, so a test's instances
    // share one module. The late load also lets a test put a settings file beside the module
    // first.
    Module& loaded() {
        if (!module) {
            std::string error;
            module = Module::load(modulePath().string(), error);
            EXPECT_NE(module, nullptr) << error;
        }
        return *module;
    }
    // The fixture keeps ownership. The reference stays valid when more instances are added,
    // because the vector moves pointers and not the instances. With start false, setup and
    // activation are left to the test.
    Instance& newInstance(bool start = true, int32 maxBlock = 4096, double rate = kRate) {
        std::string error;
        instances.push_back(Instance::create(loaded(), error));
        EXPECT_NE(instances.back(), nullptr) << error;
        if (start) {
            EXPECT_TRUE(instances.back()->start(rate, maxBlock));
        }
        return *instances.back();
    }
    // Each call loads the library through a new host object, owned by the fixture like the
    // instances above.
    PluginHost& newVst() {
        std::string error;
        vst.push_back(PluginHost::load(vst2Library().string(), error));
        EXPECT_NE(vst.back(), nullptr) << error;
        return *vst.back();
    }

    // The VST 2 rendering of a script: a block's program switch before it, its changes splitting
    // it at their frames, its MIDI in one list; a rolling transport at tempo.
    static Sound renderVst(PluginHost& host, const Script& script, double tempo) {
        // The last two arguments equal newInstance's default rate and largest block, so both
        // builds are set up with the same numbers.
        return support::renderVst(host, script, tempo, kRate, 4096);
    }

    // The VST 3 rendering of the same script: notes as note events, controllers and bend through
    // the MIDI mapping's parameters, a program switch as the program parameter at the block's
    // start, the transport as a process context per block (the VST 2 host's arithmetic).
    static Sound renderVst3(Instance& i, const Script& script, double tempo) {
        Sound out;
        // Zeroed, so the transport starts at sample 0 and beat 0 for each rendering.
        ProcessContext context{};
        context.sampleRate = kRate;
        context.tempo = tempo;
        context.timeSigNumerator = context.timeSigDenominator = 4;
        // At tempo 0 no flag is set: the transport is stopped and neither tempo nor position is
        // marked valid, which is how the "no tempo" case reaches the plug-in.
        context.state = tempo > 0 ? ProcessContext::kPlaying | ProcessContext::kTempoValid |
                                        ProcessContext::kProjectTimeMusicValid | ProcessContext::kTimeSigValid
                                  : 0;
        for (const Block& b : script) {
            EventList events;
            ParamChanges changes;
            // A negative program means no switch. The parameter has 255 steps, so program 7 is
            // sent as 7/255. It goes in at frame 0, ahead of the block's other changes, so these
            // apply to the new program.
            if (b.program >= 0) changes.add(kProgramParam, 0, b.program / 255.0);
            // The script's parameter numbers are VST 2 indices and serve unchanged as ids, since
            // both builds number the first 29 alike.
            for (const Change& c : b.changes) changes.add(static_cast<ParamID>(c.param), static_cast<int32>(c.frame), c.value);
            for (const Midi& m : b.midi) {
                // The high four bits are the kind of message and the low four the channel: 0x93 is
                // a note-on on channel 3, counting from 0.
                const uint8_t status = m.status & 0xF0;
                const int32 at = static_cast<int32>(m.frame);
                // In MIDI a note-on with velocity 0 is a note-off, so it falls through to the next
                // branch. Velocities are scaled to 0..1: 127 becomes 1.0. The bend's two 7-bit
                // halves join into 0..16383 in the same way, so its centre, 8192, becomes just
                // over 0.5.
                if (status == 0x90 && m.d2 > 0) events.noteOn(at, m.d1, m.d2 / 127.0f, m.status & 0x0F);
                else if (status == 0x80 || status == 0x90) events.noteOff(at, m.d1, m.d2 / 127.0f, m.status & 0x0F);
                else if (status == 0xB0) changes.add(kFirstControllerParam + m.d1, at, m.d2 / 127.0);
                else if (status == 0xE0) changes.add(kPitchBendParam, at, ((m.d2 << 7) | m.d1) / 16383.0);
            }
            EXPECT_EQ(i.process(static_cast<int32>(b.frames), &events, &changes, nullptr, &context), kResultOk);
            out.append(i.left.data(), i.right.data(), b.frames);
            // The position moves on after the block is processed, so the context describes the
            // block's first frame. At 120 beats a minute, 512 frames are about 0.0116 s and
            // advance the music by about 0.0232 quarter notes. At tempo 0 the musical position
            // stays at 0.
            const double seconds = b.frames / kRate;
            context.projectTimeSamples += b.frames;
            context.projectTimeMusic += seconds * tempo / 60.0;
        }
        return out;
    }

    static std::vector<uint8_t> state(Instance& i) {
        MemoryStream stream;
        EXPECT_EQ(i.component->getState(&stream), kResultOk);
        return stream.bytes;
    }
    // Goes through the saved bytes, so a test sees what a host would store and not the
    // controller's view of it.
    static binding::Bank bank(Instance& i) {
        const std::vector<uint8_t> bytes = state(i);
        binding::Bank b;
        std::string reason;
        EXPECT_TRUE(binding::decodeBank(bytes.data(), bytes.size(), b, reason)) << reason;
        return b;
    }
    static std::string programName(Instance& i, int k) {
        String128 name{};
        // 1 is the program list's id; the program list test ties it to the unit by asking for
        // names under list.id + 1 and expecting a refusal.
        EXPECT_EQ(i.units->getProgramName(1, k, name), kResultOk);
        return text(name);
    }

    // Declared first and so destroyed last, after the plug-ins loaded from it. Likewise the module
    // is declared before its instances and outlives them.
    support::TempFolder folder{"brisklet-vst3-"};
    fs::path previousFolder;
    std::unique_ptr<Module> module;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<std::unique_ptr<PluginHost>> vst;
};

}  // namespace

TEST_F(Vst3Test, FactoryNamesOneInstrumentClassByTolvix) {
    IPluginFactory* factory = loaded().factory;
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Tolvix");
    ASSERT_EQ(factory->countClasses(), 1);
    auto* factory3 = query<IPluginFactory3>(factory);
    ASSERT_NE(factory3, nullptr);
    PClassInfo2 two{};
    ASSERT_EQ(factory3->getClassInfo2(0, &two), kResultOk);
    EXPECT_STREQ(two.category, "Audio Module Class");
    EXPECT_STREQ(two.name, "Brisklet");
    EXPECT_STREQ(two.subCategories, "Instrument|Synth");
    EXPECT_STREQ(two.vendor, "Tolvix");
    PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(text(wide.name, 64), "Brisklet");
    EXPECT_EQ(text(wide.vendor, 64), "Tolvix");
    // Both descriptions must carry the same 16-byte class id, because a host creates the class by
    // that id whichever description it read.
    EXPECT_EQ(std::memcmp(wide.cid, two.cid, 16), 0);
    EXPECT_NE(factory3->getClassInfo2(1, &two), kResultOk);

    // The unknown id must be refused and the pointer left null, for a host that looks at the
    // pointer and not at the result.
    void* object = nullptr;
    TUID other = {1, 2, 3};
    EXPECT_NE(factory->createInstance(other, IComponent::iid.bytes, &object), kResultOk);
    EXPECT_EQ(object, nullptr);
}

TEST_F(Vst3Test, BusesAreStereoOutAndSixteenChannelEventsInWith32BitSamplesOnly) {
    // Not started, because arrangements and setup are negotiated before activation.
    Instance& i = newInstance(false);
    EXPECT_EQ(i.component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(i.component->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(i.component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(i.component->getBusCount(kEvent, kOutput), 0);
    BusInfo bus{};
    ASSERT_EQ(i.component->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    // Masked, so that other flags on the bus do not matter.
    EXPECT_EQ(bus.flags & kDefaultActive, kDefaultActive);
    ASSERT_EQ(i.component->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 16);
    EXPECT_NE(i.component->getBusInfo(kAudio, kOutput, 1, bus), kResultOk);
    EXPECT_EQ(i.processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_NE(i.processor->canProcessSampleSize(kSample64), kResultTrue);
    SpeakerArrangement mono = kSpeakerL, stereo = kStereo;
    EXPECT_NE(i.processor->setBusArrangements(nullptr, 0, &mono, 1), kResultOk);
    // One input is refused even though it is stereo: the plug-in has no audio input bus to give it
    // to.
    EXPECT_NE(i.processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
    EXPECT_EQ(i.processor->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
    ProcessSetup doubles{kRealtime, kSample64, 512, kRate};
    EXPECT_NE(i.processor->setupProcessing(doubles), kResultOk);
    ProcessSetup badRate{kRealtime, kSample32, 512, 100};
    EXPECT_NE(i.processor->setupProcessing(badRate), kResultOk);
    EXPECT_EQ(i.processor->getLatencySamples(), 0u);
}

TEST_F(Vst3Test, DemoSoundsAsInTheVst2Build) {
    PluginHost& host = newVst();
    // The song's programs are looked up by name in the VST 2 build, and the resulting numbers are
    // played in both builds.
    const Song song = makeDemoSong(kRate, [&](const std::string& name) { return findProgram(host, name); });
    RenderSettings settings;
    const Script script = support::songScript(song, settings);
    // The song's first tempo is used for the whole rendering, in both builds alike.
    const double tempo = song.tempos.front().bpm;
    const Sound expected = renderVst(host, script, tempo);
    const Sound played = renderVst3(newInstance(), script, tempo);
    // Two silent renderings would also be equal, so the sound must first have energy.
    // firstDifference gives -1 when no sample differs.
    EXPECT_GT(energy(played), 1.0);
    EXPECT_EQ(firstDifference(played, expected), -1);
}

TEST_F(Vst3Test, EveryFactoryProgramSoundsAsInTheVst2Build) {
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        const Sound expected = renderVst(newVst(), phrase(512, k), 120);
        const Sound played = renderVst3(newInstance(), phrase(512, k), 120);
        EXPECT_GT(energy(played), 1e-3);
        EXPECT_EQ(firstDifference(played, expected), -1);
    }
}

TEST_F(Vst3Test, OddBlocksParameterPointsAndNoTempoSoundAsInTheVst2Build) {
    struct Case {
        const char* name;
        uint32_t block;
        double tempo;
        std::vector<Change> changes;  // in the fourth block
    };
    // The cases aim at edges: blocks of a single frame, a change on the last frame (332 of 333),
    // two parameters changed on the same frame, and a transport without tempo.
    const Case cases[] = {
        {"one frame", 1, 120, {}},
        {"odd block", 333, 97, {{0, 13, 0.2f}, {100, 13, 0.9f}, {332, 5, 0.1f}}},
        {"no tempo", 256, 0, {{17, 20, 0.7f}}},
        {"64 frames", 64, 140, {{31, 2, 1.0f}, {31, 3, 0.25f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script = phrase(c.block, 3);
        // Large blocks may leave the phrase with fewer than four, and the changes go into
        // script[3]. The max keeps a longer phrase from being cut.
        script.resize(std::max<size_t>(script.size(), 4));
        script[3].changes = c.changes;
        const Sound expected = renderVst(newVst(), script, c.tempo);
        const Sound played = renderVst3(newInstance(), script, c.tempo);
        EXPECT_EQ(firstDifference(played, expected), -1);
    }
}

TEST_F(Vst3Test, OutputIsFlaggedSilentOnceTheInstrumentIsDormant) {
    Instance& i = newInstance(true, 512);
    EventList notes;
    notes.noteOn(0, 69, 0.8f);
    ASSERT_EQ(i.process(512, &notes), kResultOk);
    EXPECT_EQ(i.silenceFlags, 0u);
    EventList release;
    release.noteOff(0, 69);
    i.process(512, &release);
    int block = 0;
    // The flags hold one bit per channel, so 3 means both are silent. The limit keeps a plug-in
    // that does not fall dormant from hanging the test: 4000 blocks of 512 frames are about 46
    // seconds of sound.
    for (; block < 4000 && i.silenceFlags != 3; ++block) i.process(512);
    ASSERT_EQ(i.silenceFlags, 3u) << "never dormant";
    // Compared as bits because -0.0f equals 0.0f but has its sign bit set; here it would fail.
    for (int k = 0; k < 512; ++k) ASSERT_EQ(std::bit_cast<uint32_t>(i.left[k]) | std::bit_cast<uint32_t>(i.right[k]), 0u);
    // The flags must clear in the same block that wakes the instrument, or a host that skips
    // silent output would lose the start of the note.
    ASSERT_EQ(i.process(512, &notes), kResultOk);
    EXPECT_EQ(i.silenceFlags, 0u);
}

TEST_F(Vst3Test, WholeBankComesBackInANewInstanceWithEveryProgramAsSaved) {
    Instance& first = newInstance();
    // Program 5 edited and renamed through a restored bank, then left: program 7 current and edited.
    binding::Bank edited = bank(first);
    std::strcpy(edited.programs[5].name, "Edited Five");
    // 0.125, 0.25 and 0.75 are exact in binary, so float and double versions of them can be
    // compared with ==.
    edited.programs[5].values[13] = 0.125f;
    edited.current = 5;
    MemoryStream in(binding::encodeBank(edited));
    ASSERT_EQ(first.component->setState(&in), kResultOk);
    ASSERT_EQ(first.controller->getParamNormalized(13), 0.125);
    ParamChanges change;
    change.add(13, 0, 0.25);  // edits program 5 while it plays
    first.process(64, nullptr, &change);
    change.clear();
    change.add(kProgramParam, 0, 7 / 255.0);
    // Frame order decides which program is edited: the switch is at frame 0 and this change at
    // frame 10, so it lands in program 7 and leaves program 5 at 0.25.
    change.add(20, 10, 0.75);  // and then program 7
    first.process(64, nullptr, &change);
    EXPECT_EQ(first.controller->getParamNormalized(kProgramParam), 7 / 255.0);

    const std::vector<uint8_t> saved = state(first);
    Instance& second = newInstance();
    MemoryStream stream(saved);
    stream.chunk = 1000;  // a host that hands the bytes over in pieces
    ASSERT_EQ(second.component->setState(&stream), kResultOk);
    // Saving again must give the same bytes, which covers the whole bank and not just the fields
    // looked at below.
    EXPECT_EQ(state(second), saved);
    const binding::Bank restored = bank(second);
    EXPECT_EQ(restored.current, 7);
    EXPECT_STREQ(restored.programs[5].name, "Edited Five");
    EXPECT_EQ(restored.programs[5].values[13], 0.25f);
    EXPECT_EQ(restored.programs[7].values[20], 0.75f);
    EXPECT_EQ(programName(second, 5), "Edited Five");
    // Program 5 plays as it was saved once chosen.
    change.clear();
    change.add(kProgramParam, 0, 5 / 255.0);
    second.process(64, nullptr, &change);
    // Choosing a program must also move the controller's values to those stored in it.
    EXPECT_EQ(second.controller->getParamNormalized(13), 0.25f);
    EXPECT_FALSE(second.handler.units.changes.empty()) << "the host is told the program names changed";
}

TEST_F(Vst3Test, DamagedStreamsAreRefusedAndLeaveTheBankAsItWas) {
    Instance& i = newInstance();
    const std::vector<uint8_t> before = state(i);
    ASSERT_EQ(before.size(), binding::kBankBlobSize);
    // Copies the good state and overwrites one 32-bit word, low byte first: with(4, 2) puts 02 00
    // 00 00 at offset 4. In these offsets the tag is at 0, the version at 4, the program count at
    // 8 and the current program at 16. Programs start at 20, and the first one's values begin 24
    // bytes in, at 44.
    auto with = [&](size_t at, uint32_t word) {
        std::vector<uint8_t> b = before;
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(word >> (8 * k));
        return b;
    };
    const uint32_t nan = 0x7FC00000;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"another tag", with(0, 0x424C4B43)},
        {"version 2", with(4, 2)},
        {"128 programs", with(8, 128)},
        {"current program 256", with(16, 256)},
        {"a value that is not a number", with(20 + 24, nan)},
        {"cut short", std::vector<uint8_t>(before.begin(), before.end() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(c.bytes);
        EXPECT_NE(i.component->setState(&stream), kResultOk);
        // The whole state is compared after each refusal, so a stream that is rejected halfway
        // through must not have changed anything before that.
        EXPECT_EQ(state(i), before);
    }
    EXPECT_NE(i.component->setState(nullptr), kResultOk);
    // Out-of-range values are clamped, not refused.
    MemoryStream loud(with(20 + 24, std::bit_cast<uint32_t>(7.0f)));
    EXPECT_EQ(i.component->setState(&loud), kResultOk);
    // 7.0 at offset 44 comes back as 1.0, the top of the range, in the first value of program 0.
    EXPECT_EQ(bank(i).programs[0].values[0], 1.0f);
}

TEST_F(Vst3Test, ParametersCarryTheTableNamesDefaultsStepsAndTextsBothWays) {
    PluginHost& host = newVst();
    Instance& i = newInstance(false);
    ASSERT_EQ(i.controller->getParameterCount(), 159);
    for (int32 k = 0; k < 29; ++k) {
        SCOPED_TRACE(k);
        ParameterInfo info{};
        ASSERT_EQ(i.controller->getParameterInfo(k, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(k));
        EXPECT_EQ(text(info.title), queryText(host, effGetParamName, k));
        // This VST 2 plug-in is freshly loaded and nothing has been changed in it, so its current
        // values are its defaults.
        EXPECT_EQ(info.defaultNormalizedValue, host.effect()->getParameter(host.effect(), k));
        EXPECT_TRUE(info.flags & ParameterInfo::kCanAutomate);
        EXPECT_EQ(i.controller->getParamNormalized(info.id), info.defaultNormalizedValue);
        // Every text a value shows is read back as a value that shows the same text.
        for (double v : {0.0, 0.1, 0.33, 0.5, 0.77, 1.0}) {
            String128 shown{};
            ASSERT_EQ(i.controller->getParamStringByValue(info.id, v, shown), kResultOk);
            ParamValue back = -1;
            ASSERT_EQ(i.controller->getParamValueByString(info.id, shown, back), kResultOk) << text(shown);
            String128 again{};
            i.controller->getParamStringByValue(info.id, back, again);
            // Texts are compared, not values: a rounded text cannot give back the exact value it
            // came from.
            EXPECT_EQ(text(again), text(shown));
        }
        std::u16string nonsense = wide("no such value");
        ParamValue ignored;
        EXPECT_NE(i.controller->getParamValueByString(info.id, nonsense.data(), ignored), kResultOk);
    }
    struct Stepped {
        int32 index;
        // One less than the number of labels, since it counts the steps between choices. With 4
        // steps, choice 3 is 3/4 = 0.75, shows "[Sqr]" and has the plain value 3.
        int32 steps;
        std::vector<std::string> labels;
    };
    const Stepped stepped[] = {
        {findParameter(host, "Osc1Form"), 4, {"[Rnd]", "[Sin]", "[Tri]", "[Sqr]", "[Saw]"}},
        {findParameter(host, "Vcf1FilterType"), 2, {"Low-pass", "Band-pass", "High-pass"}},
        {findParameter(host, "Lfo1Sync"), 1, {"Off", "On"}},
    };
    for (const Stepped& s : stepped) {
        SCOPED_TRACE(s.index);
        ParameterInfo info{};
        ASSERT_EQ(i.controller->getParameterInfo(s.index, info), kResultOk);
        EXPECT_EQ(info.stepCount, s.steps);
        EXPECT_TRUE(info.flags & ParameterInfo::kIsList);
        for (int32 k = 0; k <= s.steps; ++k) {
            String128 shown{};
            i.controller->getParamStringByValue(info.id, static_cast<double>(k) / s.steps, shown);
            EXPECT_EQ(text(shown), s.labels[k]);
            EXPECT_EQ(i.controller->normalizedParamToPlain(info.id, static_cast<double>(k) / s.steps), k);
        }
    }
    ParameterInfo program{};
    ASSERT_EQ(i.controller->getParameterInfo(kProgramParam, program), kResultOk);
    EXPECT_TRUE(program.flags & ParameterInfo::kIsProgramChange);
    EXPECT_EQ(program.stepCount, 255);
    String128 name{};
    i.controller->getParamStringByValue(kProgramParam, 0, name);
    // The :: picks the tool function that asks the VST 2 host; the fixture's member of the same
    // name would hide it.
    EXPECT_EQ(text(name), ::programName(host, 0));
    ParameterInfo bend{};
    ASSERT_EQ(i.controller->getParameterInfo(kPitchBendParam, bend), kResultOk);
    EXPECT_TRUE(bend.flags & ParameterInfo::kIsHidden);
    EXPECT_TRUE(bend.flags & ParameterInfo::kCanAutomate);
    EXPECT_NE(i.controller->getParameterInfo(159, bend), kResultOk);
}

TEST_F(Vst3Test, ProgramListHoldsTheBankWithItsNames) {
    PluginHost& host = newVst();
    Instance& i = newInstance();
    ASSERT_NE(i.units, nullptr);
    ASSERT_EQ(i.units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(i.units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.programCount, 256);
    UnitInfo unit{};
    ASSERT_EQ(i.units->getUnitInfo(0, unit), kResultOk);
    // The unit has to point at the list, since this is how a host connects the program parameter's
    // unit with the names.
    EXPECT_EQ(unit.programListId, list.id);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(programName(i, k), ::programName(host, k)) << k;
    String128 name{};
    EXPECT_NE(i.units->getProgramName(list.id, 256, name), kResultOk);
    EXPECT_NE(i.units->getProgramName(list.id + 1, 0, name), kResultOk);
}

TEST_F(Vst3Test, MappedControllersReachTheInstrumentAsMidiAndWhatTheyMoveIsReported) {
    // The settings file beside the module maps controller 74 to the cutoff.
    PluginHost& host = newVst();
    const int cutoff = findParameter(host, "Vcf1Cutoff");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before newInstance loads the module and creates the plug-in.
    std::ofstream(moduleFolder() / "Brisklet.ini") << "[midicc]\nVcf1Cutoff=74\n";
    Instance& i = newInstance();
    ParamID id = 0;
    ASSERT_EQ(i.mapping->getMidiControllerAssignment(0, 3, 74, id), kResultOk);
    EXPECT_EQ(id, kFirstControllerParam + 74);
    ASSERT_EQ(i.mapping->getMidiControllerAssignment(0, 0, kPitchBend, id), kResultOk);
    EXPECT_EQ(id, kPitchBendParam);
    // There is a single event bus, number 0, so bus 1 has no mapping. Aftertouch on the valid bus
    // has none either.
    EXPECT_NE(i.mapping->getMidiControllerAssignment(1, 0, 74, id), kResultOk);
    EXPECT_NE(i.mapping->getMidiControllerAssignment(0, 0, kAfterTouch, id), kResultOk);

    ParamChanges in, out;
    in.add(kFirstControllerParam + 74, 10, 64 / 127.0);
    in.add(kFirstControllerParam + 7, 20, 100 / 127.0);  // channel volume: a fixed controller
    ASSERT_EQ(i.process(256, nullptr, &in, &out), kResultOk);
    // The input was controller 74's parameter, 104; the output must name the cutoff's own id, so
    // that the host can show and record the parameter that really moved.
    EXPECT_FLOAT_EQ(static_cast<float>(out.last(static_cast<ParamID>(cutoff))), 64 / 127.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(out.last(0)), 100 / 127.0f);  // Volume
    EXPECT_FLOAT_EQ(static_cast<float>(i.controller->getParamNormalized(static_cast<ParamID>(cutoff))), 64 / 127.0f);
    EXPECT_TRUE(i.handler.edits.empty()) << "MIDI's changes go out with the block, not as edits";
}

TEST_F(Vst3Test, EveryLifeCycleOrderIsSafeAndPlaysSilenceUntilActive) {
    Instance& i = newInstance(false);
    EventList notes;
    notes.noteOn(0, 60, 1.0f);
    std::fill(i.left.begin(), i.left.end(), 1.0f);
    // Filled with ones so that the zeros found afterwards prove process wrote silence and did not
    // just leave the buffers alone.
    i.left.assign(256, 1.0f), i.right.assign(256, 1.0f);
    EXPECT_EQ(i.process(256, &notes), kResultOk);  // before setup and activation
    EXPECT_EQ(*std::max_element(i.left.begin(), i.left.end()), 0.0f);
    EXPECT_EQ(i.silenceFlags, 3u);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000};
    EXPECT_EQ(i.processor->setupProcessing(setup), kResultOk);
    EXPECT_EQ(i.process(256, &notes), kResultOk);  // set up, not active
    EXPECT_EQ(i.silenceFlags, 3u);
    EXPECT_EQ(i.component->setActive(1), kResultOk);
    // A repeated setup while active must not stop the instrument: the next block has to sound.
    EXPECT_EQ(i.processor->setupProcessing(setup), kResultOk);  // again while active
    EXPECT_EQ(i.process(256, &notes), kResultOk);
    EXPECT_EQ(i.silenceFlags, 0u);
    // No frames, so there is nothing to render; hosts make such calls to deliver events and
    // parameters alone.
    EXPECT_EQ(i.process(0, &notes), kResultOk);  // a flush
    EXPECT_EQ(i.component->setActive(0), kResultOk);
    // Deactivating twice must succeed both times.
    EXPECT_EQ(i.component->setActive(0), kResultOk);
    EXPECT_EQ(i.component->initialize(nullptr), kResultOk);  // the controller's initialize, on the same object
    EXPECT_EQ(i.component->terminate(), kResultOk);
    // After terminate: every call answers without playing or touching anything.
    EXPECT_EQ(i.process(256, &notes), kResultOk);
    // Processing still succeeds and marks its output silent, whereas the calls below that need a
    // live instrument report failure or return null.
    EXPECT_EQ(i.silenceFlags, 3u);
    MemoryStream stream;
    EXPECT_NE(i.component->getState(&stream), kResultOk);
    EXPECT_NE(i.component->setActive(1), kResultOk);
    ParameterInfo info{};
    EXPECT_NE(i.controller->getParameterInfo(0, info), kResultOk);
    EXPECT_EQ(i.controller->createView("editor"), nullptr);
    EXPECT_EQ(i.component->initialize(nullptr), kResultOk);  // a host may start it again
    // The new start must set up and activate the instrument from the beginning, as terminate ended
    // the earlier session.
    EXPECT_TRUE(i.start(kRate, 256));
}
