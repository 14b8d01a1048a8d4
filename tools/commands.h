// The subcommands of the brisklet command; each registers itself on the application.
#pragma once

#include <CLI/CLI.hpp>

// The default plug-in of every command: the Brisklet.so built beside this program, or the one
// installed with it (../lib/vst/Brisklet.so).
std::string defaultPluginPath();

void addInfoCommand(CLI::App& app);
void addRenderCommand(CLI::App& app);
void addBenchCommand(CLI::App& app);
void addEditorCommand(CLI::App& app);
void addPresetCommand(CLI::App& app);
void addPlayCommand(CLI::App& app);  // tools/play/
