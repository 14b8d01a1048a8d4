// The VST 2 preset files: what `brisklet preset` writes loads back byte for byte, the factory
// images read back as the plug-in's own programs, and damaged files are refused before anything
// is taken from them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/TempFolder.h"
#include "tools/PluginHost.h"
#include "tools/PresetFiles.h"

namespace {

// A file that cannot be opened gives an empty vector rather than a failure, so a test that
// compares two files should check a size as well.
std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary and closes at the end of the statement, so the bytes are in the file
// before the next command reads it. A file already there is replaced.
void writeBytesTo(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Each test gets a fresh folder with its own copy of the plug-in and its own kept bank, so that no
// test sees the edits of another.
class Presets : public ::testing::Test {
protected:
    // copy_file throws when the built plug-in is missing, which fails the test before its body
    // runs.
    void SetUp() override {
        plugin = folder.file("Brisklet.so");
        std::filesystem::copy_file(BRISKLET_PLUGIN, plugin);
    }
    // The command in the test's folder, its data folder there too; exit status and output.
    std::pair<int, std::string> brisklet(const std::string& args) const {
        // The redirection empties this file at each run, so the text returned is that of the last
        // command alone.
        const std::string out = folder.file("out.txt");
        // The cd lets args name files relative to the test's folder. The arguments go to the shell
        // as they stand, so a name with a space needs its own quotes, as in 'Space Chorus'.
        const std::string command = "cd '" + folder.path.string() + "' && XDG_DATA_HOME='" + folder.file("data") +
                                    "' " BRISKLET_EXE " " + args + " --plugin '" + plugin + "' >'" + out + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    }
    // This path follows from the XDG_DATA_HOME that brisklet() sets; the two must change together.
    std::string keptBank() const { return folder.file("data") + "/Brisklet/bank.fxb"; }

    support::TempFolder folder;
    std::string plugin;
};

// The factory bank becomes the kept bank, one renamed program goes into slot 20, and then that
// program and the whole bank each make a round trip through files.
TEST_F(Presets, AnExportedBankAndProgramLoadBackByteIdentical) {
    ASSERT_EQ(brisklet("preset export factory.fxb --factory").first, 0);
    ASSERT_EQ(brisklet("preset import factory.fxb").first, 0);
    // An edit, so that the bank is not the factory's: a program from the factory bank, renamed on the way.
    ASSERT_EQ(brisklet("preset export chorus.fxp --factory --program 'Space Chorus'").first, 0);
    std::vector<uint8_t> program = bytesOf(folder.file("chorus.fxp"));
    // A header of 56 bytes and 29 floats of 4 bytes make 172. The check also keeps the write at
    // byte 28 inside the vector.
    ASSERT_EQ(program.size(), 56u + 4 * 29);
    // The name starts at byte 28. Both names have 12 characters, so the 13 bytes copied, with the
    // closing zero, cover the old name exactly.
    std::memcpy(&program[28], "Chorus in 20\0", 13);
    writeBytesTo(folder.file("renamed.fxp"), program);
    const auto imported = brisklet("preset import renamed.fxp --program 20");
    ASSERT_EQ(imported.first, 0) << imported.second;

    ASSERT_EQ(brisklet("preset export again.fxp --program 20").first, 0);
    EXPECT_EQ(bytesOf(folder.file("again.fxp")), program);
    ASSERT_EQ(brisklet("preset export bank.fxb").first, 0);
    const std::vector<uint8_t> bank = bytesOf(folder.file("bank.fxb"));
    // Without --factory the export takes the kept bank, so the two files must be equal.
    EXPECT_EQ(bank, bytesOf(keptBank()));
    // With --bank the import fills the named file, and the kept bank stays out of it.
    ASSERT_EQ(brisklet("preset import bank.fxb --bank other.fxb").first, 0);
    EXPECT_EQ(bytesOf(folder.file("other.fxb")), bank);
    // 156 + 256 * 172 = 44188 bytes.
    ASSERT_EQ(bank.size(), 156u + 256 * (56 + 4 * 29));
    EXPECT_EQ(std::string(bank.begin() + 8, bank.begin() + 12), "FxBk");
    // The current program is a big-endian number at bytes 28 to 31, so a small value shows in the
    // last one. The import into slot 20 made that slot current.
    EXPECT_EQ(bank[31], 20) << "the current program";
    const auto list = brisklet("preset list --bank other.fxb");
    EXPECT_NE(list.second.find("* 20  Chorus in 20\n"), std::string::npos) << list.second;
}

// The factory images of the source tree and the programs they fill, by resource id.
TEST_F(Presets, TheFactoryImagesReadBackAsTheFactoryProgramsAndWriteBackTheirValues) {
    // The table is needed because the ids do not run in program order: 151 fills program 4, which
    // shifts 156 to program 5.
    const std::pair<int, int> images[] = {{152, 0}, {153, 1}, {154, 2}, {155, 3}, {151, 4}, {156, 5},
                                          {157, 6}, {158, 7}, {159, 8}, {160, 9}, {161, 10}};
    std::string error;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);  // the plug-in's debug.log lands there
    std::unique_ptr<PluginHost> host = PluginHost::load(plugin, error);
    // The working folder belongs to the whole process, so it is put back before the assertion
    // below can leave the test.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(host) << error;
    const PresetIdentity identity = presetIdentity(*host);
    const PresetBank factory = readBank(*host);
    for (const auto& [id, k] : images) {
        const std::string path = std::string(BRISKLET_SOURCE_DIR "/resources/fxp/") + std::to_string(id) + ".fxp";
        PresetProgram read;
        ASSERT_TRUE(readFxpFile(path, identity, read, error)) << error;
        // The floats are compared exactly, without a tolerance.
        EXPECT_EQ(read.values, factory.programs[k].values) << path;
        // Written from the program, the file is the image but for the name (spelled the factory
        // list's way, and zero after its end).
        std::vector<uint8_t> image = bytesOf(path), written = fxpBytes(factory.programs[k], identity);
        // This must stop the test on a mismatch, since the fills below write up to byte 56 of both
        // vectors.
        ASSERT_EQ(written.size(), image.size());
        std::fill(image.begin() + 28, image.begin() + 56, 0);
        std::fill(written.begin() + 28, written.begin() + 56, 0);
        EXPECT_EQ(written, image) << path;
    }
}

// The parsers are called directly here, without a plug-in, against an identity made by hand: 29
// parameters to a program and at most 256 programs to a bank.
TEST_F(Presets, DamagedFilesAreRefusedWithWhatIsWrong) {
    const PresetIdentity identity{0x424B4C31, 1, 29, 256};
    PresetProgram program{"Test", std::vector<float>(29, 0.25f)};
    const std::vector<uint8_t> good = fxpBytes(program, identity);
    // The current program is 1, not 0, so that the version 1 case at the end can tell a stored
    // number from the default.
    const std::vector<uint8_t> goodBank = fxbBytes({{program, program, program}, 1}, identity);
    // It works on a copy and overwrites in place, so the good bytes stay whole for the next case
    // and the length does not change.
    auto changed = [](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> with) {
        std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    auto cut = [](std::vector<uint8_t> b, size_t n) { return b.resize(b.size() - n), b; };
    auto longer = [](std::vector<uint8_t> b) { return b.push_back(0), b; };
    // Each row does one kind of damage and names a part of the message it must give. Numbers are
    // big-endian. Byte 60 is 56 + 4, the second float, hence parameter 1 counted from 0. In the
    // bank, 156 + 172 + 16 skips the bank's header and program 0 to reach the ID of program 1.
    const struct {
        const char* what;
        bool bank;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty", false, {}, "too short"},
        {"chunk magic", false, changed(good, 0, {'R', 'I', 'F', 'F'}), "starts with 'RIFF'"},
        {"opaque form", false, changed(good, 8, {'F', 'P', 'C', 'h'}), "own data"},
        {"a bank as a program", false, goodBank, "form is 'FxBk'"},
        {"parameter count", false, changed(good, 24, {0, 0, 0, 28}), "holds 28 parameters, not 29"},
        {"size in the header", false, changed(good, 7, {0xA0}), "wrong size in its header"},
        {"cut short", false, cut(good, 4), "cut short"},
        {"bytes after it", false, longer(good), "1 bytes after"},
        {"another plug-in", false, changed(good, 16, {'N', 'k', 'b', 'i'}), "another plug-in (ID 'Nkbi'"},
        {"not a number", false, changed(good, 60, {0x7F, 0xC0, 0, 0}), "not a number (parameter 1)"},
        {"no programs", true, changed(goodBank, 24, {0, 0, 0, 0}), "holds 0 programs"},
        {"too many programs", true, changed(goodBank, 24, {0, 0, 1, 1}), "holds 257 programs"},
        {"bank cut short", true, cut(goodBank, 1), "cut short"},
        {"current program", true, changed(goodBank, 28, {0, 0, 0, 3}), "chooses program 3 of 3"},
        {"a program inside", true, changed(goodBank, 156 + 172 + 16, {'X', 'X', 'X', 'X'}), "program 1 is for another"},
        {"bank version", true, changed(goodBank, 12, {0, 0, 0, 3}), "format version 3"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The name and the 7 below occur in none of the files, so finding them afterwards shows
        // that a refused file wrote nothing into the result.
        PresetProgram p{"untouched", {}};
        PresetBank b;
        b.current = 7;
        const bool taken = c.bank ? parseFxb(c.bytes, identity, b, error) : parseFxp(c.bytes, identity, p, error);
        EXPECT_FALSE(taken) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(p.name, "untouched") << c.what;
        EXPECT_EQ(b.current, 7) << c.what;
    }
    PresetBank version1;
    // The bytes still hold 1 as the current program, but under version 1 that field is not read
    // and the bank starts at 0.
    std::vector<uint8_t> v1 = changed(goodBank, 12, {0, 0, 0, 1});
    std::string error;
    ASSERT_TRUE(parseFxb(v1, identity, version1, error)) << "a version 1 bank: " << error;
    EXPECT_EQ(version1.current, 0);
}

TEST_F(Presets, ADamagedFileEndsTheCommandInOneLineNamingItAndChangesNothing) {
    // A good import comes first, so that there is a kept bank for the bad ones to leave alone.
    ASSERT_EQ(brisklet("preset import " BRISKLET_SOURCE_DIR "/resources/fxp/159.fxp").first, 0);
    const std::vector<uint8_t> before = bytesOf(keptBank());
    std::vector<uint8_t> bad = bytesOf(BRISKLET_SOURCE_DIR "/resources/fxp/159.fxp");
    // This is the low byte of the big-endian count. The file keeps its length for 29 parameters,
    // yet the message must be about the count.
    bad[27] = 30;  // parameters
    writeBytesTo(folder.file("bad.fxp"), bad);
    for (const char* command : {"preset import bad.fxp", "render --program-file bad.fxp -o out.wav",
                                "preset import bad.fxp --program 3"}) {
        // The whole output is compared, both streams together, so one extra line fails the test
        // too.
        const auto [status, output] = brisklet(command);
        EXPECT_EQ(status, 1) << command;
        EXPECT_EQ(output, "brisklet: error: 'bad.fxp' holds 30 parameters, not 29\n") << command;
    }
    EXPECT_EQ(bytesOf(keptBank()), before);
    // The render must refuse the program before it creates its output file.
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.wav")));
}

}  // namespace
