// Writes the LV2 bundle's Turtle files from the instrument's own tables, so that nothing in them is
// written by hand: manifest.ttl (the plug-in, its UI and its presets), Brisklet.ttl (the ports, one
// per parameter with its name and default, stepped parameters with their display texts as scale
// points) and presets.ttl (the eleven factory programs, read from their FXP images).
//
//   make_ttl <bundle folder> <folder of the factory FXP images> ["Maintainer Name <e-mail>"]
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "binding/ParamTexts.h"
#include "engine/SynthPlugin.h"
#include "framework/Program.h"
#include "lv2/Ports.h"

namespace {

constexpr int kParamCount = kBriskletParamCount;
// The port numbers in Ports.h are written out by hand, while the parameter count comes from the
// engine. If a parameter is added without moving the event, audio and notify ports, the build
// stops here instead of two ports sharing an index.
static_assert(kParamCount == static_cast<int>(kParamPortCount));

// All three files begin with this block, because each Turtle document has to declare the prefixes
// it uses itself. A prefix that one of them does not need does no harm.
const char kPrefixes[] =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A value as the shortest Turtle decimal that reads back as the same float.
std::string decimal(float value) {
    // Tries one more decimal place per pass until the text parses back to the same float. 0.25
    // first gives "0.2", which reads back differently, then "0.25", which matches. Starting at one
    // digit keeps the decimal point, so 1 is written "1.0", a Turtle decimal and not an integer. A
    // value that still differs after 15 places keeps that last text.
    char text[40];
    for (int digits = 1; digits <= 15; ++digits) {
        std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

// Makes a Turtle string literal: a quote or backslash in the text gets a backslash before it,
// since a bare quote would end the literal early. A"B becomes "A\"B".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The number is the program's position in the factory table, so program 0 is
// urn:tolvix:brisklet#preset0. manifestTtl and presetsTtl both build their subjects here, and the
// two must agree or a host could not connect a listed preset with its values.
std::string presetUri(int program) { return std::string(kPluginUri) + "#preset" + std::to_string(program); }

// A factory program: its name and parameter values, from its FXP image (big-endian floats from
// offset 56).
struct Factory {
    std::string name;
    float values[kParamCount];
};

// Fills `out` from <resourceId>.fxp. The name is taken from the program table; only the values are
// read from the image.
bool readFactory(const std::string& folder, const FactoryProgram& entry, Factory& out) {
    std::ifstream in(folder + "/" + std::to_string(entry.resourceId) + ".fxp", std::ios::binary);
    const std::vector<unsigned char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With 29 parameters the image needs at least 56 + 4 * 29 = 172 bytes. A file that cannot be
    // opened leaves the vector empty and fails the same test; bytes beyond the values are ignored.
    if (image.size() < 56u + 4u * kParamCount) return false;
    out.name = entry.name;
    for (int i = 0; i < kParamCount; ++i) {
        const unsigned char* b = image.data() + 56 + 4 * i;
        // Each byte is widened to uint32_t before its shift, since a first byte of 0x80 or more (a
        // negative float) would not fit a signed int. Bytes 3F 00 00 00 give 0x3F000000, which is
        // 0.5.
        out.values[i] = std::bit_cast<float>(uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]);
    }
    return true;
}

// A scale point: a value that shows label k of a stepped parameter (k / (steps - 1), the value the
// editor snaps to). The enumerated parameters (waveform selectors, the filter's switch, the sync
// button) are offered as enumerations; the knobs that snap to labelled steps (tune, echo time) get
// the labels only and stay continuous ports.
struct Step {
    float value;
    std::string label;
};

std::vector<Step> steps(int index) {
    const std::vector<std::string> labels = binding::stepLabels(index);
    std::vector<Step> out;
    // Three labels get the values 0, 0.5 and 1. With fewer than two labels the list stays empty,
    // which also keeps the divisor from being zero.
    for (size_t k = 0; labels.size() > 1 && k < labels.size(); ++k)
        out.push_back({static_cast<float>(k) / static_cast<float>(labels.size() - 1), labels[k]});
    return out;
}

// Writes one entry of the plug-in's lv2:port list. It ends with a comma, so another port has to
// follow it. The symbol is the parameter's name, and presetsTtl refers to the port by that same
// symbol.
std::string controlPort(int index, const ParamDesc& p, float defaultValue) {
    std::ostringstream t;
    t << "    [\n        a lv2:InputPort , lv2:ControlPort ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol " << quoted(p.name) << " ;\n"
      << "        lv2:name " << quoted(p.name) << " ;\n"
      << "        lv2:default " << decimal(defaultValue) << " ;\n"
      << "        lv2:minimum 0.0 ;\n        lv2:maximum 1.0 ;\n";
    const std::vector<Step> list = steps(index);
    if (!list.empty()) {
        // The enumeration property is added only if the parameter has a value count as well as
        // labels; with labels alone the port gets its scale points and remains continuous.
        if (binding::valueCount(index) > 0) t << "        lv2:portProperty lv2:enumeration ;\n";
        t << "        lv2:scalePoint";
        for (size_t k = 0; k < list.size(); ++k)
            t << (k ? " ,\n            " : " ") << "[ rdfs:label " << quoted(list[k].label) << " ; rdf:value "
              << decimal(list[k].value) << " ]";
        t << " ;\n";
    }
    t << "    ] ,\n";
    return t.str();
}

// doap:maintainer from a "Name <e-mail>" text (hosts name the plug-in's author from it), or nothing.
std::string maintainer(const std::string& text) {
    // The first '<' and the last '>' bound the address. Text without a '<' is taken whole as the
    // name, and no mailbox is written.
    const size_t open = text.find('<'), close = text.rfind('>');
    std::string name = text.substr(0, open == std::string::npos ? text.size() : open);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A maintainer without a name is left out entirely, even if an address was given; this also
    // covers the empty text main passes when the argument is missing.
    if (name.empty()) return "";
    std::string out = "    doap:maintainer [\n        a foaf:Person ;\n        foaf:name " + quoted(name) + " ;\n";
    // The closing bracket must lie at least two places after the opening one, so "<>" or reversed
    // brackets produce no empty mailto link and the length passed to substr cannot wrap.
    if (open != std::string::npos && close != std::string::npos && close > open + 1)
        out += "        foaf:mbox <mailto:" + text.substr(open + 1, close - open - 1) + "> ;\n";
    return out + "    ] ;\n";
}

// Describes the plug-in and its ports in index order. The port defaults are the values of the
// program passed in, which main makes the first factory program.
std::string pluginTtl(const Factory& defaults, const std::string& maintainerText) {
    std::ostringstream t;
    t << kPrefixes << "<" << kPluginUri << ">\n"
      << "    a lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n"
      << "    doap:name \"Brisklet\" ;\n"
      << maintainer(maintainerText)
      << "    rdfs:comment \"Eight-voice polyphonic subtractive synthesizer\" ;\n"
      << "    lv2:minorVersion " << BRISKLET_VERSION_MINOR << " ;\n    lv2:microVersion " << BRISKLET_VERSION_PATCH << " ;\n"
      << "    lv2:requiredFeature urid:map ;\n"
      << "    lv2:optionalFeature opts:options ;\n"
      << "    lv2:extensionData state:interface ;\n"
      << "    ui:ui <" << kUiUri << "> ;\n"
      << "    lv2:port\n";
    for (int i = 0; i < kParamCount; ++i) t << controlPort(i, briskletParams[i], defaults.values[i]);
    // The designation marks this as the port on which the host delivers its control events, here
    // MIDI and the time position.
    t << "    [\n        a lv2:InputPort , atom:AtomPort ;\n"
      << "        lv2:index " << kEventsPort << " ;\n        lv2:symbol \"events_in\" ;\n        lv2:name \"Events in\" ;\n"
      << "        atom:bufferType atom:Sequence ;\n        atom:supports midi:MidiEvent , time:Position ;\n"
      << "        lv2:designation lv2:control\n    ] ,\n";
    const char* sides[2][2] = {{"out_left", "Left"}, {"out_right", "Right"}};
    // Relies on the right port number following the left one: kLeftPort + 0 is 30 and kLeftPort +
    // 1 is 31.
    for (int s = 0; s < 2; ++s)
      t << "    [\n        a lv2:OutputPort , lv2:AudioPort ;\n"
        << "        lv2:index " << (kLeftPort + s) << " ;\n        lv2:symbol \"" << sides[s][0] << "\" ;\n"
        << "        lv2:name \"" << sides[s][1] << "\"\n    ] ,\n";
    // The last port closes the whole statement with a full stop where the others end in a comma,
    // so a new port belongs before it. The minimum size asks the host for a buffer of at least
    // 4096 bytes.
    t << "    [\n        a lv2:OutputPort , atom:AtomPort ;\n"
      << "        lv2:index " << kNotifyPort << " ;\n        lv2:symbol \"notify\" ;\n        lv2:name \"Notify\" ;\n"
      << "        atom:bufferType atom:Sequence ;\n        atom:supports atom:Object ;\n"
      << "        rsz:minimumSize 4096\n    ] .\n";
    return t.str();
}

// Writes each program as a preset that lists a value for every parameter, so loading one leaves no
// control port at its previous setting.
std::string presetsTtl(const std::vector<Factory>& factory) {
    std::ostringstream t;
    t << kPrefixes;
    for (size_t k = 0; k < factory.size(); ++k) {
        t << "<" << presetUri(static_cast<int>(k)) << ">\n    a pset:Preset ;\n"
          << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
          << "    rdfs:label " << quoted(factory[k].name) << " ;\n    lv2:port";
        // The separator is written before each entry except the first, so that no comma is left in
        // front of the closing full stop.
        for (int i = 0; i < kParamCount; ++i)
            t << (i ? " ,\n        " : " ") << "[ lv2:symbol " << quoted(briskletParams[i].name) << " ; pset:value "
              << decimal(factory[k].values[i]) << " ]";
        t << " .\n\n";
    }
    return t.str();
}

// Hosts read the manifest first to discover what the bundle holds, so it only names the binaries
// and points to the other files through rdfs:seeAlso. That is why the number of presets is enough
// here. The ui:portNotification entry subscribes the UI to the notify port; the events then arrive
// in EditorUi::portEvent.
std::string manifestTtl(size_t presets) {
    std::ostringstream t;
    t << kPrefixes << "<" << kPluginUri << ">\n    a lv2:Plugin , lv2:InstrumentPlugin ;\n"
      << "    lv2:binary <Brisklet_dsp.so> ;\n    rdfs:seeAlso <Brisklet.ttl> .\n\n"
      << "<" << kUiUri << ">\n    a ui:X11UI ;\n    ui:binary <Brisklet_ui.so> ;\n"
      << "    lv2:requiredFeature ui:parent , urid:map ;\n"
      << "    lv2:optionalFeature ui:touch , ui:resize , ui:idleInterface , opts:options ;\n"
      << "    opts:supportedOption ui:scaleFactor ;\n"
      << "    lv2:extensionData ui:idleInterface , opts:interface ;\n"
      << "    ui:portNotification [\n        ui:plugin <" << kPluginUri << "> ;\n"
      << "        lv2:symbol \"notify\" ;\n        ui:protocol atom:eventTransfer\n    ] .\n\n";
    for (size_t k = 0; k < presets; ++k)
        t << "<" << presetUri(static_cast<int>(k)) << ">\n    a pset:Preset ;\n"
          << "    lv2:appliesTo <" << kPluginUri << "> ;\n    rdfs:seeAlso <presets.ttl> .\n\n";
    return t.str();
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing before the test flushes the buffered text, so a full disk shows up in the stream
    // state as well as a path that could not be opened.
    out.close();
    if (!out) std::fprintf(stderr, "make_ttl: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

// Exit codes are 2 for wrong usage, 1 for a missing image or failed write and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_ttl <bundle folder> <folder of the factory FXP images> [maintainer]\n");
        return 2;
    }
    const std::string bundle = argv[1], images = argv[2], maintainerText = argc == 4 ? argv[3] : "";
    std::vector<Factory> factory;
    // The table ends at the first entry whose resource id is 0, with 256 as the upper limit. All
    // images are read before anything is written, so a missing one leaves the bundle's files
    // untouched.
    for (int k = 0; k < 256 && factoryPrograms[k].resourceId != 0; ++k) {
        Factory program;
        if (!readFactory(images, factoryPrograms[k], program)) {
            std::fprintf(stderr, "make_ttl: no factory image %d.fxp in %s\n", factoryPrograms[k].resourceId,
                         images.c_str());
            return 1;
        }
        factory.push_back(program);
    }
    // factory[0] supplies the port defaults below, so an empty table cannot be used.
    if (factory.empty()) return 1;
    // The first write that fails stops the rest; files already written stay in the bundle.
    const bool ok = writeFile(bundle + "/manifest.ttl", manifestTtl(factory.size())) &&
                    writeFile(bundle + "/Brisklet.ttl", pluginTtl(factory[0], maintainerText)) &&
                    writeFile(bundle + "/presets.ttl", presetsTtl(factory));
    return ok ? 0 : 1;
}
