// The program bank: factory programs, selection, edit memory, names, copies, MIDI program names.
#include "PluginFixture.h"

namespace {

// One expected program: its name and its 29 parameter values, listed by parameter index. The
// values carry at most four decimals, so the tests compare them with a tolerance of 5e-5, half a
// unit of the last decimal.
struct Factory {
    const char* name;
    float values[29];
};
// The position in this table is the program number, so kFactory[2], "HPF Seq", is what
// setProgram(2) must give. Reordering the rows breaks each test that looks a program up by its
// number.
const Factory kFactory[11] = {
    {"Default", {0.8, 0.5, 0.4966, 0.5, 0.5, 0.5, 0, 0.5, 0.5, 0, 0, 0, 0.75, 0.2, 0.5, 0.5, 0.5, 0.6, 0, 0, 1, 0, 0, 0, 0,
                 0, 0, 0, 0}},
    {"Ethnic Voice", {0.8262, 0.5, 0.2326, 0.7156, 1, 0.5, 0.1645, 0.3907, 0.5914, 0.5, 0.8449, 0.1582, 0.6887, 0.0431,
                      0.7833, 0.6224, 0.2455, 0.8, 0, 0.189, 0.5529, 0.5345, 0.3104, 0.0669, 0.1822, 0.4046, 0.1902,
                      0.4729, 0.035}},
    {"HPF Seq", {0.1787, 0.5116, 0.3609, 0.3965, 1, 0.5, 0.955, 0.6252, 1, 1, 0, 0.0366, 0.9174, 0.15, 0.4952, 0.6161,
                 0.4444, 0, 1, 0.6123, 1, 0, 0.79, 0.905, 0.1879, 0.6667, 0, 0.4264, 0}},
    {"Noisic Tune", {0.4579, 0.5, 0.1749, 0.7983, 0.25, 0.5, 0.8384, 0.5758, 0.0234, 0.5, 0.2705, 0.7135, 0.4856,
                     0.2277, 0.0707, 0.8217, 1, 0, 0, 0.6064, 0.3633, 0.9758, 0.0839, 0.625, 0.4468, 0.6667, 0.541,
                     0.8976, 0.2962}},
    {"Cat", {0.1621, 0.5, 0.2296, 0.3045, 0.75, 0.5, 0.5741, 0.288, 0.7855, 0, 0.8273, 0.9588, 0.0274, 0.6914, 0.9522,
             0.99, 0.2544, 0.2, 0, 0.5184, 0.4208, 1, 0.6831, 0.7227, 0.4324, 0, 0, 0.54, 0.1373}},
    {"Pitz It", {0.513, 0.5, 0.923, 0.2177, 0.75, 0.5, 0.5597, 1, 0.6187, 0, 0.0977, 0.4441, 0.11, 0.4528, 0.501,
                 0.0427, 0.4444, 0.6, 1, 0.0423, 0.0926, 0, 0.1007, 0.7638, 0.3997, 0.4444, 0.1968, 0.9346, 0}},
    {"Vex Base", {0.6489, 0.5, 0.8594, 0.6762, 0.25, 0, 0.4252, 0.595, 0.9639, 0, 0, 0.1566, 0.5233, 0.26, 0.4417,
                  0.8111, 0.2222, 0.848, 1, 0, 0.6693, 0.0389, 0.7188, 0.2114, 0, 0.4318, 0.0486, 0.7125, 0.1943}},
    {"Sine Base", {0.6949, 0.5, 0.679, 0.0277, 0.25, 0, 0.6961, 0.6901, 0.1658, 0, 0, 0.5949, 0.8475, 0.0003, 0.5028,
                   0.8773, 0, 0.5, 0, 0.6569, 0.8012, 0.0064, 0.0096, 0, 0, 0.3363, 0.3479, 0.5602, 0.1155}},
    {"Space Chorus", {0.1151, 0.5, 0.583, 0.6697, 0.5, 0.5, 0.0519, 0.4143, 0.9594, 1, 0.5139, 0.8055, 0.5522, 0.2473,
                      0.3763, 0.758, 0.6667, 0.6, 0, 0.1961, 0, 0.8699, 0.1378, 0.1019, 0.8269, 0.1213, 0.9288,
                      0.8372, 0}},
    {"Toremolo Pad", {0.4335, 0.5, 0.5222, 0.9042, 0.75, 0.5, 0.0292, 0.3188, 0.3082, 0.5, 0.674, 0.7435, 0.7188,
                      0.9131, 0.6058, 0.6027, 0.2222, 0.2, 1, 0.5697, 0.9176, 0.178, 0, 0.12, 0.56, 0.2361, 0.2723,
                      0.3525, 0}},
    {"Wet Noise", {0.5123, 0.5, 0.1353, 0.8232, 0.5, 0.5, 0.9856, 0.6477, 0.7372, 0.5, 0.265, 0.773, 0.2575, 0.6489,
                   0.9363, 0.7086, 0.9121, 0.2, 0, 0.5105, 0.871, 0.0473, 0.0912, 0.8258, 0.8581, 0.9728, 0.349,
                   0.6811, 0.0294}},
};

class ProgramTest : public PluginTest {};

TEST_F(ProgramTest, BankHoldsTheFactoryNamesThenNone) {
    Instance& plugin = create();
    // Eleven programs carry names of their own; slots 11 to 255 all answer "None".
    for (int k = 0; k < 256; ++k) EXPECT_EQ(plugin.programNameAt(k), k < 11 ? kFactory[k].name : "None") << k;
    // 256 is the first index past the bank and -1 the first below it; both must be refused instead
    // of being wrapped into range.
    for (int k : {256, -1, 100000}) EXPECT_EQ(plugin.programNameAt(k), "<false>") << k;
    // Asking for names by index must not move the selection, so the instance still stands on
    // program 0 after all the queries above.
    EXPECT_EQ(plugin.program(), 0);
    EXPECT_EQ(plugin.programName(), "Default");
}

TEST_F(ProgramTest, SelectingAFactoryProgramGivesItsValuesAndName) {
    Instance& plugin = create();
    // Counts down because a fresh instance already stands on program 0: starting at 10 makes each
    // call a real change, and program 0 is checked after other values have been loaded.
    for (int k = 10; k >= 0; --k) {
        plugin.setProgram(k);
        EXPECT_EQ(plugin.program(), k);
        EXPECT_EQ(plugin.programName(), kFactory[k].name);
        for (int i = 0; i < 29; ++i)
            EXPECT_NEAR(plugin.getParameter(i), kFactory[k].values[i], 5e-5) << kFactory[k].name << " parameter " << i;
    }
}

TEST_F(ProgramTest, ProgramsWithoutAnImageHoldTheTableDefaults) {
    Instance& plugin = create();
    // 11 is the first slot after the factory programs.
    plugin.setProgram(11);
    EXPECT_EQ(plugin.programName(), "None");
    for (int i = 0; i < 29; ++i) EXPECT_FLOAT_EQ(plugin.getParameter(i), kParams[i].defaultValue) << i;
}

// Parameter 7 is 0.5758 in program 3 and 0.5 in program 0, so the 0.25 written here differs from
// both. Reading 0.5 in program 0 shows that the edit did not leak, and reading 0.25 after the
// return shows that program 3 was not reloaded from its factory values.
TEST_F(ProgramTest, EditsStayWithTheirProgram) {
    Instance& plugin = create();
    plugin.setProgram(3);
    plugin.setParameter(7, 0.25f);
    plugin.setParameter(0, 1.5f);  // lands clamped in the program too
    plugin.setProgram(0);
    EXPECT_FLOAT_EQ(plugin.getParameter(7), 0.5f);
    plugin.setProgram(3);
    EXPECT_FLOAT_EQ(plugin.getParameter(7), 0.25f);
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 1.0f);
}

TEST_F(ProgramTest, SelectingOutOfRangeChangesNothing) {
    Instance& plugin = create();
    plugin.setProgram(6);
    // Cut down to eight bits, 256 and 1 << 20 would both become 0 and select "Default", whose
    // parameter 0 is 0.8 and not 0.6489. The value is checked besides the number, so that a call
    // which loads other values but leaves the number alone fails too.
    for (int index : {256, -1, 1 << 20}) {
        plugin.setProgram(index);
        EXPECT_EQ(plugin.program(), 6) << index;
        EXPECT_NEAR(plugin.getParameter(0), 0.6489f, 5e-5) << index;
    }
}

// The new name has to appear both through the current program and through the lookup by index,
// while the neighbours 3 and 5 keep theirs.
TEST_F(ProgramTest, RenameTouchesOnlyTheCurrentProgramAndKeeps23Characters) {
    Instance& plugin = create();
    plugin.setProgram(4);
    char name[] = "My Cat";
    plugin.dispatch(effSetProgramName, 0, 0, name);
    EXPECT_EQ(plugin.programName(), "My Cat");
    EXPECT_EQ(plugin.programNameAt(4), "My Cat");
    EXPECT_EQ(plugin.programNameAt(3), "Noisic Tune");
    EXPECT_EQ(plugin.programNameAt(5), "Pitz It");

    // 36 characters, of which the first 23 end at W. Program 5 is checked again afterwards, since
    // a name stored past its slot could spill into the next one.
    char longName[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    plugin.dispatch(effSetProgramName, 0, 0, longName);
    EXPECT_EQ(plugin.programName(), "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_EQ(plugin.programNameAt(4), "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_EQ(plugin.programNameAt(5), "Pitz It");
}

TEST_F(ProgramTest, CopyGivesTheDestinationNameAndValuesAndStaysPut) {
    Instance& plugin = create();
    plugin.setProgram(2);
    // The current program is the source and the index argument is the destination, so this copies
    // program 2 into slot 20, which was "None" until now. The result is 1 on success and 0 for a
    // destination outside the bank.
    EXPECT_EQ(plugin.dispatch(effCopyProgram, 20), 1);
    EXPECT_EQ(plugin.program(), 2);
    EXPECT_EQ(plugin.programNameAt(20), "HPF Seq");
    // The copied value of parameter 7 is 0.6252. If the two slots shared their storage, the loop
    // below would find 0.125 in program 20.
    plugin.setParameter(7, 0.125f);  // a later edit of program 2 leaves the copy alone
    plugin.setProgram(20);
    for (int i = 0; i < 29; ++i) EXPECT_NEAR(plugin.getParameter(i), kFactory[2].values[i], 5e-5) << i;
    for (int index : {256, -1}) EXPECT_EQ(plugin.dispatch(effCopyProgram, index), 0) << index;
    // Program 20 is current by now, so source and destination are the same slot; the call still
    // succeeds and the name survives it.
    EXPECT_EQ(plugin.dispatch(effCopyProgram, 20), 1) << "copying onto itself";
    EXPECT_EQ(plugin.programName(), "HPF Seq");
}

TEST_F(ProgramTest, MidiProgramNamesHaveFixedAnswers) {
    Instance& plugin = create();
    MidiProgramName name{};
    // Valid indexes run from 0 to 127, so 128 and -1 are the nearest wrong ones on either side. A
    // refused request returns 0 and leaves the caller's record as it was.
    name.thisProgramIndex = 128;
    std::strcpy(name.name, "untouched");
    EXPECT_EQ(plugin.dispatch(effGetMidiProgramName, 0, 0, &name), 0);
    EXPECT_STREQ(name.name, "untouched");
    name.thisProgramIndex = -1;
    EXPECT_EQ(plugin.dispatch(effGetMidiProgramName, 0, 0, &name), 0);

    for (int index : {0, 5, 127}) {
        MidiProgramName basic{};
        basic.thisProgramIndex = index;
        // These start with non-zero values, so that the zeros expected below prove the call has
        // written the fields.
        basic.midiProgram = 9;
        basic.flags = 7;
        // The index argument is the MIDI channel; channel 3 gets the same "Basic" record as any
        // other would by these fixed answers, with only the requested program index kept.
        EXPECT_EQ(plugin.dispatch(effGetMidiProgramName, 3, 0, &basic), 1) << index;
        EXPECT_STREQ(basic.name, "Basic");
        EXPECT_EQ(basic.thisProgramIndex, index);
        EXPECT_EQ(basic.midiProgram, 0);
        EXPECT_EQ(basic.midiBankMsb, -1);
        EXPECT_EQ(basic.midiBankLsb, -1);
        EXPECT_EQ(basic.reserved, 0);
        EXPECT_EQ(basic.parentCategoryIndex, 0);
        EXPECT_EQ(basic.flags, 0);
    }

    // Each of the 16 channels reports the program with its own number: channel 9 answers 9 and
    // fills in a record with index 9. Channels 16 and -1 lie just outside the range and give -1,
    // so their record is not looked at.
    const struct {
        int channel;
        VstIntPtr result;
    } current[] = {{0, 0}, {9, 9}, {15, 15}, {16, -1}, {-1, -1}};
    for (const auto& c : current) {
        MidiProgramName record{};
        EXPECT_EQ(plugin.dispatch(effGetCurrentMidiProgram, c.channel, 0, &record), c.result) << c.channel;
        if (c.result >= 0) {
            EXPECT_EQ(record.thisProgramIndex, c.channel);
            EXPECT_STREQ(record.name, "Basic");
        }
    }
    // Channel 2 is valid, so the -1 here comes from the null record alone.
    EXPECT_EQ(plugin.dispatch(effGetCurrentMidiProgram, 2, 0, nullptr), -1);

    MidiProgramCategory category{};
    // The category index is the caller's input and must come back unchanged, whatever number it
    // is.
    category.thisCategoryIndex = 4;
    EXPECT_EQ(plugin.dispatch(effGetMidiProgramCategory, 0, 0, &category), 1);
    EXPECT_STREQ(category.name, "None");
    EXPECT_EQ(category.parentCategoryIndex, -1);
    EXPECT_EQ(category.flags, 0);
    EXPECT_EQ(category.thisCategoryIndex, 4);

    EXPECT_EQ(plugin.dispatch(effHasMidiProgramsChanged, 0), 0);
    MidiKeyName key{};
    // Filled beforehand because this request differs from a refused program name: it returns 0 as
    // well, yet it empties the name and clears the flags.
    std::strcpy(key.keyName, "C4");
    key.flags = 3;
    EXPECT_EQ(plugin.dispatch(effGetMidiKeyName, 0, 0, &key), 0);
    EXPECT_STREQ(key.keyName, "");
    EXPECT_EQ(key.flags, 0);
}

class RenamedLibraryTest : public PluginTest {};

TEST_F(RenamedLibraryTest, FactoryImagesAreNotFoundButNamesRemain) {
    // Comes before create, so that the instance is made from the library under its other file
    // name. The program names still answer, but selecting a program gives the table defaults
    // instead of the factory values.
    prepare(libraryName("Other"));
    Instance& plugin = create();
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(plugin.programNameAt(k), kFactory[k].name) << k;
        plugin.setProgram(k);
        for (int i = 0; i < 29; ++i) EXPECT_FLOAT_EQ(plugin.getParameter(i), kParams[i].defaultValue) << k << "/" << i;
    }
    // The settings file is written on closing, so the file checks have to follow this call.
    plugin.close();
    EXPECT_TRUE(fs::exists(file("Other.ini"))) << "the settings file follows the library's own name";
    EXPECT_FALSE(fs::exists(file("Brisklet.ini")));
}

}  // namespace
