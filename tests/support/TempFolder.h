// A fresh folder under the system's temporary folder for one test, removed with everything in it
// (even after a test made it read-only).
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace support {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "brisklet-") {
        std::random_device seed;
        path = std::filesystem::temp_directory_path() / (prefix + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;  // the folder
};

}  // namespace support
