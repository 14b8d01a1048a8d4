/*
 * Checks two small system calls: MessageBoxA, whose text, caption and answer pass through a
 * recorder while one is in scope, and GetTickCount, measured against a sleep.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/platform/win32.h"
#include "tests/support/MessageBoxRecorder.h"

namespace {

TEST(MessageBox, HookSeesTextAndCaption) {
    {
        support::MessageBoxRecorder boxes;
        EXPECT_EQ(MessageBoxA(nullptr, "Osc9Tune", "NotFound", MB_OK), support::MessageBoxRecorder::kAnswer);
        EXPECT_EQ(boxes.text, "Osc9Tune");
        EXPECT_EQ(boxes.caption, "NotFound");
        EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), support::MessageBoxRecorder::kAnswer);
        EXPECT_EQ(boxes.text, "");
    }
    // With the hook removed the box is printed on standard error again and answers OK.
    EXPECT_EQ(MessageBoxA(nullptr, "printed", "on stderr", MB_OK), IDOK);
}

TEST(TickCount, CountsMilliseconds) {
    const DWORD before = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Unsigned subtraction stays right if the counter wraps in between: 0x0000000E - 0xFFFFFFF0 is
    // 30.
    EXPECT_GE(GetTickCount() - before, 30u);
}

}  // namespace
