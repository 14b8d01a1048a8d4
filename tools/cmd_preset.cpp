// brisklet preset: programs and banks in and out of VST 2 preset files (.fxp, .fxb). The bank
// worked on is the one `brisklet play` keeps in the data folder (the factory bank until play has
// saved one), another bank file, or the factory bank; everything passes through the plug-in's
// VST 2 interface, so the files are what a host would write.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/CommandError.h"
#include "tools/CommandSettings.h"
#include "tools/HostQueries.h"
#include "tools/PresetFiles.h"
#include "tools/commands.h"

namespace {

struct PresetOptions {
    std::string file;     // the .fxp or .fxb written or read
    std::string program;  // number or name; empty: the bank's current program
    std::string bank;     // the bank worked on; empty: play's
    bool factory = false;  // export from the factory bank
    std::string plugin;
};

enum class Kind { Program, Bank };

// The extension alone decides, in upper or lower case, so Lead.FXP is a program; the contents are
// not looked at here. Callers ask before loading the plug-in, so a wrong name fails early.
// failCommand must not return, as no value follows it.
Kind kindOf(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    if (equalsIgnoringCase(ext, ".fxp")) return Kind::Program;
    if (equalsIgnoringCase(ext, ".fxb")) return Kind::Bank;
    failCommand("'" + path + "': name a program file .fxp or a bank file .fxb");
}

// The plug-in must be loaded first, since the path of play's bank is derived from its identity.
std::string bankPath(const PluginHost& host, const PresetOptions& o) {
    if (!o.bank.empty()) return o.bank;
    const std::string saved = savedBankPath(presetIdentity(host));
    if (saved.empty()) failCommand("neither XDG_DATA_HOME nor HOME is set; name the bank with --bank");
    return saved;
}

// The bank to work on, in the plug-in: the file's when there is one, else the factory bank.
void loadBank(const PluginHost& host, const PresetOptions& o, bool mustExist) {
    // The plug-in keeps the bank it came up with. Leaving before bankPath also lets --factory work
    // when no data folder can be found.
    if (o.factory) return;
    const std::string path = bankPath(host, o);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // Only a bank named with --bank is an error when missing; play's own may not have been
        // saved yet. Import passes false, so --bank may name a new file, which then starts from
        // the factory bank.
        if (mustExist && !o.bank.empty()) failCommand("there is no bank file '" + path + "'");
        return;
    }
    loadBankFileOrFail(host, path);
}

void write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent and needs no folder. ec is ignored because a folder that
    // could not be made shows up as a failed write just below.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (!writeFileAtomically(path, bytes, error)) failCommand(error);
}

void exportPreset(const PresetOptions& o) {
    const Kind kind = kindOf(o.file);
    std::unique_ptr<PluginHost> host = loadOrFail(o.plugin);
    loadBank(*host, o, true);
    const PresetIdentity identity = presetIdentity(*host);
    if (kind == Kind::Bank) {
        if (!o.program.empty()) failCommand("--program names one program; export it as a .fxp file");
        write(o.file, fxbBytes(readBank(*host), identity));
        std::printf("%s: the bank, %d programs\n", o.file.c_str(), identity.programs);
        return;
    }
    // Selecting decides what readCurrentProgram reads and which number is printed below, so it
    // comes after the bank is loaded and before both. The bank file is not written back.
    if (!o.program.empty()) selectProgramOrFail(*host, o.program);
    const PresetProgram program = readCurrentProgram(*host);
    write(o.file, fxpBytes(program, identity));
    std::printf("%s: program %d, \"%s\"\n", o.file.c_str(), static_cast<int>(host->dispatch(effGetProgram)),
                program.name.c_str());
}

void importPreset(const PresetOptions& o) {
    const Kind kind = kindOf(o.file);
    std::unique_ptr<PluginHost> host = loadOrFail(o.plugin);
    // Worked out before anything is loaded into the plug-in, so an import with nowhere to save
    // stops here.
    const std::string target = bankPath(*host, o);
    if (kind == Kind::Bank) {
        if (!o.program.empty()) failCommand("--program names one program; a .fxb file is a whole bank");
        loadBankFileOrFail(*host, o.file);
    } else {
        // The order matters: the bank brings its own current program, and the program file goes
        // into whichever one is current. With --program 5 the bank is loaded, program 5 is
        // selected and then replaced, and the whole bank is written back.
        loadBank(*host, o, false);
        if (!o.program.empty()) selectProgramOrFail(*host, o.program);
        loadProgramFileOrFail(*host, o.file);
    }
    // The target is written only after every load has succeeded, so a failed load leaves it as it
    // was.
    write(target, fxbBytes(readBank(*host), presetIdentity(*host)));
    if (kind == Kind::Bank)
        std::printf("%s: the bank of %s\n", target.c_str(), o.file.c_str());
    else
        std::printf("%s: program %d is now \"%s\" from %s\n", target.c_str(),
                    static_cast<int>(host->dispatch(effGetProgram)), queryText(*host, effGetProgramName).c_str(),
                    o.file.c_str());
}

void listPresets(const PresetOptions& o) {
    std::unique_ptr<PluginHost> host = loadOrFail(o.plugin);
    loadBank(*host, o, true);
    const int current = static_cast<int>(host->dispatch(effGetProgram));
    for (int p = 0; p < host->effect()->numPrograms; ++p)
        std::printf("%c%3d  %s\n", p == current ? '*' : ' ', p, programName(*host, p).c_str());
}

// CLI11 keeps references to the fields, so o must outlive the parse. --bank has to be added before
// --factory, whose exclusion looks it up by name.
void addSource(CLI::App* cmd, PresetOptions& o) {
    cmd->add_option("--bank", o.bank, "Bank file to work on (default: the bank brisklet play keeps)");
    cmd->add_flag("--factory", o.factory, "Work on the factory bank")->excludes(cmd->get_option("--bank"));
    cmd->add_option("--plugin", o.plugin, "VST 2 instrument (default: the Brisklet.so beside this program)");
}

}  // namespace

void addPresetCommand(CLI::App& app) {
    CLI::App* cmd = app.add_subcommand("preset", "Programs and banks to and from VST 2 preset files (.fxp, .fxb)");
    cmd->require_subcommand(1);
    // Each callback holds a copy of this pointer, which keeps the bound fields alive after this
    // function returns. The three subcommands share them; list binds neither file nor program, and
    // import leaves factory false.
    auto o = std::make_shared<PresetOptions>();
    o->plugin = defaultPluginPath();

    CLI::App* out = cmd->add_subcommand("export", "Write a program (FILE.fxp) or the whole bank (FILE.fxb)");
    out->add_option("file", o->file, "The .fxp or .fxb file to write")->required();
    out->add_option("--program", o->program, "Program to write, by number or name (default: the current one)");
    addSource(out, *o);
    out->callback([o] { exportPreset(*o); });

    CLI::App* in = cmd->add_subcommand("import", "Read a program (FILE.fxp) or a whole bank (FILE.fxb) into the bank");
    in->add_option("file", o->file, "The .fxp or .fxb file to read")->required()->check(CLI::ExistingFile);
    in->add_option("--program", o->program, "Program the .fxp replaces, by number or name (default: the current one)");
    in->add_option("--bank", o->bank, "Bank file to change (default: the bank brisklet play keeps)");
    in->add_option("--plugin", o->plugin, "VST 2 instrument (default: the Brisklet.so beside this program)");
    in->callback([o] { importPreset(*o); });

    CLI::App* list = cmd->add_subcommand("list", "List the bank's programs (* marks the current one)");
    addSource(list, *o);
    list->callback([o] { listPresets(*o); });
}
