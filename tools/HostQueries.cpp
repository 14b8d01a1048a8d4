/*
 * Asks a plug-in for its texts through the dispatcher and finds programs and parameters by
 * comparing them. Both lookups scan upwards from 0 and return the first match, so of two equal
 * names the lower number wins.
 */
#include "tools/HostQueries.h"

#include <strings.h>

#include <cctype>
#include <charconv>

std::string queryText(const PluginHost& host, VstInt32 opcode, VstInt32 index) {
    char text[512] = {};
    host.dispatch(opcode, index, 0, text);
    // Ends the text inside the buffer even if the plug-in filled it to the last byte.
    text[sizeof text - 1] = '\0';
    return text;
}

std::string programName(const PluginHost& host, int index) {
    char text[512] = {};
    if (host.dispatch(effGetProgramNameIndexed, index, -1, text) != 0) return text;
    // Read before the switch below, which changes the plug-in's current program, so that it can be
    // selected again afterwards.
    const VstIntPtr current = host.dispatch(effGetProgram);
    host.dispatch(effSetProgram, 0, index);
    std::string name = queryText(host, effGetProgramName);
    host.dispatch(effSetProgram, 0, current);
    return name;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

int findProgram(const PluginHost& host, const std::string& numberOrName) {
    const int count = host.effect()->numPrograms;
    int number = -1;
    const char* first = numberOrName.data();
    const char* last = first + numberOrName.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    // A text that is wholly a number is not tried as a name: with 16 programs "5" gives 5 and "16"
    // gives -1, while "5th" goes on to the name search.
    if (ec == std::errc() && end == last) return number >= 0 && number < count ? number : -1;
    const std::string wanted = trim(numberOrName);
    for (int i = 0; i < count; ++i)
        if (equalsIgnoringCase(trim(programName(host, i)), wanted)) return i;
    return -1;
}

int findParameter(const PluginHost& host, const std::string& name) {
    const std::string wanted = trim(name);
    for (int i = 0; i < host.effect()->numParams; ++i)
        if (equalsIgnoringCase(trim(queryText(host, effGetParamName, i)), wanted)) return i;
    return -1;
}
