// The user's own copy of a settings file that cannot be written beside the plug-in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/platform/win32.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

using support::ScopedVariable;

TEST(UserSettingsCopy, OnlyAFileThatCannotBeWrittenBesideHasOne) {
    support::TempFolder temp("brisklet-platform-");
    // Keeps the copy's folder inside the temporary one, away from the configuration of whoever
    // runs the test.
    ScopedVariable config("XDG_CONFIG_HOME", temp.file("config").c_str());
    EXPECT_EQ(platform::userSettingsCopy(temp.file("Brisklet.ini").c_str()), "") << "a folder that takes new files";
    // The parent folder does not exist, so nothing can be written there and the answer moves to
    // Brisklet/ under XDG_CONFIG_HOME, with the file name kept.
    EXPECT_EQ(platform::userSettingsCopy(temp.file("missing/Brisklet.ini").c_str()),
              temp.file("config/Brisklet/Brisklet.ini"));
    EXPECT_EQ(platform::userSettingsCopy(""), "");
    EXPECT_EQ(platform::userSettingsCopy(nullptr), "");
}

TEST(UserSettingsCopy, LivesInTheUsersConfigurationFolderWhichIsMade) {
    support::TempFolder temp("brisklet-platform-");
    const std::string home = temp.file("home");
    // Only the home folder itself is made here; .config and Brisklet below it are left to the
    // call.
    fs::create_directories(home);
    const struct {
        std::optional<std::string> xdgConfigHome;
        std::string expected;
    } cases[] = {
        {temp.file("xdg"), temp.file("xdg/Brisklet/Other.ini")},
        {temp.file("deep/er/xdg"), temp.file("deep/er/xdg/Brisklet/Other.ini")},
        {std::nullopt, home + "/.config/Brisklet/Other.ini"},
        {"", home + "/.config/Brisklet/Other.ini"},
        {"relative/xdg", home + "/.config/Brisklet/Other.ini"},  // only an absolute one counts
    };
    // Set for the whole loop, since the last three cases fall back to it: unset, empty and
    // relative values of XDG_CONFIG_HOME all lead to .config under HOME.
    ScopedVariable homeVariable("HOME", home.c_str());
    for (const auto& c : cases) {
        ScopedVariable config("XDG_CONFIG_HOME", c.xdgConfigHome ? c.xdgConfigHome->c_str() : nullptr);
        EXPECT_EQ(platform::userSettingsCopy("/nonexistent/plug-ins/Other.ini"), c.expected)
            << c.xdgConfigHome.value_or("<unset>");
        // The folder must exist by the time the path is returned, even when several levels were
        // absent, as with deep/er/xdg.
        EXPECT_TRUE(fs::is_directory(fs::path(c.expected).parent_path())) << c.expected;
    }
    EXPECT_FALSE(fs::exists("relative")) << "nothing is made relative to the current folder";
}

// Root may write there, but nothing of a package's folders is ever written: purging the package
// would leave the file (and its folder) behind, and every new user would inherit it.
TEST(UserSettingsCopy, APlugInInASystemPrefixOrAFolderOfSomeoneElsesHasOneRootIncluded) {
    support::TempFolder temp("brisklet-platform-");
    ScopedVariable config("XDG_CONFIG_HOME", temp.file("config").c_str());
    const std::string userCopy = temp.file("config/Brisklet/Brisklet.ini");
    for (const char* beside : {"/usr/lib/vst/Brisklet.ini", "/usr/local/lib/vst/Brisklet.ini",
                               "/usr/lib/lv2/Brisklet.lv2/Brisklet.ini", "/usr/Brisklet.ini", "/opt/vst/Brisklet.ini"})
        EXPECT_EQ(platform::userSettingsCopy(beside), userCopy) << beside;

    // A link into a system prefix counts as the folder it leads to (/lib on a merged /usr).
    fs::create_directory_symlink("/usr/lib", temp.path / "lib");
    EXPECT_EQ(platform::userSettingsCopy(temp.file("lib/Brisklet.ini").c_str()), userCopy);
    // Names that only begin like a prefix are not in it.
    fs::create_directories(temp.path / "usrlocal");
    EXPECT_EQ(platform::userSettingsCopy(temp.file("usrlocal/Brisklet.ini").c_str()), "");

    // A folder open to all but owned by another user.
    if (geteuid() == 0) {
        const fs::path theirs = temp.path / "theirs";
        fs::create_directories(theirs);
        fs::permissions(theirs, fs::perms::all);
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_EQ(platform::userSettingsCopy((theirs / "Brisklet.ini").c_str()), userCopy);
    }
}

}  // namespace
