// brisklet: the command-line host of the instrument.
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tools/commands.h"

std::string defaultPluginPath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Built: the library beside the program. Installed: bin/ and lib/vst/ under one prefix.
        for (const std::filesystem::path& candidate :
             {self.parent_path() / "Brisklet.so", self.parent_path().parent_path() / "lib/vst/Brisklet.so"})
            if (std::filesystem::exists(candidate, ec)) return candidate.string();
    }
    return BRISKLET_BUILT_PLUGIN;
}

int main(int argc, char** argv) {
    CLI::App app{"brisklet: plays, inspects and measures VST 2 instruments (Brisklet by default)"};
    app.set_version_flag("--version", "brisklet " BRISKLET_VERSION);
    app.require_subcommand(1);
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "brisklet: error: " + std::string(e.what()) + " (see brisklet --help)\n";
    });
    addInfoCommand(app);
    addRenderCommand(app);
    addBenchCommand(app);
    addEditorCommand(app);
    addPresetCommand(app);
    addPlayCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help is a success; a command that could not start plays exits with 2 (play says why);
        // every other parse or command failure exits with 1.
        const int code = app.exit(e);
        return code == 0 || code == 2 ? code : 1;
    }
    return 0;
}
