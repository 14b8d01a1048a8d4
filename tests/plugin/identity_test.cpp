// Entry point, identity, capabilities, output properties and the parameter operations.
#include <climits>

#include "PluginFixture.h"

namespace {

// Checks the plugin from the host's side: what its effect record says, how it answers opcodes,
// which symbols it exports and how its 29 parameters store and show values. Tests get an instance
// from create(), send opcodes through dispatch() or text(), and read or write values with
// setParameter() and getParameter(). The host object works in both directions: a test sets its
// version before creation, and reads wantMidi to see what the plugin requested. Expected values
// are mostly literals, so changing the plugin's identity or parameter count means changing them
// here too.
class IdentityTest : public PluginTest {};

TEST_F(IdentityTest, RecordDescribesAStereoSynthWithoutInputs) {
    AEffect* e = create().effect;
    // Stops the test here, since every later check dereferences the pointer.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, fourCharCode('V', 's', 't', 'P'));
    EXPECT_EQ(e->uniqueID, fourCharCode('B', 'K', 'L', '1'));
    EXPECT_EQ(e->numPrograms, 256);
    EXPECT_EQ(e->numParams, 29);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->version, 1);
    EXPECT_NE(e->flags & effFlagsCanReplacing, 0);
    EXPECT_NE(e->flags & effFlagsIsSynth, 0);
    // The three bits are masked together, so a zero result proves that each of them is clear.
    EXPECT_EQ(e->flags & (effFlagsProgramChunks | effFlagsHasVu | effFlagsHasClip), 0);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
}

TEST_F(IdentityTest, AnswersTheIdentityQueries) {
    Instance& plugin = create();
    EXPECT_EQ(plugin.text(effGetEffectName), "Brisklet");
    EXPECT_EQ(plugin.text(effGetProductString), "Brisklet");
    EXPECT_EQ(plugin.text(effGetVendorString), "Tolvix");
    EXPECT_EQ(plugin.dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(plugin.dispatch(effGetVstVersion), 2300);
    EXPECT_EQ(plugin.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(plugin.dispatch(effGetNumProgramCategories), 1);
    EXPECT_EQ(plugin.dispatch(effCanBeAutomated, 5), 1);
    // No chunk is offered, which agrees with the clear effFlagsProgramChunks bit in the effect
    // record.
    void* chunk = nullptr;
    EXPECT_EQ(plugin.dispatch(effGetChunk, 0, 0, &chunk), 0);
}

TEST_F(IdentityTest, CanDoAnswersYesOnlyForExactNames) {
    Instance& plugin = create();
    // In VST 2, 1 means yes and -1 a definite no, while 0 would mean "don't know". The last four
    // rows are near misses: wrong case, an extra letter, a bare prefix and an empty string. They
    // catch a comparison that ignores case or matches only the beginning.
    const struct {
        const char* text;
        VstIntPtr answer;
    } cases[] = {
        {"receiveVstEvents", 1},     {"receiveVstMidiEvent", 1}, {"midiProgramNames", 1},
        {"receiveVstTimeInfo", -1},  {"sendVstMidiEvent", -1},   {"receivevstevents", -1},
        {"receiveVstEventsX", -1},   {"receiveVst", -1},         {"", -1},
    };
    for (const auto& c : cases) {
        // The query is passed from a writable copy; the longest name has 19 characters, so 64
        // bytes leave ample room.
        char text[64];
        std::strcpy(text, c.text);
        EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, text), c.answer) << '"' << c.text << '"';
    }
}

TEST_F(IdentityTest, OutputPropertiesNameBothOutputs) {
    Instance& plugin = create();
    // Only 0 and 1 are valid. The negative rows catch a check that tests just the upper bound, and
    // 2 is the first index past the end.
    const struct {
        int index;
        VstIntPtr result;
        const char* label;
    } cases[] = {{0, 1, "Brisklet1"}, {1, 1, "Brisklet2"}, {-1, 0, nullptr},
                 {INT_MIN, 0, nullptr},  {2, 0, nullptr},         {7, 0, nullptr}};
    for (const auto& c : cases) {
        VstPinProperties properties{};
        // The label and 77 are markers: if either survives, the plugin did not write that field. A
        // refused index must leave the label as it was.
        std::strcpy(properties.label, "untouched");
        properties.arrangementType = 77;
        EXPECT_EQ(plugin.dispatch(effGetOutputProperties, c.index, 0, &properties), c.result) << c.index;
        if (c.label) {
            EXPECT_STREQ(properties.label, c.label);
            // Compared for equality, so any additional flag bit fails as well.
            EXPECT_EQ(properties.flags, kVstPinIsActive | kVstPinIsStereo);
            EXPECT_EQ(properties.arrangementType, 77) << "other fields stay untouched";
        } else {
            EXPECT_STREQ(properties.label, "untouched");
        }
    }
}

TEST_F(IdentityTest, HostWithoutVersionGetsNoInstance) {
    load();
    host.version = 0;
    EXPECT_EQ(createRaw(), nullptr);
    // A refused creation must not prevent a later one once the host reports a version.
    host.version = 2400;
    Instance& plugin = create();
    EXPECT_NE(plugin.effect, nullptr);
}

TEST_F(IdentityTest, MainIsTheSameEntryPoint) {
    load("main");
    Instance& plugin = create();
    ASSERT_NE(plugin.effect, nullptr);
    EXPECT_EQ(plugin.text(effGetEffectName), "Brisklet");
}

TEST_F(IdentityTest, OnlyTheEntryPointsAreExported) {
    load();
#if defined(_WIN32) && !defined(_WIN64)
    EXPECT_EQ(loaded.symbol("VSTPluginMain"), nullptr) << "a 32-bit Windows host looks up main only";
#else
    EXPECT_NE(loaded.symbol("VSTPluginMain"), nullptr);
#endif
    EXPECT_NE(loaded.symbol("main"), nullptr);
    // These lookups must fail: internal functions stay out of the export table.
    EXPECT_EQ(loaded.symbol("pluginMain"), nullptr);
    EXPECT_EQ(loaded.symbol("brisklet_main"), nullptr);
    EXPECT_EQ(loaded.symbol("editorFailed"), nullptr);
}

TEST_F(IdentityTest, ResumeAsksTheHostForMidi) {
    Instance& plugin = create();
    plugin.dispatch(effMainsChanged, 0, 1);
    // Must be an assertion, because the next line reads element 0.
    ASSERT_EQ(host.wantMidi.size(), 1u);
    EXPECT_EQ(host.wantMidi[0], 1);
    plugin.dispatch(effMainsChanged, 0, 0);
    // The list still holds the single entry from resume, so switching off added no request.
    EXPECT_EQ(host.wantMidi.size(), 1u) << "suspend asks for nothing";
}

class ParameterTest : public PluginTest {};

TEST_F(ParameterTest, NamesAndLabelsFollowTheTable) {
    Instance& plugin = create();
    // The bound equals the numParams value expected in the effect record, and kParams needs at
    // least that many entries.
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(plugin.text(effGetParamName, i), kParams[i].name) << i;
        EXPECT_EQ(plugin.text(effGetParamLabel, i), "") << i;
    }
}

TEST_F(ParameterTest, ValuesAreClampedToTheUnitRange) {
    Instance& plugin = create();
    // Indices 0 and 28 are the first and last parameters. For example, 1.5 is stored as 1 and -0.2
    // as 0, while 0.25 passes unchanged. Exact comparison works because 0, 0.25 and 1 have exact
    // float representations.
    const struct {
        int index;
        float in, stored;
    } cases[] = {{0, 1.5f, 1.0f}, {0, -0.2f, 0.0f}, {7, 0.25f, 0.25f}, {28, 1.0f, 1.0f}, {28, 0.0f, 0.0f},
                 {5, 1e30f, 1.0f}, {5, -INFINITY, 0.0f}, {5, INFINITY, 1.0f}};
    for (const auto& c : cases) {
        plugin.setParameter(c.index, c.in);
        EXPECT_EQ(plugin.getParameter(c.index), c.stored) << c.index << " <- " << c.in;
    }
    // Not a number is no value at all: whatever is kept, the parameter stays within 0..1.
    plugin.setParameter(0, NAN);
    const float kept = plugin.getParameter(0);
    // Every comparison with NaN is false, so this also fails if NaN itself was stored.
    EXPECT_TRUE(kept >= 0.0f && kept <= 1.0f) << kept;
}

TEST_F(ParameterTest, OutOfRangeIndicesChangeNothingAndReadEmpty) {
    Instance& plugin = create();
    // A snapshot of all values, compared at the end to show that no stray write reached a real
    // parameter.
    std::vector<float> before;
    for (int i = 0; i < 29; ++i) before.push_back(plugin.getParameter(i));
    // 29 is the first index past the end and -1 the last before the start; the others lie far
    // outside.
    for (int index : {29, -1, 1000, -1000}) {
        plugin.setParameter(index, 0.3f);
        EXPECT_EQ(plugin.getParameter(index), 0.0f) << index;
        EXPECT_EQ(plugin.text(effGetParamName, index), "") << index;
        EXPECT_EQ(plugin.text(effGetParamLabel, index), "") << index;
        EXPECT_EQ(plugin.text(effGetParamDisplay, index), "") << index;
    }
    for (int i = 0; i < 29; ++i) EXPECT_EQ(plugin.getParameter(i), before[i]) << i;
}

TEST_F(ParameterTest, DisplayShowsThePlainValue) {
    Instance& plugin = create();
    const struct {
        int index;
        float value;
    } cases[] = {{0, 0.8f}, {5, 0.5f}, {4, 0.79f}, {25, 0.55f}, {7, 0.0f}, {7, 1.0f}};
    for (const auto& c : cases) {
        plugin.setParameter(c.index, c.value);
        const std::string text = plugin.text(effGetParamDisplay, c.index);
        // Needed before the conversion below: strtof returns 0 for an empty string, which would
        // pass for the row whose value is 0.
        ASSERT_FALSE(text.empty()) << c.index;
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
        EXPECT_EQ(text.find('['), std::string::npos) << text;
        // Six decimals round by at most 0.0000005, which is within this tolerance.
        EXPECT_NEAR(std::strtof(text.c_str(), nullptr), c.value, 1e-6) << text;
        // At most 15 characters, so the text and its terminator fit in 16 bytes.
        EXPECT_LT(text.size(), 16u) << text;
    }
    plugin.setParameter(0, 0.8f);
    EXPECT_EQ(plugin.text(effGetParamDisplay, 0), "0.800000");
}

TEST_F(ParameterTest, AfterConstructionValuesAreThoseOfProgramZero) {
    Instance& plugin = create();
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 0.8f);
    // The tolerance accepts about 0.49655 to 0.49665. A value this far from 0 shows that program
    // zero was applied during construction, not just the table defaults.
    EXPECT_NEAR(plugin.getParameter(2), 0.4966f, 5e-5) << "Modulation of \"Default\", not the table's 0";
    EXPECT_FLOAT_EQ(plugin.getParameter(20), 1.0f);
    EXPECT_EQ(plugin.programName(), "Default");
}

}  // namespace
