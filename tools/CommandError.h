// How a command gives up: one line on standard error, exit code 1.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "tools/PluginHost.h"

[[noreturn]] inline void failCommand(const std::string& message) {
    std::fprintf(stderr, "brisklet: error: %s\n", message.c_str());
    throw CLI::RuntimeError(1);
}

inline std::unique_ptr<PluginHost> loadOrFail(const std::string& path) {
    std::string error;
    std::unique_ptr<PluginHost> host = PluginHost::load(path, error);
    if (!host) failCommand(error);
    return host;
}
