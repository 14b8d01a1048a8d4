// The --program and --param settings that several commands apply before they play or draw,
// through the dispatcher as a host would. Bad settings end the command with one clear line.
#pragma once

#include <string>
#include <vector>

#include "tools/PluginHost.h"

struct ParamSetting {
    int index;    // parameter number
    float value;  // 0..1
};

// Each argument is NAME=VALUE, NAME matched against effGetParamName without regard to case.
std::vector<ParamSetting> parseParamSettings(const PluginHost& host, const std::vector<std::string>& arguments);
void applyParamSettings(const PluginHost& host, const std::vector<ParamSetting>& settings);

// Selects a program given by number or name (effSetProgram).
void selectProgramOrFail(const PluginHost& host, const std::string& numberOrName);

// --bank FILE.fxb and --program-file FILE.fxp: the file is checked whole, then written into the
// plug-in (the bank with its current program; the program into the current one). A file that
// cannot be read or does not fit ends the command with one line naming it, the plug-in unchanged.
void loadBankFileOrFail(const PluginHost& host, const std::string& path);
void loadProgramFileOrFail(const PluginHost& host, const std::string& path);

// Asks the plug-in's editor to open at this scale, through the editor-scale vendor call
// (effVendorSpecific); a plug-in that does not take it keeps its own.
void setEditorScale(const PluginHost& host, float scale);
