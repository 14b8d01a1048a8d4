// Records the message boxes shown while it lives, through the platform layer's hook, instead of
// putting them on the screen (or on standard error). Every recorded box answers kAnswer.
#pragma once

#include <string>

#include "host/platform/win32.h"

namespace support {

class MessageBoxRecorder {
public:
    static constexpr int kAnswer = 7;

    MessageBoxRecorder() {
        current = this;
        platform::setMessageBoxHook(record);
    }
    ~MessageBoxRecorder() {
        platform::setMessageBoxHook(nullptr);
        current = nullptr;
    }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::string text, caption;  // of the last box

private:
    static int record(const char* boxText, const char* boxCaption) {
        current->text = boxText;
        current->caption = boxCaption;
        return kAnswer;
    }
    static inline MessageBoxRecorder* current = nullptr;
};

}  // namespace support
