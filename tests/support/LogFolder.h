// A temporary folder to build instruments in, so that their debug.log lands there. The log stays
// open for the whole process, and a folder holding an open file cannot be removed on Windows: when
// the folder goes, the log is first started again in the working folder.
#pragma once

#include <filesystem>
#include <string>

#include "framework/DebugLog.h"
#include "tests/support/TempFolder.h"

namespace support {

class LogFolder {
public:
    explicit LogFolder(const std::string& prefix) : folder(prefix) {}
    ~LogFolder() { DebugLog::start(); }
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    // Runs make with this folder as the current one; returns what it returns.
    template <class Make>
    auto inside(Make make) {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        struct Back {
            const std::filesystem::path& to;
            ~Back() { std::filesystem::current_path(to); }
        } back{previous};
        return make();
    }

    TempFolder folder;
};

}  // namespace support
