// The debug log: "debug.log" in the current folder at construction, one time-stamped line per call.
#include <chrono>
#include <limits>
#include <thread>

#include "PluginFixture.h"

namespace {

// Each test makes calls on a plug-in instance and then reads debug.log back as text. The file is
// written some time after the call, so reading it at once proves nothing. texts() therefore sends
// a marker call, waits for that call's line and returns what stands before it, and logged()
// searches that result. After an instance is closed no marker can be sent through it, so tests
// then read the file directly or send the marker through another instance.
class DebugLogTest : public PluginTest {
protected:
    // Reads the whole file afresh at each call. A file that can't be opened gives an empty list,
    // so callers check the size before they index.
    std::vector<std::string> log() { return readLines(file("debug.log")); }

    // The text of a line after its "%10d:" stamp; "<bad stamp>" when the stamp is malformed.
    static std::string textOf(const std::string& line) {
        if (line.size() < 11 || line[10] != ':') return "<bad stamp>";
        // Ten characters: spaces, then at least one digit, right-aligned.
        size_t k = line.find_first_not_of(' ');
        // Ten spaces before the colon make k equal to 10, a stamp without a digit. The colon found
        // above means that k can't be npos.
        if (k >= 10) return "<bad stamp>";
        // From the first non-space on, only digits pass, so a minus sign or a space between digits
        // makes the stamp bad.
        for (; k < 10; ++k)
            if (line[k] < '0' || line[k] > '9') return "<bad stamp>";
        return line.substr(11);
    }
    std::vector<std::string> textsNow() {
        std::vector<std::string> result;
        const auto lines = log();
        for (size_t i = 1; i < lines.size(); ++i) result.push_back(textOf(lines[i]));
        return result;
    }
    // Waits (generously: the writer flushes within a fraction of a second) until the file holds
    // a line with this text; false when it never comes.
    bool waitForLine(const std::string& text) {
        // 1000 rounds with 10 ms of sleep give a line at least ten seconds to appear before the
        // wait fails.
        for (int round = 0; round < 1000; ++round) {
            for (const std::string& t : textsNow())
                if (t == text) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Every line up to now: the plug-in's calls are written in order, so once a marker call made
    // after them is in the file, so are they. The marker's own line is left out.
    std::vector<std::string> texts(Instance& plugin) {
        // A new number for each call, 424242, then 424243 and so on, so that the line of an
        // earlier marker can't end the wait too soon. Earlier markers stay in the result.
        const int number = kMarker + markers++;
        // The instance must be open and outside an untraced batch: inside one the marker would
        // only be counted, and the wait would run out.
        plugin.getParameter(number);
        const std::string marker = "getParameter " + std::to_string(number);
        EXPECT_TRUE(waitForLine(marker));
        std::vector<std::string> result = textsNow();
        // Cuts from the marker to the end, so later lines go too. If the marker never came, find
        // gives end() and nothing is cut.
        result.erase(std::find(result.begin(), result.end(), marker), result.end());
        return result;
    }
    // A false result means that the line was not written before the marker, not merely that it is
    // late.
    bool logged(Instance& plugin, const std::string& text) {
        const auto t = texts(plugin);
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // effVendorSpecific kVendorQuietTrace.
    static VstIntPtr quiet(Instance& plugin, VstIntPtr value, const char* text = nullptr) {
        // Value 1 begins a batch and 0 ends it; the result is 1 when the call was accepted. The
        // cast is needed because dispatch takes a plain void pointer.
        return plugin.dispatch(effVendorSpecific, kVendorQuietTrace, value, const_cast<char*>(text));
    }

    static constexpr int kMarker = 424242;
    int markers = 0;
};

TEST_F(DebugLogTest, AFreshInstanceLogsTheStartAndProgramZero) {
    Instance& plugin = create();
    const auto t = texts(plugin);
    const auto lines = log();
    // The start line, "setProgram 0" and 29 parameter lines make 31.
    ASSERT_GE(lines.size(), 31u);
    EXPECT_EQ(lines[0], "         0--Debug Start--");
    auto first = std::find(t.begin(), t.end(), "setProgram 0");
    ASSERT_NE(first, t.end());
    // Selecting program 0 sets every parameter in order with its value.
    const char* expected[29] = {"0.800000", "0.500000", "0.496600", "0.500000", "0.500000", "0.500000", "0.000000",
                                "0.500000", "0.500000", "0.000000", "0.000000", "0.000000", "0.750000", "0.200000",
                                "0.500000", "0.500000", "0.500000", "0.600000", "0.000000", "0.000000", "1.000000",
                                "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000",
                                "0.000000"};
    for (int i = 0; i < 29; ++i) {
        // Checked at each step, so the iterator moves at most one place past a line known to exist
        // and can't run beyond end().
        ASSERT_NE(first + 1 + i, t.end());
        const std::string& line = first[1 + i];
        // The last space separates the value: "setParameter 2 0.496600" splits into "setParameter
        // 2" and "0.496600".
        EXPECT_EQ(line.substr(0, line.rfind(' ')), "setParameter " + std::to_string(i));
        // The image values are floats near four decimals; "%f" shows them to six.
        EXPECT_NEAR(std::stod(line.substr(line.rfind(' ') + 1)), std::stod(expected[i]), 5e-5) << line;
        // One digit, the point and six decimals make eight characters, which pins the "%f" form
        // that the numeric comparison would let slip.
        EXPECT_EQ(line.size() - line.rfind(' ') - 1, 8u) << line;
    }
}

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
    const auto t = texts(plugin);
    // Whole lines are compared but not their order. The label line ends in a space because the
    // label after it is empty. Indices and values out of range are expected as they were passed,
    // such as -3 and 2.000000.
    for (const char* line :
         {"setParameter 7 0.250000", "getParameter 99", "getParameter -3", "setParameter 40 2.000000",
          "getParameterDisplay 5", "getParameterName 7 Vcf1Cutoff", "getParameterLabel 7 ", "setProgram 6",
          "setProgram 300", "getProgramName Vex Base", "getProgramNameIndexed", "copyProgram",
          "getEffectName Brisklet", "getVendorString Tolvix", "getProductString Brisklet"})
        EXPECT_NE(std::find(t.begin(), t.end(), line), t.end()) << '"' << line << '"';
    for (const std::string& text : t) EXPECT_NE(text, "<bad stamp>");
}

TEST_F(DebugLogTest, ProgramNamesAreWrittenLiterally) {
    Instance& plugin = create();
    // Used as a format string, this name would have its directives replaced or read arguments that
    // aren't there.
    char name[] = "50% %s%d%n";
    plugin.dispatch(effSetProgramName, 0, 0, name);
    plugin.programName();
    EXPECT_TRUE(logged(plugin, "setProgramName 50% %s%d%n"));
    EXPECT_TRUE(logged(plugin, "getProgramName 50% %s%d%n"));
}

TEST_F(DebugLogTest, ALongProgramNameIsLoggedAsFarAsItIsRead) {
    Instance& plugin = create();
    std::string name(300, 'n');
    plugin.dispatch(effSetProgramName, 0, 0, name.data());
    // 23 characters and a terminator fill 24 bytes; the log line and the stored name must be cut
    // at the same place.
    EXPECT_TRUE(logged(plugin, "setProgramName " + std::string(23, 'n')));
    EXPECT_EQ(plugin.programName(), std::string(23, 'n'));
}

TEST_F(DebugLogTest, ASecondInstanceEmptiesTheFileAndRestartsTheClock) {
    Instance& first = create();
    first.getParameter(99);
    // Makes sure the line is in the file before the second instance starts, so that its absence
    // afterwards shows the file was emptied.
    ASSERT_TRUE(logged(first, "getParameter 99"));
    Instance& second = create();
    EXPECT_FALSE(logged(second, "getParameter 99"));
    EXPECT_EQ(log()[0], "         0--Debug Start--");
    // Both instances now write to the new file.
    first.getParameter(77);
    second.getParameter(88);
    // One marker through the second instance is enough for both, since the first instance's call
    // was made before it.
    const auto t = texts(second);
    EXPECT_NE(std::find(t.begin(), t.end(), "getParameter 77"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "getParameter 88"), t.end());
}

TEST_F(DebugLogTest, LinesReachTheFileWhileTheInstanceLivesAndAllOfThemAtItsClose) {
    Instance& plugin = create();
    plugin.getParameter(12);
    EXPECT_TRUE(waitForLine("getParameter 12")) << "the writer puts lines into the file without being asked";
    plugin.getParameter(13);
    plugin.close();
    // Read at once after the close: the close has written what was left.
    const auto lines = log();
    ASSERT_FALSE(lines.empty());
    // The last line is the last call before the close, so the close adds no line of its own.
    EXPECT_EQ(textOf(lines.back()), "getParameter 13");
}

TEST_F(DebugLogTest, AnUntracedBatchWritesOneLineWithItsTextAndCount) {
    Instance& plugin = create();
    ASSERT_EQ(quiet(plugin, 1), 1);
    for (int i = 0; i < 256; ++i) plugin.setProgram(i);  // each with its 29 parameters: 7680 calls
    plugin.getParameter(77);
    ASSERT_EQ(quiet(plugin, 0, "reading the bank"), 1);
    plugin.getParameter(78);
    const auto t = texts(plugin);
    EXPECT_EQ(std::find(t.begin(), t.end(), "setProgram 255"), t.end());
    EXPECT_EQ(std::find(t.begin(), t.end(), "getParameter 77"), t.end());
    // 256 programs at 1 + 29 calls are 7680, and getParameter(77) makes 7681. The calls that begin
    // and end the batch aren't counted.
    const auto summary = std::find(t.begin(), t.end(), "untraced 7681 calls: reading the bank");
    ASSERT_NE(summary, t.end());
    ASSERT_NE(summary + 1, t.end());
    EXPECT_EQ(summary[1], "getParameter 78") << "tracing goes on after the batch";
}

TEST_F(DebugLogTest, OddUntracedBatchCallsAreHarmless) {
    Instance& plugin = create();
    const std::string longText(300, 'q');
    EXPECT_EQ(quiet(plugin, 0, "no batch running"), 0);
    for (VstIntPtr odd :
         {VstIntPtr(2), VstIntPtr(-1), std::numeric_limits<VstIntPtr>::max(), std::numeric_limits<VstIntPtr>::min()})
        EXPECT_EQ(quiet(plugin, odd), 0) << odd;
    EXPECT_EQ(quiet(plugin, 1), 1);
    EXPECT_EQ(quiet(plugin, 1), 1) << "a second begin goes on with the same batch";
    plugin.getParameter(1);
    EXPECT_EQ(quiet(plugin, 0, longText.c_str()), 1);
    EXPECT_EQ(quiet(plugin, 1), 1);
    EXPECT_EQ(quiet(plugin, 0, nullptr), 1);
    const auto t = texts(plugin);
    // Only getParameter(1) is counted, not the repeated begin. Of the 300 characters 63 are kept.
    EXPECT_NE(std::find(t.begin(), t.end(), "untraced 1 calls: " + std::string(63, 'q')), t.end())
        << "the text is read up to its capacity";
    EXPECT_NE(std::find(t.begin(), t.end(), "untraced 0 calls"), t.end());
    // Just the two accepted ends write a summary; the refused calls and the second begin leave no
    // line.
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& x) { return x.rfind("untraced", 0) == 0; }), 2);
}

TEST_F(DebugLogTest, AnInstanceClosedInsideABatchLeavesTheLogWorking) {
    Instance& first = create();
    Instance& second = create();
    ASSERT_EQ(quiet(first, 1), 1);
    first.getParameter(5);
    second.getParameter(6);  // the batch is the first instance's alone
    first.close();
    EXPECT_TRUE(logged(second, "getParameter 6"));
    // Closing ends the open batch and writes its summary without a text. The count is 1, so the
    // close itself isn't included.
    EXPECT_TRUE(logged(second, "untraced 1 calls"));
    second.getParameter(7);
    EXPECT_TRUE(logged(second, "getParameter 7"));
}

TEST_F(DebugLogTest, AFloodOfLinesIsDroppedWithACountNotWaitedFor) {
    Instance& plugin = create();
    // At about 27 bytes a line this is some 2.7 MB, under the 4 MiB at which the log would stop
    // and spoil the sum.
    constexpr int kCalls = 100000;  // below the size limit
    for (int i = 0; i < kCalls; ++i) plugin.getParameter(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the queue has room for the marker again
    const auto t = texts(plugin);
    long long written = 0, dropped = 0;
    for (const std::string& text : t) {
        written += text == "getParameter 1";
        long long count = 0;
        // Drops may be reported in several lines, so their counts are added up.
        if (std::sscanf(text.c_str(), "dropped %lld lines", &count) == 1) dropped += count;
    }
    EXPECT_GT(written, 0);
    EXPECT_EQ(written + dropped, kCalls) << "every line is either in the file or counted as dropped";
}

TEST_F(DebugLogTest, TheLogStopsAtItsSizeLimitWithOneLineUntilTheNextStart) {
    Instance& plugin = create();
    const auto size = [&] { return fs::file_size(file("debug.log")); };
    // About 27 bytes a line: the limit of a few megabytes takes a few hundred thousand calls.
    for (int round = 0; round < 1000 && size() < (4u << 20) - 200; ++round) {
        // A round is about 108 KB, so some 40 rounds reach the limit if nothing is dropped. The
        // pause gives the writer time to empty its queue.
        for (int i = 0; i < 4000; ++i) plugin.getParameter(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    plugin.getParameter(2);
    plugin.close();
    // Read without a marker, because a log that has stopped would not take the marker's line.
    const auto t = textsNow();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().rfind("the log stops here", 0), 0u) << t.back();
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& x) { return x.rfind("the log stops", 0) == 0; }),
              1);
    // The closing line has to fit within the limit as well.
    EXPECT_LE(size(), 4u << 20);

    Instance& next = create();
    EXPECT_TRUE(logged(next, "setProgram 0")) << "the next start writes again";
}

TEST_F(DebugLogTest, AnUncreatableLogLeavesThePluginWorking) {
    // The folder must exist before create(), so that the name is already taken when the plug-in
    // tries to open its log.
    prepare();
    fs::create_directory(file("debug.log"));  // the name is taken by a folder
    Instance& plugin = create();
    ASSERT_NE(plugin.effect, nullptr);
    plugin.setParameter(7, 0.25f);
    EXPECT_FLOAT_EQ(plugin.getParameter(7), 0.25f);
    EXPECT_EQ(quiet(plugin, 1), 1);
    EXPECT_EQ(quiet(plugin, 0, "without a log"), 1);
    plugin.setSampleRate(44100.0f);
    EventList list;
    list.controller(0, 7, 127);
    plugin.sendEvents(list);
    auto [left, right] = plugin.render(512, true);
    EXPECT_TRUE(allFinite(left) && allFinite(right));
    // Controller 7 is Volume, parameter 0, and 127 is its full value, 1.0; program 0 starts it at
    // 0.8, so the change shows that the event was applied.
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 1.0f);
    EXPECT_TRUE(fs::is_directory(file("debug.log")));
}

}  // namespace
