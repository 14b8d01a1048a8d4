/*
 * Turns text settings into calls on a loaded plug-in. Names are found by asking the plug-in for
 * them one index at a time, so nothing is cached and the first match wins. A program is resolved
 * in full before the plug-in is told of it, while assignments take effect one by one, so those
 * ahead of a bad one stay applied.
 */
#include "tools/ParamArgs.h"

#include <strings.h>

#include <cstdlib>

namespace {

// The text counts as a number only if strtol stops at its terminator: "12" passes, "12a" does not.
bool parseInt(const std::string& text, long& number) {
    if (text.empty()) return false;
    char* end = nullptr;
    number = std::strtol(text.c_str(), &end, 10);
    return *end == 0;
}

std::string nameOfProgram(const PluginHost& host, int index) {
    char name[256] = {};
    host.dispatch(effGetProgramNameIndexed, index, -1, name);
    return name;
}

std::string nameOfParam(const PluginHost& host, int index) {
    char name[256] = {};
    host.dispatch(effGetParamName, index, 0, name);
    return name;
}

}  // namespace

bool selectProgram(const PluginHost& host, const std::string& spec, std::string& error) {
    const int count = host.effect()->numPrograms;
    long number = -1;
    // Text that reads as a number is not tried as a name, so a program called "80" can be chosen
    // only by its index.
    if (parseInt(spec, number)) {
        if (number < 0 || number >= count) {
            error = "program " + spec + " is out of range (0 to " + std::to_string(count - 1) + ")";
            return false;
        }
    } else {
        // parseInt may have stored a number before it failed ("3rd" leaves 3), and the loop runs
        // only while number is negative.
        number = -1;
        for (int i = 0; i < count && number < 0; ++i)
            if (strcasecmp(nameOfProgram(host, i).c_str(), spec.c_str()) == 0) number = i;
        if (number < 0) {
            error = "no program is named \"" + spec + "\" (see brisklet info)";
            return false;
        }
    }
    host.dispatch(effSetProgram, 0, number);
    return true;
}

bool applyParams(const PluginHost& host, const std::vector<std::string>& assignments, std::string& error) {
    AEffect* effect = host.effect();
    for (const std::string& assignment : assignments) {
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos || equals == 0) {
            error = "--param wants NAME=VALUE, not \"" + assignment + "\"";
            return false;
        }
        const std::string name = assignment.substr(0, equals), valueText = assignment.substr(equals + 1);
        char* end = nullptr;
        const float value = std::strtof(valueText.c_str(), &end);
        // Written as a negated range test so that NaN, which strtof accepts as "nan", is refused
        // too.
        if (valueText.empty() || *end != 0 || !(value >= 0.0f && value <= 1.0f)) {
            error = "the value of " + name + " must be a number from 0 to 1, not \"" + valueText + "\"";
            return false;
        }
        int index = -1;
        for (int i = 0; i < effect->numParams && index < 0; ++i)
            if (strcasecmp(nameOfParam(host, i).c_str(), name.c_str()) == 0) index = i;
        if (index < 0) {
            error = "no parameter is named \"" + name + "\" (see brisklet info)";
            return false;
        }
        effect->setParameter(effect, index, value);
    }
    return true;
}
