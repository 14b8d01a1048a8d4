#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/support/TempFolder.h"
#include "host/platform/resources.h"
#include "host/platform/win32.h"

namespace {

// The probe library copied to a temporary folder as Foo.so and loaded from there.
class LoadedProbe : public ::testing::Test {
protected:
    void SetUp() override {
        path = std::filesystem::canonical(dir.path).string() + "/Foo.so";
        std::filesystem::copy_file(PROBE_MODULE, path);
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        resourceSize = reinterpret_cast<int (*)(const char*, int)>(dlsym(handle, "probeResourceSize"));
        instance = reinterpret_cast<HINSTANCE (*)()>(dlsym(handle, "probeInstance"));
        ASSERT_TRUE(resourceSize && instance);
    }
    void TearDown() override {
        if (handle) dlclose(handle);
    }

    support::TempFolder dir;
    std::string path;
    void* handle = nullptr;
    int (*resourceSize)(const char*, int) = nullptr;
    HINSTANCE (*instance)() = nullptr;
};

TEST_F(LoadedProbe, FoundByItsFileNameOnly) {
    EXPECT_EQ(GetModuleHandleA("Foo"), instance());
    EXPECT_EQ(GetModuleHandleA("Foo.so"), instance());
    EXPECT_EQ(GetModuleHandleA("Bar"), nullptr);
    EXPECT_EQ(GetModuleHandleA("foo"), nullptr);
    EXPECT_EQ(GetModuleHandleA("Foo.dll"), nullptr);
    EXPECT_NE(instance(), currentModuleInstance());
}

TEST_F(LoadedProbe, FileNameIsThePathItWasLoadedFrom) {
    char name[260] = {};
    EXPECT_EQ(GetModuleFileNameA(instance(), name, sizeof name), path.size());
    EXPECT_EQ(std::string(name), path);

    // A buffer that is too small gets a cut, terminated path.
    char small[8];
    EXPECT_EQ(GetModuleFileNameA(instance(), small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small), path.substr(0, 7));
}

TEST_F(LoadedProbe, ResourcesOfTheLibraryAreFoundUnderItsOwnNameOnly) {
    EXPECT_EQ(resourceSize("Foo", 152), 172);
    EXPECT_EQ(resourceSize("Foo", 150), -1);
    // Renamed or asked under another name: nothing is found.
    EXPECT_EQ(resourceSize("Bar", 152), -1);
    // The library's handle does not hold this program's table, and the other way round.
    EXPECT_EQ(FindResourceA(GetModuleHandleA("Foo"), MAKEINTRESOURCEA(152), "FXP"), nullptr);
    // Null names the main program; its table is its own, out of the library's sight.
    EXPECT_EQ(resourceSize(nullptr, 152), -1);
}

TEST(ModuleHandle, CurrentModuleIsTheMainProgram) {
    EXPECT_EQ(currentModuleInstance(), GetModuleHandleA(nullptr));
    char name[260] = {};
    const DWORD length = GetModuleFileNameA(currentModuleInstance(), name, sizeof name);
    EXPECT_EQ(length, std::strlen(name));
    EXPECT_EQ(std::string(name), std::filesystem::canonical("/proc/self/exe").string());
}

TEST(ModuleHandle, UnknownModuleHasNoFileName) {
    char name[16] = "unchanged";
    int local = 0;
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&local), name, sizeof name), 0u);
    EXPECT_EQ(GetModuleFileNameA(currentModuleInstance(), name, 0), 0u);
}

TEST(Resources, FactoryProgramImageInThisModule) {
    const HMODULE module = currentModuleInstance();
    const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(152), "FXP");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(SizeofResource(module, resource), 172u);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, 4), "CcnK");
    EXPECT_EQ(std::string(bytes + 28), "Default");
}

TEST(Resources, BitmapsAreFoundUnderTheIntegerTypeOnly) {
    const HMODULE module = currentModuleInstance();
    const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(139), RT_BITMAP);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(SizeofResource(module, resource), 54u + 400 * 100 * 3);  // headers, 24-bit rows
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(module, resource))), 2), "BM");
    // As on Windows, a type name never matches an integer type, and the types keep apart.
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(139), "BITMAP"), nullptr);
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(139), "FXP"), nullptr);
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(152), RT_BITMAP), nullptr);
}

TEST(Resources, UnknownIdTypeOrModuleGivesNothing) {
    const HMODULE module = currentModuleInstance();
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(999), "FXP"), nullptr);
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(152), "BMP"), nullptr);
    EXPECT_EQ(FindResourceA(module, "152", "FXP"), nullptr);
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(152), MAKEINTRESOURCEA(10)), nullptr);
    int local = 0;
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(&local), MAKEINTRESOURCEA(152), "FXP"), nullptr);
    // The C library is a loaded module, but not one holding resources.
    EXPECT_EQ(FindResourceA(GetModuleHandleA("libc.so.6"), MAKEINTRESOURCEA(152), "FXP"), nullptr);
    EXPECT_NE(GetModuleHandleA("libc.so.6"), nullptr);
    // Failed steps pass through as nothing.
    EXPECT_EQ(LoadResource(module, nullptr), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(SizeofResource(module, nullptr), 0u);
}

}  // namespace
