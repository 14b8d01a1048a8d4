// The VST 2 preset files that hosts exchange: a program (.fxp, parameter form "FxCk") and a bank
// (.fxb, "FxBk" with parameter-form programs, version 2 so that it keeps the current program), all
// big-endian. Files from elsewhere are checked before anything is taken from them, and the bank
// moves in and out of a plug-in through the VST 2 interface only (effSetProgram, getParameter,
// setParameter, effGetProgramNameIndexed, effSetProgramName).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/PluginHost.h"

struct PresetProgram {
    std::string name;           // at most kVstMaxProgNameLen - 1 characters
    std::vector<float> values;  // one per parameter, 0..1
};

struct PresetBank {
    std::vector<PresetProgram> programs;
    int current = 0;  // the program chosen
};

// What a file must match to be taken: the plug-in's unique ID, version and counts.
struct PresetIdentity {
    int32_t id = 0;
    int32_t version = 0;
    int params = 0;
    int programs = 0;
};
PresetIdentity presetIdentity(const PluginHost& host);

std::vector<uint8_t> fxpBytes(const PresetProgram& program, const PresetIdentity& identity);
std::vector<uint8_t> fxbBytes(const PresetBank& bank, const PresetIdentity& identity);
// False with error set (what is wrong, without the file's name) when bytes are not such a file
// for this plug-in; out is then unchanged. A bank may hold fewer programs than the plug-in.
bool parseFxp(const std::vector<uint8_t>& bytes, const PresetIdentity& identity, PresetProgram& out,
              std::string& error);
bool parseFxb(const std::vector<uint8_t>& bytes, const PresetIdentity& identity, PresetBank& out, std::string& error);

// Whole files. The readers' errors name the file; the writer writes a new file beside path and
// renames it over path, so a reader never meets half a file.
bool readFxpFile(const std::string& path, const PresetIdentity& identity, PresetProgram& out, std::string& error);
bool readFxbFile(const std::string& path, const PresetIdentity& identity, PresetBank& out, std::string& error);
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// The plug-in's side, each in one untraced batch (kVendorQuietTrace) where the plug-in offers it.
// Reading the bank selects every program in turn and comes back to the current one, so it is
// done while the plug-in does not play.
PresetProgram readCurrentProgram(const PluginHost& host);
PresetBank readBank(const PluginHost& host);
std::vector<std::string> readProgramNames(const PluginHost& host);  // no program is selected
void writeCurrentProgram(const PluginHost& host, const PresetProgram& program);  // values and name
void writeBank(const PluginHost& host, const PresetBank& bank);                  // and selects its current

// Where play keeps its bank and saved programs: $XDG_DATA_HOME/Brisklet, else
// ~/.local/share/Brisklet; empty when neither can be told.
std::string presetDataFolder();
// The bank play keeps for a plug-in: presetDataFolder()/bank.fxb for Brisklet, bank-XXXXXXXX.fxb
// (its unique ID in hexadecimal) for another, so that one never meets the other's bank.
std::string savedBankPath(const PresetIdentity& identity);
