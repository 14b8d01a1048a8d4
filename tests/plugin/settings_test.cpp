// The MIDI controller map and its settings file beside the library, or the user's own copy of it
// where the library's folder cannot be written.
#if !defined(_WIN32)
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "PluginFixture.h"

#if !defined(_WIN32)
#include "tests/support/ScopedVariable.h"
#endif

namespace {

// Checks which parameters a MIDI controller moves and which key=value lines the plugin leaves in
// its settings file when an instance closes. A test usually puts a file in place after prepare(),
// makes an instance through ready(), sends controllers, closes the instance and reads the section
// back through midiccKeys() or valueOf(). The file has to exist before the instance is made and is
// checked after close(), which is when the map is written. Tests about folders without write
// access run the plugin in a forked child and get the moved parameters back as text.
class SettingsTest : public PluginTest {
protected:
#if !defined(_WIN32)
    // Every test's configuration folder is a fresh one, never the user's real one.
    support::TempFolder config{"brisklet-config-"};
    // Declared after config because members are initialised in declaration order and this one
    // reads config.path.
    support::ScopedVariable configHome{"XDG_CONFIG_HOME", config.path.c_str()};

    // The plugin's fallback place below XDG_CONFIG_HOME. Tests compare against this path,
    // including in the text of the error message.
    fs::path userCopy() const { return config.path / "Brisklet" / "Brisklet.ini"; }

    // In a child process that cannot write into the library's folder (made read-only; as "nobody"
    // when the tests run as root, who writes anywhere), creates an instance from inside logFolder,
    // sends controller `number` and closes the instance, as many times as `instances` says, with its
    // standard error in `errors` when given. Returns the indexes of the parameters the controller
    // moved (in the last instance), or "<died>" when the child did not end by itself.
    std::string movedInChild(int number, const fs::path& logFolder, const fs::path& errors = {}, int instances = 1) {
        // The folder stays read-only after the call returns, so a test must put its files beside
        // the library before the first call.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        int channel[2];
        if (pipe(channel) != 0) return "<no pipe>";
        // The child works on its own copy of the fixture: what it does to loaded and host never
        // reaches the parent, so the result has to travel through the pipe as text.
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            // Stays the answer when dropping rights, changing folder or loading the library fails,
            // so a setup failure is not mistaken for a controller that moved nothing.
            std::string moved = "<refused>";
            // Reopened before rights are dropped and before the folder changes, so the folder
            // holding the error file need not be writable by "nobody".
            if (!errors.empty() && !std::freopen(errors.c_str(), "w", stderr)) _exit(1);
            // Groups go first and the user id last: once setuid has given up root, the other two
            // calls would no longer be permitted. A user other than root skips all three.
            const bool dropped =
                geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
            if (dropped && chdir(logFolder.c_str()) == 0 && loaded.open(library.string())) {
                for (int round = 0; round < instances; ++round) {
                    Instance plugin{loaded.entry()(support::hostCallback)};
                    plugin.setSampleRate(44100.0f);
                    host.clearRecords();
                    controller(plugin, number, 0);
                    // Replaces "<refused>" on the first round and drops the previous round's
                    // indexes on later ones. Two moved parameters come out separated by a space,
                    // such as "0 7".
                    moved.clear();
                    for (const auto& automation : host.automated)
                        moved += (moved.empty() ? "" : " ") + std::to_string(automation.index);
                    plugin.close();
                }
            }
            // _exit does not flush stdio buffers, so a message still held for the redirected
            // standard error would be lost without this.
            std::fflush(stderr);
            [[maybe_unused]] const ssize_t written = write(channel[1], moved.data(), moved.size());
            // _exit rather than return or exit: the child must not go on running the test, nor run
            // destructors and exit handlers that belong to the parent.
            _exit(0);
        }
        // While the parent still held a write end, read would never report end of file and the
        // loop below would hang.
        close(channel[1]);
        std::string moved;
        char chunk[256];
        for (ssize_t got; (got = read(channel[0], chunk, sizeof chunk)) > 0;)
            moved.append(chunk, static_cast<size_t>(got));
        close(channel[0]);
        int status = 0;
        // Waits only after the pipe is drained, so a child with much to write cannot block on a
        // full pipe while the parent waits for it.
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? moved : "<died>";
    }
    // A folder the child (perhaps "nobody") can write: for its debug.log, or as its configuration.
    static void openToAll(const fs::path& path) { fs::permissions(path, fs::perms::all); }
#endif

    // Clears the host's records last, so that anything recorded during creation and setup is not
    // counted against the controllers a test sends.
    Instance& ready() {
        Instance& plugin = create();
        plugin.setSampleRate(44100.0f);
        host.clearRecords();
        return plugin;
    }
    // Renders a block right after sending the event, so callers look at parameters and host
    // records only once the plugin has processed audio with it.
    void controller(Instance& plugin, int number, int value) {
        EventList list;
        list.controller(0, number, value);
        plugin.sendEvents(list);
        plugin.render(128, true);
    }
    // The keys of section "midicc" in file order, with their values.
    std::vector<std::pair<std::string, std::string>> midiccKeys(const fs::path& settings = {}) {
        // A vector of pairs rather than a map keeps file order and duplicate keys, which the table
        // order and key count checks depend on.
        std::vector<std::pair<std::string, std::string>> keys;
        bool inSection = false;
        for (const std::string& line : readLines(settings.empty() ? file("Brisklet.ini") : settings)) {
            if (!line.empty() && line[0] == '[') {
                // Matches the start of the line, so text after the bracket is tolerated. Any other
                // header ends the section.
                inSection = line.rfind("[midicc]", 0) == 0;
                continue;
            }
            // Splits at the first equals sign, so "a=b=c" gives key "a" and value "b=c". Nothing
            // is trimmed, and lines without the sign are skipped.
            const size_t equals = line.find('=');
            if (inSection && equals != std::string::npos)
                keys.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        }
        return keys;
    }
    // Returns the first match. "<absent>" keeps a missing key distinct from one with an empty
    // value.
    std::string valueOf(const std::string& key, const fs::path& settings = {}) {
        for (const auto& [k, v] : midiccKeys(settings))
            if (k == key) return v;
        return "<absent>";
    }
};

TEST_F(SettingsTest, WithoutAFileTheDefaultsDriveAndAreWrittenInTableOrder) {
    Instance& plugin = ready();
    EXPECT_FALSE(fs::exists(file("Brisklet.ini"))) << "the file is written only when the instance goes";
    controller(plugin, 23, 127);
    EXPECT_FLOAT_EQ(plugin.getParameter(7), 1.0f);
    ASSERT_EQ(host.automated.size(), 1u);
    EXPECT_EQ(host.automated[0].index, 7);
    EXPECT_FLOAT_EQ(host.automated[0].value, 1.0f);
    plugin.close();

    const auto keys = midiccKeys();
    // Asserted rather than expected, because the loop below indexes keys up to 28.
    ASSERT_EQ(keys.size(), 29u);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(keys[i].first, kParams[i].name) << i;
        EXPECT_EQ(keys[i].second, std::to_string(kParams[i].controller)) << kParams[i].name;
    }
}

TEST_F(SettingsTest, EveryDefaultControllerReachesItsParameter) {
    Instance& plugin = ready();
    for (int i = 0; i < 29; ++i) {
        // Cleared on each round so that the first record belongs to the controller just sent.
        host.clearRecords();
        // Parameter 3 is sent 0 and expected at 0.0; the others are sent 127 and expected at 1.0.
        controller(plugin, kParams[i].controller, i == 3 ? 0 : 127);
        const float expected = i == 3 ? 0.0f : 1.0f;
        EXPECT_FLOAT_EQ(plugin.getParameter(i), expected) << kParams[i].name;
        ASSERT_FALSE(host.automated.empty()) << kParams[i].name;
        EXPECT_EQ(host.automated[0].index, i);
    }
}

TEST_F(SettingsTest, ASharedControllerSetsItsParametersInTableOrder) {
    prepare();
    // Vcf1Cutoff, parameter 7, already has controller 23 by default, so giving Volume 23 as well
    // makes the two share it.
    writeText(file("Brisklet.ini"), "[midicc]\nVolume=23\n");
    Instance& plugin = ready();
    controller(plugin, 23, 127);
    ASSERT_EQ(host.automated.size(), 2u);
    EXPECT_EQ(host.automated[0].index, 0);
    EXPECT_EQ(host.automated[1].index, 7);
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 1.0f);
    EXPECT_FLOAT_EQ(plugin.getParameter(7), 1.0f);

    host.clearRecords();
    // Volume's default controller is 7, but the file has moved it to 23. Value 64 gives 64 / 127 =
    // 0.50393701.
    controller(plugin, 7, 64);
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 0.50393701f) << "the fixed handling still sets Volume";
    EXPECT_TRUE(host.automated.empty()) << "without telling the host";
    plugin.close();
    EXPECT_EQ(valueOf("Volume"), "23");
    EXPECT_EQ(valueOf("Vcf1Cutoff"), "23");
    EXPECT_EQ(midiccKeys().size(), 29u);
}

TEST_F(SettingsTest, UnmappedGlideIsWrittenBackAsItWasRead) {
    const struct {
        const char* fileValue;
        const char* writtenBack;
    } cases[] = {{"-1", "-1"}, {"300", "300"}, {"255", "255"}, {"+45", "45"}};
    for (const auto& c : cases) {
        prepare();
        writeText(file("Brisklet.ini"), std::string("[midicc]\nGlide=") + c.fileValue + "\n");
        load();
        Instance& plugin = ready();
        // 44 is what remains of 300 when cut to eight bits, and 127 is the low seven bits of both
        // -1 and 255. A value narrowed that way, or falling back to 0, would show up as Glide
        // moving.
        for (int number : {44, 0, 127}) controller(plugin, number, 127);
        if (std::string(c.fileValue) == "+45") {
            controller(plugin, 45, 127);
            EXPECT_FLOAT_EQ(plugin.getParameter(28), 1.0f) << "a signed value is read as Windows reads it";
        } else {
            EXPECT_FLOAT_EQ(plugin.getParameter(28), 0.0f) << "no controller moves Glide with " << c.fileValue;
        }
        plugin.close();
        // The instances go before the library is unloaded, and the plugin reference must not be
        // used after this.
        instances.clear();
        EXPECT_EQ(valueOf("Glide"), c.writtenBack) << c.fileValue;
        EXPECT_EQ(valueOf("Volume"), "7");
        unload();  // the next case loads its own copy
        folder.clear();
    }
}

// Controller 0 is the bank select that hosts send before program changes: a parameter the file
// leaves unmapped must never fall to it in a later instance.
TEST_F(SettingsTest, AControllerAbove254StaysUnmappedInTheNextInstances) {
    prepare();
    writeText(file("Brisklet.ini"), "[midicc]\nVolume=300\n");
    // The second round starts from the file the first instance wrote on closing, so a value
    // altered by that write would show up here.
    for (int round = 0; round < 2; ++round) {
        Instance& plugin = ready();
        // Starts away from 0 so that a bank select of value 0 reaching Volume would visibly pull
        // it down.
        plugin.setParameter(0, 0.8f);
        controller(plugin, 0, 0);
        EXPECT_FLOAT_EQ(plugin.getParameter(0), 0.8f) << "bank select moved Volume in instance " << round;
        controller(plugin, 7, 127);
        EXPECT_FLOAT_EQ(plugin.getParameter(0), 1.0f) << "the fixed controller 7 still sets it";
        plugin.close();
        EXPECT_EQ(valueOf("Volume"), "300");
        EXPECT_EQ(valueOf("Pan"), "10");
    }
}

TEST_F(SettingsTest, OtherKeysAndSectionsOfTheFileSurvive) {
    prepare();
    writeText(file("Brisklet.ini"), "[other]\nkeep=me\n[midicc]\nPan=11\n");
    Instance& plugin = ready();
    controller(plugin, 11, 0);
    EXPECT_FLOAT_EQ(plugin.getParameter(1), 0.0f);
    plugin.close();
    EXPECT_EQ(valueOf("Pan"), "11");
    bool kept = false;
    // Reads the raw lines because midiccKeys() skips other sections. One match anywhere is enough.
    for (const std::string& line : readLines(file("Brisklet.ini"))) kept |= line == "keep=me";
    EXPECT_TRUE(kept);
}

TEST_F(SettingsTest, AnUnusableSettingsFileLeavesTheDefaults) {
    // A folder in the file's place can be neither read nor written, even by root.
    prepare();
    fs::create_directory(file("Brisklet.ini"));
    Instance& plugin = ready();
    controller(plugin, 23, 127);
    EXPECT_FLOAT_EQ(plugin.getParameter(7), 1.0f);
    plugin.close();
    EXPECT_TRUE(fs::is_directory(file("Brisklet.ini")));
}

#if !defined(_WIN32)
TEST_F(SettingsTest, AReadOnlyFolderKeepsTheOldFile) {
    prepare();
    writeText(file("Brisklet.ini"), "[midicc]\nPan=12\n");
    // The child may run as "nobody" and needs to create the user's own copy in here.
    openToAll(config.path);
    support::TempFolder logs("brisklet-logs-");
    openToAll(logs.path);
    EXPECT_EQ(movedInChild(12, logs.path), "1");
    // The header and the one key. A map written here would have added the other parameters' keys.
    EXPECT_EQ(readLines(file("Brisklet.ini")).size(), 2u);
}
#endif

TEST_F(SettingsTest, ControllerNineteenMovesOnlyTheBendParameter) {
    Instance& plugin = ready();
    controller(plugin, 19, 0);
    EXPECT_FLOAT_EQ(plugin.getParameter(3), 0.0f);
    // Exactly one record shows that no second parameter answers to controller 19.
    ASSERT_EQ(host.automated.size(), 1u);
    EXPECT_EQ(host.automated[0].index, 3);
}

TEST_F(SettingsTest, TwoInstancesShareTheFileAndTheLastOneDecides) {
    Instance& first = ready();
    Instance& second = create();
    first.setParameter(7, 0.1f);
    second.setParameter(7, 0.9f);
    EXPECT_FLOAT_EQ(first.getParameter(7), 0.1f);
    EXPECT_FLOAT_EQ(second.getParameter(7), 0.9f);
    first.setProgram(6);
    EXPECT_EQ(first.programName(), "Vex Base");
    EXPECT_EQ(second.programName(), "Default");
    first.close();
    EXPECT_EQ(midiccKeys().size(), 29u);
    // Changed after the second instance was made, so its map still holds the default 7 for Volume,
    // and closing it replaces the 99.
    writeText(file("Brisklet.ini"), "[midicc]\nVolume=99\n");
    second.close();
    EXPECT_EQ(valueOf("Volume"), "7") << "the instance destroyed last writes its own map";
}

#if !defined(_WIN32)
TEST_F(SettingsTest, AReadOnlyFolderReadsTheFileBesideAndKeepsTheMapInTheUsersOwnCopy) {
    prepare();
    writeText(file("Brisklet.ini"), "[midicc]\nPan=12\nVolume=23\n");
    openToAll(config.path);
    support::TempFolder logs("brisklet-logs-");
    openToAll(logs.path);

    EXPECT_EQ(movedInChild(12, logs.path), "1") << "the file beside the library is read";
    EXPECT_EQ(readLines(file("Brisklet.ini")).size(), 3u) << "and left as it was";
    ASSERT_TRUE(fs::exists(userCopy()));
    // The copy holds the full map, not just the two keys that the file beside the library sets.
    EXPECT_EQ(midiccKeys(userCopy()).size(), 29u);
    EXPECT_EQ(valueOf("Pan", userCopy()), "12");
    EXPECT_EQ(valueOf("Volume", userCopy()), "23");

    // The user edits the own copy: it wins over the file beside the library from then on.
    writeText(userCopy(), "[midicc]\nPan=13\n");
    EXPECT_EQ(movedInChild(13, logs.path), "1");
    EXPECT_EQ(movedInChild(12, logs.path), "");
    // Volume has 23 from the file beside the library and Vcf1Cutoff has it by default, so
    // parameters 0 and 7 both move.
    EXPECT_EQ(movedInChild(23, logs.path), "0 7") << "keys the own copy lacks still come from beside";
    EXPECT_EQ(valueOf("Pan", userCopy()), "13");
    EXPECT_EQ(valueOf("Pan"), "12");
}

TEST_F(SettingsTest, WhenNoFolderCanBeWrittenTheMapStaysAndTheLogSaysSoOnce) {
    prepare();
    writeText(file("Brisklet.ini"), "[midicc]\nPan=12\n");
    // Without write permission the child cannot create the Brisklet folder in here, which closes
    // the fallback as well.
    fs::permissions(config.path,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    support::TempFolder logs("brisklet-logs-");
    openToAll(logs.path);

    EXPECT_EQ(movedInChild(12, logs.path), "1");
    EXPECT_EQ(readLines(file("Brisklet.ini")).size(), 2u);
    EXPECT_FALSE(fs::exists(userCopy()));
    int reports = 0;
    // The log is looked for in the folder the child changed to before loading the library.
    for (const std::string& line : readLines(logs.path / "debug.log"))
        reports += line.find("cannot write settings file") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST_F(SettingsTest, WhenNeitherTheSettingsNorTheLogCanBeWrittenStandardErrorSaysSoOnce) {
    prepare();
    fs::permissions(config.path,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    support::TempFolder logs("brisklet-logs-");
    fs::permissions(logs.path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                   fs::perms::others_exec);  // no debug.log either
    support::TempFolder kept("brisklet-stderr-");
    const fs::path errors = kept.path / "stderr.txt";

    // No settings file was put beside the library, so the default map applies and 23 moves
    // parameter 7 alone. Both instances live in one child process, which is what makes "once"
    // testable across them.
    EXPECT_EQ(movedInChild(23, logs.path, errors, 2), "7");
    EXPECT_FALSE(fs::exists(logs.path / "debug.log"));
    const auto lines = readLines(errors);
    ASSERT_EQ(lines.size(), 1u) << "said once for the two instances";
    EXPECT_EQ(lines[0], "Brisklet: cannot write settings file " + userCopy().string());
}

TEST_F(SettingsTest, AWritableFolderLeavesTheUsersCopyAlone) {
    fs::create_directories(userCopy().parent_path());
    writeText(userCopy(), "[midicc]\nPan=13\n");
    Instance& plugin = ready();
    controller(plugin, 13, 0);
    // Controller 13 stands only in the user's copy. Pan staying at 0.5 shows that the copy was not
    // read, and controller 10, the default, then moves it.
    EXPECT_FLOAT_EQ(plugin.getParameter(1), 0.5f);
    controller(plugin, 10, 0);
    EXPECT_FLOAT_EQ(plugin.getParameter(1), 0.0f);
    plugin.close();
    EXPECT_EQ(valueOf("Pan"), "10");
    // Still the header and one key, so closing the instance did not write the full map here.
    EXPECT_EQ(readLines(userCopy()).size(), 2u);
}
#endif

}  // namespace

// A host that loads the library by a relative path and then changes folder still finds the
// settings file beside the library.
TEST_F(SettingsTest, ARelativeLoadPathStillFindsTheFileBesideTheLibrary) {
    prepare();
    writeText(file("Brisklet.ini"), "[midicc]\nVolume=23\n");
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process. The library is opened from its own folder,
    // but the instance is made from another, where "./" no longer leads to the library.
    fs::current_path(folder);
    const bool opened = loaded.open("./" + libraryName("Brisklet"));
    fs::current_path(elsewhere);
    AEffect* effect = opened ? loaded.entry()(support::hostCallback) : nullptr;
    // Restored before the assertion, which would leave the test on failure with the process still
    // in the other folder.
    fs::current_path(previous);
    ASSERT_NE(effect, nullptr) << loaded.error();
    // Added by hand because create() is bypassed here, so the instance sits in the fixture's list
    // like the others.
    instances.push_back(Instance{effect});
    Instance& plugin = instances.back();
    plugin.setSampleRate(44100.0f);

    controller(plugin, 23, 127);
    EXPECT_FLOAT_EQ(plugin.getParameter(0), 1.0f);  // Volume follows controller 23 from the file
    plugin.close();
    EXPECT_EQ(valueOf("Volume"), "23");
    EXPECT_EQ(valueOf("Pan"), "10");
    // A path resolved against the working folder at creation would have pointed here.
    EXPECT_FALSE(fs::exists(elsewhere / "Brisklet.ini"));
}
