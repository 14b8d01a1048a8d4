// The debug log: "debug.log" in the current folder at construction, one time-stamped line per call.
#include "PluginFixture.h"

namespace {

// Checks the log by making host calls on an instance and then reading the file back from disk.
// log() gives the raw lines, textOf() checks and strips one stamp, texts() does that for the whole
// file but its header, and logged() looks for one exact text. Each of these reads afresh, so a
// check sees what was written up to that moment. The file is shared by the instances of a test,
// and creating another one empties it.
class DebugLogTest : public PluginTest {
protected:
    std::vector<std::string> log() { return readLines(file("debug.log")); }

    // The text of a line after its "%10d:" stamp; "<bad stamp>" when the stamp is malformed.
    static std::string textOf(const std::string& line) {
        // Ten characters of stamp and the colon make 11, so a line of exactly that length is valid
        // and has an empty text.
        if (line.size() < 11 || line[10] != ':') return "<bad stamp>";
        // Ten characters: spaces, then at least one digit, right-aligned.
        size_t k = line.find_first_not_of(' ');
        // Also covers a line of spaces alone, since npos is larger than 10, and a colon with only
        // spaces before it.
        if (k >= 10) return "<bad stamp>";
        for (; k < 10; ++k)
            if (line[k] < '0' || line[k] > '9') return "<bad stamp>";
        return line.substr(11);
    }
    std::vector<std::string> texts() {
        std::vector<std::string> result;
        const auto lines = log();
        // Starts at 1 because the header has "--" where other lines have the colon, and would come
        // out as a bad stamp.
        for (size_t i = 1; i < lines.size(); ++i) result.push_back(textOf(lines[i]));
        return result;
    }
    bool logged(const std::string& text) {
        // Compares whole texts, so "getParameter 9" is not found in "getParameter 99".
        for (const std::string& t : texts())
            if (t == text) return true;
        return false;
    }
};

TEST_F(DebugLogTest, AFreshInstanceLogsTheStartAndProgramZero) {
    create();
    const auto lines = log();
    // The header, the setProgram line and 29 setParameter lines make 31.
    ASSERT_GE(lines.size(), 31u);
    EXPECT_EQ(lines[0], "         0--Debug Start--");
    const auto t = texts();
    // Searched for instead of expected at a fixed place, so other lines may come before it.
    auto first = std::find(t.begin(), t.end(), "setProgram 0");
    ASSERT_NE(first, t.end());
    // Selecting program 0 sets every parameter in order with its value.
    const char* expected[29] = {"0.800000", "0.500000", "0.496600", "0.500000", "0.500000", "0.500000", "0.000000",
                                "0.500000", "0.500000", "0.000000", "0.000000", "0.000000", "0.750000", "0.200000",
                                "0.500000", "0.500000", "0.500000", "0.600000", "0.000000", "0.000000", "1.000000",
                                "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000",
                                "0.000000"};
    for (int i = 0; i < 29; ++i) {
        // Checked one step at a time, so the iterator never moves past the end when lines are
        // missing.
        ASSERT_NE(first + 1 + i, t.end());
        const std::string& line = first[1 + i];
        EXPECT_EQ(line.substr(0, line.rfind(' ')), "setParameter " + std::to_string(i));
        // The image values are floats near four decimals; "%f" shows them to six.
        EXPECT_NEAR(std::stod(line.substr(line.rfind(' ') + 1)), std::stod(expected[i]), 5e-5) << line;
        // One digit, the point and six decimals make 8 characters; the numeric comparison above
        // would not notice a missing digit.
        EXPECT_EQ(line.size() - line.rfind(' ') - 1, 8u) << line;
    }
}

// Calls with an index out of range are logged as they were made, such as getParameter -3 or
// setProgram 300. The label line ends in a space because the label itself is empty.
TEST_F(DebugLogTest, HostCallsWriteTheirExactLines) {
    Instance& plugin = create();
    plugin.setParameter(7, 0.25f);
    plugin.getParameter(99);
    plugin.getParameter(-3);
    plugin.setParameter(40, 2.0f);
    plugin.text(effGetParamDisplay, 5);
    plugin.text(effGetParamName, 7);
    plugin.text(effGetParamLabel, 7);
    plugin.setProgram(6);
    plugin.setProgram(300);
    plugin.programName();
    plugin.programNameAt(2);
    plugin.dispatch(effCopyProgram, 20);
    plugin.text(effGetEffectName);
    plugin.text(effGetVendorString);
    plugin.text(effGetProductString);
    for (const char* line :
         {"setParameter 7 0.250000", "getParameter 99", "getParameter -3", "setParameter 40 2.000000",
          "getParameterDisplay 5", "getParameterName 7 Vcf1Cutoff", "getParameterLabel 7 ", "setProgram 6",
          "setProgram 300", "getProgramName Vex Base", "getProgramNameIndexed", "copyProgram",
          "getEffectName Brisklet", "getVendorString Tolvix", "getProductString Brisklet"})
        EXPECT_TRUE(logged(line)) << '"' << line << '"';
    // Covers every line after the header, not just those looked for above.
    for (const std::string& text : texts()) EXPECT_NE(text, "<bad stamp>");
}

TEST_F(DebugLogTest, ProgramNamesAreWrittenLiterally) {
    Instance& plugin = create();
    // Used as a format string, this would make %s and %d read arguments that are not there and %n
    // write through one.
    char name[] = "50% %s%d%n";
    plugin.dispatch(effSetProgramName, 0, 0, name);
    plugin.programName();
    EXPECT_TRUE(logged("setProgramName 50% %s%d%n"));
    EXPECT_TRUE(logged("getProgramName 50% %s%d%n"));
}

TEST_F(DebugLogTest, ALongProgramNameIsLoggedAsFarAsItIsRead) {
    Instance& plugin = create();
    std::string name(300, 'n');
    plugin.dispatch(effSetProgramName, 0, 0, name.data());
    // 23 characters and a terminator fill the 24 a program name may take. The log must show the
    // shortened name, the same one the getter returns.
    EXPECT_TRUE(logged("setProgramName " + std::string(23, 'n')));
    EXPECT_EQ(plugin.programName(), std::string(23, 'n'));
}

TEST_F(DebugLogTest, ASecondInstanceEmptiesTheFileAndRestartsTheClock) {
    Instance& first = create();
    first.getParameter(99);
    ASSERT_TRUE(logged("getParameter 99"));
    Instance& second = create();
    // The line was there a moment ago, so its absence shows that the second construction emptied
    // the file.
    EXPECT_FALSE(logged("getParameter 99"));
    EXPECT_EQ(log()[0], "         0--Debug Start--");
    // Both instances now write to the new file.
    first.getParameter(77);
    second.getParameter(88);
    // Finding both lines shows that neither instance writes over the other's text.
    EXPECT_TRUE(logged("getParameter 77"));
    EXPECT_TRUE(logged("getParameter 88"));
}

TEST_F(DebugLogTest, LinesAreOnDiskAtOnce) {
    Instance& plugin = create();
    plugin.getParameter(12);
    // Read while the instance lives: every line has been flushed.
    const auto lines = log();
    // Needed before back(), which must not be called on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(textOf(lines.back()), "getParameter 12");
}

TEST_F(DebugLogTest, AnUncreatableLogLeavesThePluginWorking) {
    // The test's folder has to exist before the blocking "debug.log" folder can be made in it, and
    // both must be there before create(), since the log is opened at construction.
    prepare();
    fs::create_directory(file("debug.log"));  // the name is taken by a folder
    Instance& plugin = create();
    ASSERT_NE(plugin.effect, nullptr);
    plugin.setParameter(7, 0.25f);
    EXPECT_FLOAT_EQ(plugin.getParameter(7), 0.25f);
    plugin.setSampleRate(44100.0f);
    EventList list;
    list.controller(0, 7, 127);
    plugin.sendEvents(list);
    auto [left, right] = plugin.render(512, true);
    EXPECT_TRUE(allFinite(left) && allFinite(right));
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 1.0f);
    // The plug-in must not have removed or replaced the folder to get its log.
    EXPECT_TRUE(fs::is_directory(file("debug.log")));
}

}  // namespace
