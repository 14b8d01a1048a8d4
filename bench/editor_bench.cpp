// brisklet_editor_bench (Google Benchmark): opening and closing the built plug-in's editor at each
// scale, as a host does with effEditOpen and effEditClose, offscreen and (where DISPLAY names an X
// server) in a window of the host's. Each opening builds the frame and its controls, takes every
// bitmap at that scale (decoding the scale's PNG resources beyond 1x) and draws the whole panel;
// in a window it also makes the child window and shows the panel there. The time is that of the
// later openings; the counter first_ms is the first opening at the scale, which decodes its
// bitmaps (later ones find them decoded). The counter heap_KiB is what the open editor holds on
// the heap (glibc's count of allocated bytes, open minus closed).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "tools/HostWindow.h"
#include "tools/PluginHost.h"

namespace {

constexpr int kPercents[] = {100, 125, 150, 175, 200, 250, 300, 400};

PluginHost& plugin() {
    static std::unique_ptr<PluginHost> host = [] {
        std::string error;
        auto loaded = PluginHost::load(BRISKLET_PLUGIN, error);
        if (!loaded) {
            std::fprintf(stderr, "brisklet_editor_bench: %s\n", error.c_str());
            std::exit(1);
        }
        return loaded;
    }();
    return *host;
}

size_t heapInUse() { return mallinfo2().uordblks; }

void openAndClose(benchmark::State& state, bool inWindow) {
    PluginHost& host = plugin();
    const float scale = static_cast<float>(state.range(0)) / 100.0f;
    host.dispatch(effVendorSpecific, kVendorEditorScale, kVendorEditorScaleValue, nullptr, scale);
    ERect* rect = nullptr;
    host.dispatch(effEditGetRect, 0, 0, &rect);
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    std::unique_ptr<HostWindow> window;
    if (inWindow) {
        std::string error;
        if (!std::getenv("DISPLAY") || !(window = HostWindow::create(width, height, "editor bench", error))) {
            state.SkipWithError("no X display (DISPLAY)");
            return;
        }
    }
    void* parent = window ? window->systemWindow() : nullptr;
    // The first opening at a scale decodes its bitmaps; later ones find them decoded. The
    // benchmark runs this function more than once: the first run measures it.
    static std::map<std::pair<int64_t, bool>, double> firstOpening;
    if (!firstOpening.count({state.range(0), inWindow})) {
        const auto start = std::chrono::steady_clock::now();
        host.dispatch(effEditOpen, 0, 0, parent);
        host.dispatch(effEditIdle);
        host.dispatch(effEditClose);
        firstOpening[{state.range(0), inWindow}] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["first_ms"] = firstOpening[{state.range(0), inWindow}];
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        if (host.dispatch(effEditOpen, 0, 0, parent) != 1) {
            state.SkipWithError("the editor did not open");
            return;
        }
        host.dispatch(effEditIdle);  // shows the panel in the window
        held = heapInUse() - before;
        host.dispatch(effEditClose);
    }
    state.counters["heap_KiB"] = static_cast<double>(held) / 1024.0;
    state.SetLabel(std::to_string(width) + " x " + std::to_string(height));
}

void EditorOpenOffscreen(benchmark::State& state) { openAndClose(state, false); }
void EditorOpenInWindow(benchmark::State& state) { openAndClose(state, true); }

void percents(benchmark::internal::Benchmark* b) {
    for (int percent : kPercents) b->Arg(percent);
    b->Unit(benchmark::kMillisecond)->ArgName("percent");
}

BENCHMARK(EditorOpenOffscreen)->Apply(percents);
BENCHMARK(EditorOpenInWindow)->Apply(percents);

}  // namespace

BENCHMARK_MAIN();
