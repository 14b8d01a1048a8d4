// The Windows platform layer linked into a program: the message box seam and the module handle.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/SynthPlugin.h"
#include "host/platform/win32.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"

namespace {

std::string seenText, seenCaption;

int recordBox(const char* text, const char* caption) {
    seenText = text;
    seenCaption = caption;
    return 7;
}

// A real box would wait for a click on a display, or fail without one: tests see it through the hook.
TEST(MessageBoxSeam, ThePluginsBoxReachesTheHookInsteadOfTheScreen) {
    support::TempFolder scratch("brisklet-box-");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path);  // debug.log lands here
    auto synth = std::make_unique<SynthPlugin>(support::hostCallback);
    std::filesystem::current_path(previous);

    platform::setMessageBoxHook(recordBox);
    EXPECT_EQ(synth->findParam("Osc9Tune"), nullptr);
    EXPECT_EQ(seenText, "Osc9Tune");
    EXPECT_EQ(seenCaption, "NotFound");
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), 7);
    EXPECT_EQ(seenText, "");
    platform::setMessageBoxHook(nullptr);
}

TEST(Module, InAProgramTheInstanceIsTheProgramsModule) {
    EXPECT_EQ(currentModuleInstance(), GetModuleHandleA(nullptr));
    char name[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(currentModuleInstance(), name, sizeof name), 0u);
    EXPECT_NE(std::string(name).find("windows_platform_tests.exe"), std::string::npos) << name;
}

}  // namespace
