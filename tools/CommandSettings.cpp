/*
 * Turns command-line text into plug-in state: input is resolved and checked first, and the plug-in
 * is changed only afterwards. Bad input leaves through failCommand, which throws, so the code
 * after a check can rely on it having passed.
 */
#include "tools/CommandSettings.h"

#include <charconv>
#include <cmath>

#include "tools/CommandError.h"
#include "tools/HostQueries.h"
#include "tools/PresetFiles.h"

std::vector<ParamSetting> parseParamSettings(const PluginHost& host, const std::vector<std::string>& arguments) {
    std::vector<ParamSetting> settings;
    for (const std::string& argument : arguments) {
        // The first '=' splits, so "A=B=1" gives the name "A" and the text "B=1", which is then
        // refused as a number.
        const size_t eq = argument.find('=');
        if (eq == std::string::npos) failCommand("--param '" + argument + "' is not of the form NAME=VALUE");
        const std::string name = trim(argument.substr(0, eq));
        const std::string text = trim(argument.substr(eq + 1));
        const int index = findParameter(host, name);
        if (index < 0) failCommand("the plug-in has no parameter named '" + name + "'");
        float value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops quietly at the first character it cannot use, so the end test is what
        // refuses "0.5x". "nan" parses and passes both range comparisons, hence isfinite.
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0 || value > 1)
            failCommand("--param " + name + ": '" + text + "' is not a number from 0 to 1");
        settings.push_back({index, value});
    }
    return settings;
}

void applyParamSettings(const PluginHost& host, const std::vector<ParamSetting>& settings) {
    AEffect* effect = host.effect();
    // Runs in argument order, so a parameter given twice is set last to its later value.
    for (const ParamSetting& p : settings) effect->setParameter(effect, p.index, p.value);
}

void selectProgramOrFail(const PluginHost& host, const std::string& numberOrName) {
    const int program = findProgram(host, numberOrName);
    if (program < 0) failCommand("the plug-in has no program '" + numberOrName + "'");
    host.dispatch(effSetProgram, 0, program);
}

void loadBankFileOrFail(const PluginHost& host, const std::string& path) {
    PresetBank bank;
    std::string error;
    if (!readFxbFile(path, presetIdentity(host), bank, error)) failCommand(error);
    writeBank(host, bank);
}

void loadProgramFileOrFail(const PluginHost& host, const std::string& path) {
    PresetProgram program;
    std::string error;
    if (!readFxpFile(path, presetIdentity(host), program, error)) failCommand(error);
    writeCurrentProgram(host, program);
}

void setEditorScale(const PluginHost& host, float scale) {
    // The scale travels in the float argument; the result is dropped, so callers cannot tell
    // whether it was taken.
    host.dispatch(effVendorSpecific, kVendorEditorScale, kVendorEditorScaleValue, nullptr, scale);
}
