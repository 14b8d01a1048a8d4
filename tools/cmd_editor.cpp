// brisklet editor: draws a plug-in's editor into a PNG file, or opens it in a window of its own.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/HostWindow.h"
#include "host/vst2/audioeffect.h"
#include "tools/CommandError.h"
#include "tools/CommandSettings.h"
#include "tools/commands.h"

namespace {

// The params stay as NAME=VALUE text until the plug-in is loaded, since parsing them needs the
// host. An empty png means a window, and an empty program keeps the plug-in's own choice.
struct EditorOptions {
    std::string plugin;
    std::string png;
    std::string program;
    std::vector<std::string> params;
    float scale = 0;  // 0: the plug-in chooses
};

void showInWindow(PluginHost& host) {
    ERect* rect = nullptr;
    host.dispatch(effEditGetRect, 0, 0, &rect);
    // rect is still null if the plug-in did not answer. Width and height are differences of its
    // edges, so both must come out positive.
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) failCommand("the editor has no size");
    char title[256] = {};
    host.dispatch(effGetEffectName, 0, 0, title);
    std::string error;
    std::unique_ptr<HostWindow> window =
        HostWindow::create(rect->right - rect->left, rect->bottom - rect->top, title[0] ? title : "editor", error);
    if (!window) failCommand(error);
    // Installed before the editor opens, so a size request made during opening already has a
    // handler. It refers to the local window, which is why it is cleared before this function
    // returns.
    host.onSizeWindow = [&window](int width, int height) {
        window->resize(width, height);
        return true;
    };
    if (host.dispatch(effEditOpen, 0, 0, window->systemWindow()) != 1) failCommand("the editor did not open");
    // The host's GUI loop: idle the editor until the user closes the window.
    while (window->handleEvents()) {
        // The 10 ms pause keeps the loop from spinning and limits it to about 100 idle calls a
        // second.
        host.dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The editor is closed while its parent window still exists; the window goes when the function
    // returns.
    host.dispatch(effEditClose);
    host.onSizeWindow = nullptr;
}

void runEditor(const EditorOptions& options) {
    std::unique_ptr<PluginHost> host = loadOrFail(options.plugin);
    if (!(host->effect()->flags & effFlagsHasEditor)) failCommand("the plug-in has no editor");
    // The program comes first because selecting it brings its own parameter values, which would
    // replace the ones given with --param. The scale is set before showInWindow asks for the
    // editor's size.
    if (!options.program.empty()) selectProgramOrFail(*host, options.program);
    applyParamSettings(*host, parseParamSettings(*host, options.params));
    if (options.scale > 0) setEditorScale(*host, options.scale);
    if (options.png.empty()) {
        showInWindow(*host);
        return;
    }
    // A reply other than 1 counts as failure, which covers plug-ins that do not know this call.
    if (host->dispatch(effVendorSpecific, kBriskletVendorRenderEditorPng, 0, const_cast<char*>(options.png.c_str())) !=
        1)
        failCommand("the editor could not be drawn into " + options.png +
                    " (the folder must exist, and only Brisklet draws offscreen)");
    std::printf("%s\n", options.png.c_str());
}

}  // namespace

void addEditorCommand(CLI::App& app) {
    CLI::App* editor = app.add_subcommand(
        "editor", "Open the plug-in's editor in a window, or draw it offscreen into a PNG file (--png)");
    // The options are bound by reference and the callback runs during parsing, after this function
    // has returned. The shared pointer in the callback keeps them alive until then.
    auto options = std::make_shared<EditorOptions>();
    options->plugin = defaultPluginPath();
    editor->add_option("--png", options->png, "Draw the editor into this PNG file instead of opening a window");
    editor->add_option("--program", options->program, "Select a program first, by number or name");
    // Each --param takes one value, and repeated ones are collected in order.
    editor->add_option("--param", options->params, "Set a parameter first, NAME=VALUE with VALUE from 0 to 1")
        ->take_all()
        ->allow_extra_args(false);
    editor->add_option("--scale", options->scale,
                       "Draw the editor at this scale, 1 to 4 (rounded to 1, 1.25, 1.5, 1.75, 2, 2.5, 3 or 4)")
        ->check(CLI::Range(0.25f, 16.0f));
    editor->add_option("--plugin", options->plugin,
                       "VST 2 plug-in to load (default: Brisklet.so beside this program or in ../lib/vst)");
    editor->callback([options] { runEditor(*options); });
}
