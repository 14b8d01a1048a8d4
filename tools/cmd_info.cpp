// brisklet info: what a host learns about a plug-in through its entry point and dispatcher.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/CommandError.h"
#include "tools/HostQueries.h"
#include "tools/commands.h"

namespace {

// Reads the ID from its high byte down and shows unprintable bytes as dots, so 0x41420001 gives
// "AB..".
std::string fourChars(VstInt32 id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '.';
    }
    return s;
}

// Names appear in table order, so an editor and a synth bit give "has editor, is synth". Bits
// without an entry add nothing here and show up just in the hexadecimal value printed beside this
// text.
std::string decodeFlags(VstInt32 flags) {
    static const std::pair<VstInt32, const char*> names[] = {{effFlagsHasEditor, "has editor"},
                                                             {effFlagsHasClip, "has clip"},
                                                             {effFlagsHasVu, "has VU"},
                                                             {effFlagsCanMono, "can mono"},
                                                             {effFlagsCanReplacing, "can replacing"},
                                                             {effFlagsProgramChunks, "program chunks"},
                                                             {effFlagsIsSynth, "is synth"},
                                                             {effFlagsNoSoundInStop, "no sound in stop"},
                                                             {effFlagsCanDoubleReplacing, "can double replacing"}};
    std::string s;
    for (const auto& [bit, name] : names)
        if (flags & bit) s += (s.empty() ? "" : ", ") + std::string(name);
    return s.empty() ? "none" : s;
}

// The category number is the index into the table, so the order of the names matters. The bound of
// 12 is the table's length and has to change with it; negative or larger numbers give "?".
const char* categoryName(VstIntPtr category) {
    static const char* const names[] = {"unknown",     "effect",          "synth",       "analysis",
                                        "mastering",   "spatializer",     "room effect", "surround effect",
                                        "restoration", "offline process", "shell",       "generator"};
    return category >= 0 && category < 12 ? names[category] : "?";
}

// The answer has three states: positive is yes, negative is no, and zero means that the plug-in
// does not say.
const char* canDoAnswer(VstIntPtr answer) { return answer > 0 ? "yes" : answer < 0 ? "no" : "don't know"; }

void printPrograms(const PluginHost& host) {
    const AEffect* e = host.effect();
    std::printf("\nPrograms (current %d):\n", static_cast<int>(host.dispatch(effGetProgram)));
    // Unnamed programs ("None" or empty) are summarised instead of listed one by one.
    std::vector<int> unnamed;
    for (int i = 0; i < e->numPrograms; ++i) {
        const std::string name = programName(host, i);
        if (name.empty() || name == "None") unnamed.push_back(i);
        else std::printf("  %4d  %s\n", i, name.c_str());
    }
    // front() and back() below need at least one element.
    if (unnamed.empty()) return;
    // The numbers were collected in rising order without repeats, so the span equals the count
    // just when there are no gaps: 5, 6, 7 gives 7 - 5 + 1 = 3 for three entries, while 5, 7 gives
    // 3 for two.
    const bool contiguous = unnamed.back() - unnamed.front() + 1 == static_cast<int>(unnamed.size());
    // A single unnamed program also counts as contiguous, but goes to the other form so that it is
    // not printed as a range such as "5-5".
    if (contiguous && unnamed.size() > 1)
        std::printf("  %d-%d  (%zu programs without a name of their own)\n", unnamed.front(), unnamed.back(),
                    unnamed.size());
    else
        std::printf("  %zu more program(s) without a name of their own, the first %d\n", unnamed.size(),
                    unnamed.front());
}

void printInfo(const std::string& path) {
    std::unique_ptr<PluginHost> host = loadOrFail(path);
    // Borrowed from host, which stays alive to the end of this function.
    const AEffect* e = host->effect();

    std::printf("Plug-in:          %s\n", path.c_str());
    std::printf("Host:             brisklet %s\n", BRISKLET_VERSION);
    // The strings that queryText returns are temporaries. They last until the whole printf call is
    // done, so passing c_str() straight in is valid, but storing that pointer for later would not
    // be.
    std::printf("Effect name:      %s\n", queryText(*host, effGetEffectName).c_str());
    std::printf("Vendor:           %s\n", queryText(*host, effGetVendorString).c_str());
    std::printf("Product:          %s\n", queryText(*host, effGetProductString).c_str());
    std::printf("Vendor version:   %d\n", static_cast<int>(host->dispatch(effGetVendorVersion)));
    std::printf("Unique ID:        '%s' (0x%08X)\n", fourChars(e->uniqueID).c_str(),
                static_cast<unsigned>(e->uniqueID));
    std::printf("Plug-in version:  %d\n", e->version);
    std::printf("VST version:      %d\n", static_cast<int>(host->dispatch(effGetVstVersion)));
    std::printf("Flags:            0x%04X (%s)\n", static_cast<unsigned>(e->flags), decodeFlags(e->flags).c_str());
    const VstIntPtr category = host->dispatch(effGetPlugCategory);
    std::printf("Category:         %d (%s)\n", static_cast<int>(category), categoryName(category));
    std::printf("Inputs, outputs:  %d, %d\n", e->numInputs, e->numOutputs);
    std::printf("Programs:         %d\n", e->numPrograms);
    std::printf("Parameters:       %d\n", e->numParams);

    std::printf("\nParameters:\n  %4s  %-24s %-10s %-16s %s\n", "#", "name", "value", "display", "label");
    for (int i = 0; i < e->numParams; ++i) {
        // A plug-in without a getParameter function is listed with 0 for each value. The cast is
        // needed because the VST 2 function takes a non-const effect.
        const float value = e->getParameter ? e->getParameter(const_cast<AEffect*>(e), i) : 0.0f;
        std::printf("  %4d  %-24s %-10.6f %-16s %s\n", i, queryText(*host, effGetParamName, i).c_str(), value,
                    queryText(*host, effGetParamDisplay, i).c_str(), queryText(*host, effGetParamLabel, i).c_str());
    }

    printPrograms(*host);

    std::printf("\nOutput pins:\n");
    for (int i = 0; i < e->numOutputs; ++i) {
        // Zeroed for each pin, so a field that the plug-in leaves alone reads as 0 or empty and
        // not as the previous pin's data.
        VstPinProperties pin{};
        if (host->dispatch(effGetOutputProperties, i, 0, &pin) == 0) {
            std::printf("  %d  (no properties)\n", i);
            continue;
        }
        // A label that fills the whole array would have no end for printf's %s, so the last byte
        // is forced to zero.
        pin.label[sizeof pin.label - 1] = '\0';
        // The raw number is printed along with these words, so bits without a name here can still
        // be seen.
        std::string flags;
        if (pin.flags & kVstPinIsActive) flags += " active";
        if (pin.flags & kVstPinIsStereo) flags += " stereo";
        if (pin.flags & kVstPinUseSpeaker) flags += " speaker";
        std::printf("  %d  %-20s flags %d%s\n", i, pin.label, pin.flags, flags.c_str());
    }

    std::printf("\ncanDo:\n");
    for (const char* text : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", "sendVstEvents",
                             "sendVstMidiEvent", "midiProgramNames", "offline", "bypass"}) {
        // The dispatcher takes a non-const pointer for text in both directions, hence the cast on
        // a literal. The number is printed next to the word because the word keeps just its sign.
        const VstIntPtr answer = host->dispatch(effCanDo, 0, 0, const_cast<char*>(text));
        std::printf("  %-22s %2d  %s\n", text, static_cast<int>(answer), canDoAnswer(answer));
    }
    // Runs before host is destroyed at the end of the function, so the report is already out if
    // the plug-in ends the process while it unloads.
    std::fflush(stdout);
}

}  // namespace

void addInfoCommand(CLI::App& app) {
    CLI::App* info = app.add_subcommand("info", "Print a plug-in's identity, parameters, programs and answers");
    // The option writes into this string during parsing, after this function has returned; the
    // callback's copy of the pointer keeps it alive. The default path stays in it when --plugin is
    // not given.
    auto plugin = std::make_shared<std::string>(defaultPluginPath());
    info->add_option("--plugin", *plugin,
                     "VST 2 plug-in to load (default: Brisklet.so beside this program or in ../lib/vst)");
    info->callback([plugin] { printInfo(*plugin); });
}
