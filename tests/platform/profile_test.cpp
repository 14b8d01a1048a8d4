/*
 * Checks how integers are read from INI files and how keys are written, replaced and removed in
 * them, one at a time and several at once. Each test works in a temporary folder of its own, so
 * the tests share nothing but the constant kSettings. Files are prepared as exact text or created
 * by the write call itself. Reads are judged by the number returned and edits by the whole text of
 * the file, so a disturbed neighbouring line or line ending also fails. The calls for several keys
 * are measured against the single-key ones.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"
#include "host/platform/win32.h"

namespace {

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// call opens the file.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The call returns an unsigned number; the cast turns 0xFFFFFFFF back into -1, so negative values
// and defaults compare directly.
int readInt(const char* section, const char* key, int defaultValue, const std::string& path) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, path.c_str()));
}

// Volume=99 stands ahead of the tested section, so a search that ignored sections would give 99
// instead of -1. [MidiCC] and [midicc] count as one name, which makes the second a duplicate.
const char kSettings[] =
    "; controller numbers\n"
    "[other]\n"
    "Volume=99\n"
    "[MidiCC]\n"
    " Volume = -1\n"
    "Pan=+5\n"
    "Glide=  7\n"
    "Bend=300\n"
    "Tune=12abc\n"
    "Empty=\n"
    "Words=abc\n"
    "Bend=55\n"
    "\n"
    "[midicc]\n"
    "Late=4\n";

TEST(ProfileRead, ValuesAndDefaults) {
    support::TempFolder dir;
    const std::string path = dir.file("Brisklet.ini");
    writeText(path, kSettings);
    struct Case {
        const char* section;
        const char* key;
        int expected;
    };
    const Case cases[] = {
        {"midicc", "Volume", -1},  // comes back as 0xFFFFFFFF
        {"midicc", "volume", -1},  // names compare without case
        {"MIDICC", "Pan", 5},
        {"midicc", "Glide", 7},
        {"midicc", "Bend", 300},   // the first of two keys wins
        {"midicc", "Tune", 12},    // stops at the first non-digit
        {"midicc", "Empty", 0},
        {"midicc", "Words", 0},
        {"midicc", "Missing", -42},
        {"midicc", "Late", -42},   // only the first section of a name counts
        {"other", "Volume", 99},
        {"absent", "Volume", -42},
        {"midicc", "; controller numbers", -42},
    };
    // No key holds -42, so that result proves the default was used. Empty and Words give 0
    // instead: the key was found, but its value has no leading number.
    for (const Case& c : cases) EXPECT_EQ(readInt(c.section, c.key, -42, path), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileIntA("midicc", "Volume", 3, path.c_str()), 0xFFFFFFFFu);
}

TEST(ProfileRead, AbsentFileGivesDefault) {
    support::TempFolder dir;
    EXPECT_EQ(readInt("midicc", "Volume", 7, dir.file("none.ini")), 7);
    EXPECT_EQ(readInt("midicc", "Volume", -1, dir.file("none.ini")), -1);
}

TEST(ProfileWrite, CreatesFileAndSection) {
    support::TempFolder dir;
    const std::string path = dir.file("Brisklet.ini");
    EXPECT_EQ(WritePrivateProfileStringA("midicc", "Volume", "7", path.c_str()), 1);
    EXPECT_EQ(WritePrivateProfileStringA("midicc", "Pan", "10", path.c_str()), 1);
    EXPECT_EQ(readText(path), "[midicc]\nVolume=7\nPan=10\n");
    EXPECT_EQ(readInt("midicc", "Pan", 0, path), 10);
}

TEST(ProfileWrite, ChangesOnlyTheLineConcerned) {
    support::TempFolder dir;
    const std::string path = dir.file("Brisklet.ini");
    writeText(path,
              "; kept\n"
              "[midicc]\n"
              "  Pan = 10   \n"
              "Volume=7\n"
              "\n"
              "[other]\r\n"
              "Pan=3\r\n");
    // The whole line is replaced: the spaces around "Pan = 10" go, but the file's spelling "Pan"
    // stays although "pan" was asked for. Pan=3 in [other] must survive.
    ASSERT_EQ(WritePrivateProfileStringA("MIDICC", "pan", "-1", path.c_str()), 1);
    // A new key goes after the last key of its section, ahead of the blank line that separates it
    // from [other].
    ASSERT_EQ(WritePrivateProfileStringA("midicc", "Glide", "44", path.c_str()), 1);
    ASSERT_EQ(WritePrivateProfileStringA("third", "Bend", "19", path.c_str()), 1);
    EXPECT_EQ(readText(path),
              "; kept\n"
              "[midicc]\n"
              "Pan=-1\n"
              "Volume=7\n"
              "Glide=44\n"
              "\n"
              "[other]\r\n"
              "Pan=3\r\n"
              "[third]\n"
              "Bend=19\n");
    EXPECT_EQ(readInt("midicc", "Pan", 0, path), -1);
    EXPECT_EQ(readInt("other", "Pan", 0, path), 3);
}

TEST(ProfileWrite, UnterminatedLastLineAndRemovals) {
    support::TempFolder dir;
    const std::string path = dir.file("Brisklet.ini");
    writeText(path, "[midicc]\r\nVolume=7");
    // The last line has to be ended first, or the result would be "Volume=7Pan=10". Both endings
    // are \r\n, as in the rest of the file.
    ASSERT_EQ(WritePrivateProfileStringA("midicc", "Pan", "10", path.c_str()), 1);
    EXPECT_EQ(readText(path), "[midicc]\r\nVolume=7\r\nPan=10\r\n");
    // A null value removes the key, a null key the section.
    ASSERT_EQ(WritePrivateProfileStringA("midicc", "Volume", nullptr, path.c_str()), 1);
    EXPECT_EQ(readText(path), "[midicc]\r\nPan=10\r\n");
    ASSERT_EQ(WritePrivateProfileStringA("midicc", nullptr, nullptr, path.c_str()), 1);
    EXPECT_EQ(readText(path), "");
}

TEST(ProfileWrite, UnwritablePlaceFailsQuietly) {
    support::TempFolder dir;
    std::filesystem::create_directory(dir.path / "folder");
    // The first place lacks its parent folder, the second is itself a folder, so neither can be
    // opened for writing.
    const std::string places[] = {dir.file("missing/Brisklet.ini"), dir.file("folder")};
    for (const std::string& place : places) {
        EXPECT_EQ(WritePrivateProfileStringA("midicc", "Volume", "7", place.c_str()), 0) << place;
        EXPECT_EQ(readInt("midicc", "Volume", 5, place), 5) << place;
    }
    // Unlike a null key or value, which asks for a removal, a null section or path is a failure.
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, "Volume", "7", dir.file("a.ini").c_str()), 0);
    EXPECT_EQ(WritePrivateProfileStringA("midicc", "Volume", "7", nullptr), 0);
}

TEST(ProfileWrite, ReadOnlyFolderFailsQuietly) {
    support::TempFolder dir;
    const std::string path = dir.file("Brisklet.ini");
    writeText(path, "[midicc]\nVolume=7\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    // Without write permission on the folder no file can be created or replaced in it; the execute
    // bits still let the existing one be reached by name.
    std::filesystem::permissions(dir.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
    // Permission bits do not hold root back, so these checks would fail if run as root.
    support::inUnprivilegedChild([&] {
        EXPECT_EQ(WritePrivateProfileStringA("midicc", "Volume", "9", path.c_str()), 0);
        EXPECT_EQ(WritePrivateProfileStringA("midicc", "Pan", "9", dir.file("new.ini").c_str()), 0);
        const LPCSTR keys[] = {"Volume", "Pan"}, values[] = {"9", "9"};
        EXPECT_EQ(platform::writeProfileStrings("midicc", keys, values, 2, path.c_str()), 0);
        // The failed writes must leave the old value readable.
        EXPECT_EQ(readInt("midicc", "Volume", 0, path), 7);
    });
}

TEST(ProfileKeys, SeveralKeysReadAndWriteAsEachOnItsOwn) {
    support::TempFolder dir;
    const std::string path = dir.file("Brisklet.ini");
    writeText(path, kSettings);
    const LPCSTR keys[] = {"Volume", "pan", "Missing", "Glide"};
    const INT defaults[] = {-5, -6, -7, -8};
    INT values[4] = {};
    // Each key has a different default, so a mixed-up index would show. Expected here are -1, 5,
    // -7 and 7: only Missing falls back to its default.
    platform::readProfileInts("midicc", keys, defaults, values, 4, path.c_str());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], readInt("midicc", keys[i], defaults[i], path)) << keys[i];

    const std::string copy = dir.file("copy.ini");
    writeText(copy, kSettings);
    const LPCSTR written[] = {"1", "2", "3", "4"};
    // The same four changes go to path in one call and to copy in four, from the same starting
    // text; the files must then match byte for byte.
    ASSERT_EQ(platform::writeProfileStrings("midicc", keys, written, 4, path.c_str()), 1);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(WritePrivateProfileStringA("midicc", keys[i], written[i], copy.c_str()), 1) << keys[i];
    EXPECT_EQ(readText(path), readText(copy));

    // A file that already reads so is not written at all: a read-only one then takes it too.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    support::openToAll(dir.path);
    support::inUnprivilegedChild(
        [&] { EXPECT_EQ(platform::writeProfileStrings("midicc", keys, written, 4, path.c_str()), 1); });
}

}  // namespace
