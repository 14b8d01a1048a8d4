// The Windows platform layer linked into a program: the message box seam and the module handle.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/SynthPlugin.h"
#include "host/platform/win32.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestHost.h"

namespace {

// A real box would wait for a click on a display, or fail without one: tests see it through the hook.
TEST(MessageBoxSeam, ThePluginsBoxReachesTheHookInsteadOfTheScreen) {
    support::LogFolder scratch("brisklet-box-");
    auto synth = scratch.inside([] { return std::make_unique<SynthPlugin>(support::hostCallback); });

    support::MessageBoxRecorder boxes;
    EXPECT_EQ(synth->findParam("Osc9Tune"), nullptr);
    EXPECT_EQ(boxes.text, "Osc9Tune");
    EXPECT_EQ(boxes.caption, "NotFound");
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), support::MessageBoxRecorder::kAnswer);
    EXPECT_EQ(boxes.text, "");
}

TEST(Module, InAProgramTheInstanceIsTheProgramsModule) {
    EXPECT_EQ(currentModuleInstance(), GetModuleHandleA(nullptr));
    char name[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(currentModuleInstance(), name, sizeof name), 0u);
    EXPECT_NE(std::string(name).find("windows_platform_tests.exe"), std::string::npos) << name;
}

}  // namespace
