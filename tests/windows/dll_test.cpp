// What only a Windows host does to the DLL: load and free it again and again, run instances side
// by side, install it under long paths with spaces, and call it on a misaligned stack.
#include <windows.h>

#include <cstdlib>

#include "tests/plugin/PluginFixture.h"
#include "tests/windows/MisalignedCall.h"

namespace {

// A short chord at 44.1 kHz: the left channel of `blocks` blocks of 256 frames.
std::vector<float> playChord(Instance& plugin, int blocks = 8) {
    plugin.setSampleRate(44100.0f);
    plugin.dispatch(effMainsChanged, 0, 1);
    EventList list;
    for (int note : {48, 55, 64}) list.noteOn(0, note, 100);
    plugin.sendEvents(list);
    std::vector<float> left;
    for (int b = 0; b < blocks; ++b) {
        auto [l, r] = plugin.render(256, true);
        left.insert(left.end(), l.begin(), l.end());
    }
    return left;
}

bool audible(const std::vector<float>& samples) {
    for (float s : samples)
        if (std::fabs(s) > 1e-3f) return true;
    return false;
}

class DllTest : public PluginTest {};

TEST_F(DllTest, LoadedUsedAndFreedFiftyTimesInOneProcess) {
    prepare();
    std::vector<float> first;
    for (int round = 0; round < 50; ++round) {
        PluginLibrary dll;
        ASSERT_TRUE(dll.open(library.string())) << "round " << round << ": " << dll.error();
        entry = dll.entry();
        ASSERT_NE(entry, nullptr);
        Instance plugin{createRaw()};
        ASSERT_NE(plugin.effect, nullptr) << round;
        const std::vector<float> chord = playChord(plugin, 2);
        if (round == 0) first = chord;
        EXPECT_EQ(chord, first) << "round " << round << " sounds like the first";
        plugin.close();
        dll.close();
        EXPECT_EQ(GetModuleHandleA(library.string().c_str()), nullptr) << "round " << round << " unloaded";
    }
    EXPECT_TRUE(audible(first));
    // Nothing of the DLL stays open after the last FreeLibrary: the log can go, and so could the folder.
    std::error_code error;
    EXPECT_TRUE(fs::remove(file("debug.log"), error)) << error.message();
}

TEST_F(DllTest, TwoInstancesPlayAtOnceWithoutDisturbingEachOther) {
    Instance& a = create();
    Instance& b = create();
    b.setProgram(8);
    a.setSampleRate(44100.0f);
    b.setSampleRate(44100.0f);
    EventList list;
    list.noteOn(0, 60, 100);
    a.sendEvents(list);
    b.sendEvents(list);
    // Interleaved blocks: each instance's output depends only on its own state.
    std::vector<float> left, other;
    for (int block = 0; block < 8; ++block) {
        auto [la, ra] = a.render(256, true);
        auto [lb, rb] = b.render(256, true);
        left.insert(left.end(), la.begin(), la.end());
        other.insert(other.end(), lb.begin(), lb.end());
    }
    EXPECT_EQ(a.programName(), "Default");
    EXPECT_EQ(b.programName(), "Space Chorus");
    EXPECT_NE(left, other);

    Instance& alone = create();
    alone.setSampleRate(44100.0f);
    alone.sendEvents(list);
    std::vector<float> solo;
    for (int block = 0; block < 8; ++block) {
        auto [l, r] = alone.render(256, true);
        solo.insert(solo.end(), l.begin(), l.end());
    }
    EXPECT_EQ(left, solo) << "the first instance sounds as it would alone";
}

// Installed deep in folders with spaces: the factory programs load from the DLL and the settings
// file lands beside it.
TEST_F(DllTest, PathsWithSpacesAndOverTwoHundredCharactersWork) {
    temp = std::make_unique<support::TempFolder>("brisklet plug in ");
    fs::path deep = temp->path / "VST Plugins" / "Synths and Things";
    while (deep.string().size() <= 200) deep /= "a folder with spaces";
    fs::create_directories(deep);
    folder = deep;
    library = deep / "Brisklet.dll";
    fs::copy_file(BRISKLET_SO, library);
    ASSERT_GT(library.string().size(), 200u);

    Instance& plugin = create();
    plugin.setProgram(6);
    EXPECT_EQ(plugin.programName(), "Vex Base");
    EXPECT_NEAR(plugin.getParameter(0), 0.6489f, 1e-4f) << "factory values come from the DLL's resources";
    plugin.close();
    EXPECT_TRUE(fs::exists(deep / "Brisklet.ini"));
    EXPECT_TRUE(fs::exists(deep / "debug.log"));
}

// A DLL in a folder that cannot be written (as under Program Files), with a map for all users
// beside it: the user's own copy is %APPDATA%\Brisklet\Brisklet.ini, read after the one beside
// the DLL, its keys winning, and the only one written. read_only_folder.sh prepares the folder
// (one that not even root can write) and names it in BRISKLET_READ_ONLY_FOLDER.
TEST_F(DllTest, InAFolderThatCannotBeWrittenTheUsersMapIsInAppData) {
    const char* readOnly = std::getenv("BRISKLET_READ_ONLY_FOLDER");
    if (!readOnly) GTEST_SKIP() << "run by read_only_folder.sh, which makes the folder";
    temp = std::make_unique<support::TempFolder>("brisklet-appdata-");
    folder = temp->path;  // the current folder of the instances, for debug.log
    library = fs::path(readOnly) / "Brisklet.dll";
    const std::string beside = (fs::path(readOnly) / "Brisklet.ini").string();
    const fs::path appData = temp->path / "Roaming";
    const std::string mine = (appData / "Brisklet" / "Brisklet.ini").string();
    ASSERT_TRUE(SetEnvironmentVariableA("APPDATA", appData.string().c_str()));
    fs::create_directories(appData / "Brisklet");
    WritePrivateProfileStringA("midicc", "Pan", "50", mine.c_str());

    create().close();
    const auto key = [](const std::string& file, const char* name) {
        return GetPrivateProfileIntA("midicc", name, -2, file.c_str());
    };
    EXPECT_EQ(key(mine, "Volume"), 23u) << "read from the map beside the DLL";
    EXPECT_EQ(key(mine, "Pan"), 50u) << "the user's own key wins";
    EXPECT_EQ(key(mine, "Glide"), 44u) << "the whole map is written";
    EXPECT_EQ(key(beside, "Pan"), 11u) << "the map beside the DLL stays as it was";

    // Without %APPDATA% the map holds for the session only, and no folder is made for it.
    SetEnvironmentVariableA("APPDATA", nullptr);
    fs::remove_all(appData);
    create().close();
    EXPECT_FALSE(fs::exists(appData));
}

// The DLL's version resource carries the project's version, as Windows shows it in the file's
// properties.
TEST_F(DllTest, VersionResourceNamesTheProductAndItsVersion) {
    const std::string path = BRISKLET_SO;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
    const auto text = [&](const char* name) {
        char* value = nullptr;
        UINT length = 0;
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
        return VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) && value
                   ? std::string(value)
                   : std::string("<none>");
    };
    EXPECT_EQ(text("ProductName"), "Brisklet");
    EXPECT_EQ(text("CompanyName"), "Tolvix");
    EXPECT_EQ(text("ProductVersion"), BRISKLET_VERSION);
    EXPECT_EQ(text("FileVersion"), BRISKLET_VERSION);
    EXPECT_EQ(text("FileDescription"), "Brisklet synthesizer");
}

// The editor as designed: the flag and a 400 x 100 rectangle. Its window inside the host's is not
// built yet, so opening answers 0 and closing is harmless.
TEST_F(DllTest, EditorHasItsRectangleAndDoesNotOpenAWindowYet) {
    Instance& plugin = create();
    EXPECT_NE(plugin.effect->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 100);
    EXPECT_EQ(rect->right, 400);
    // The tests run without a display, where no window can be made: a made-up handle stands for
    // the host's window.
    const auto parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
    EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, parent), 0);
    plugin.dispatch(effEditIdle);
    plugin.dispatch(effEditClose);
    plugin.setParameter(7, 0.3f);
    EXPECT_FLOAT_EQ(plugin.getParameter(7), 0.3f) << "the instance works on";
}

#if !defined(_WIN64)
// Every entry a host calls, on stacks 4, 8 and 12 bytes off the 16-byte boundary; the results
// match those of ordinary calls.
TEST_F(DllTest, EveryEntryWorksOnAMisalignedStack) {
    load();
    Instance& reference = create();
    const std::vector<float> expected = playChord(reference);

    for (int32_t offset : {4, 8, 12}) {
        ASSERT_EQ(misalignedCall(reinterpret_cast<void*>(stackAtCall), nullptr, 0, offset) % 16, uint32_t(16 - offset));
        const uint32_t hostWord = word(support::hostCallback);
        auto* effect = reinterpret_cast<AEffect*>(misalignedCall(reinterpret_cast<void*>(entry), &hostWord, 1, offset));
        ASSERT_NE(effect, nullptr) << offset;
        auto dispatch = [&](VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
            const uint32_t words[] = {word(effect), word(opcode), word(index), word(value), word(ptr), word(opt)};
            return static_cast<VstIntPtr>(
                misalignedCall(reinterpret_cast<void*>(effect->dispatcher), words, 6, offset));
        };
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effMainsChanged, 0, 1, nullptr, 0);
        EventList list;
        for (int note : {48, 55, 64}) list.noteOn(0, note, 100);
        EXPECT_EQ(dispatch(effProcessEvents, 0, 0, list.get(), 0), 1);

        const uint32_t set[] = {word(effect), word(VstInt32{7}), word(0.25f)};
        misalignedCall(reinterpret_cast<void*>(effect->setParameter), set, 3, offset);
        const uint32_t get[] = {word(effect), word(VstInt32{7})};
        EXPECT_FLOAT_EQ(misalignedCallFloat(reinterpret_cast<void*>(effect->getParameter), get, 2, offset), 0.25f);
        const uint32_t restore[] = {word(effect), word(VstInt32{7}), word(reference.getParameter(7))};
        misalignedCall(reinterpret_cast<void*>(effect->setParameter), restore, 3, offset);

        std::vector<float> left(256), right(256), rendered;
        float* outputs[2] = {left.data(), right.data()};
        for (int block = 0; block < 8; ++block) {
            std::fill(left.begin(), left.end(), 0.0f);
            // process adds to what is there: alternate it with processReplacing.
            const void* process = block % 2 ? reinterpret_cast<void*>(effect->process)
                                            : reinterpret_cast<void*>(effect->processReplacing);
            const uint32_t words[] = {word(effect), word(static_cast<float**>(nullptr)), word(&outputs[0]),
                                      word(VstInt32{256})};
            misalignedCall(process, words, 4, offset);
            rendered.insert(rendered.end(), left.begin(), left.end());
        }
        EXPECT_EQ(rendered, expected) << "offset " << offset;
        dispatch(effClose, 0, 0, nullptr, 0);
    }
}

#endif

}  // namespace
