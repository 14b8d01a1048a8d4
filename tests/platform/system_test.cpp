#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/platform/win32.h"

namespace {

std::string seenText, seenCaption;

int recordBox(const char* text, const char* caption) {
    seenText = text;
    seenCaption = caption;
    return 7;
}

TEST(MessageBox, HookSeesTextAndCaption) {
    platform::setMessageBoxHook(recordBox);
    EXPECT_EQ(MessageBoxA(nullptr, "Osc9Tune", "NotFound", MB_OK), 7);
    EXPECT_EQ(seenText, "Osc9Tune");
    EXPECT_EQ(seenCaption, "NotFound");
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), 7);
    EXPECT_EQ(seenText, "");

    platform::setMessageBoxHook(nullptr);
    seenText = "untouched";
    EXPECT_EQ(MessageBoxA(nullptr, "printed", "on stderr", MB_OK), IDOK);
    EXPECT_EQ(seenText, "untouched");
}

TEST(TickCount, CountsMilliseconds) {
    const DWORD before = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(GetTickCount() - before, 30u);
}

}  // namespace
