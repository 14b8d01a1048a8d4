// The bench workloads, shared by `brisklet bench` and the host that compares the Linux and
// Windows builds.
#pragma once

#include "tools/PluginHost.h"
#include "tools/Song.h"

constexpr double kBenchRate = 44100;  // Hz
constexpr int kBenchBlock = 512;      // frames per processReplacing call

// The three workloads: no note at all, one key held, eight keys held, for the whole length.
struct BenchWorkload {
    const char* name;
    int voices;
};
constexpr BenchWorkload kBenchWorkloads[] = {{"idle", 0}, {"1 voice", 1}, {"8 voices", 8}};

Song benchWorkload(int voices, double seconds);

// Plays the song through the plug-in as a host does and returns the plug-in's own time per frame
// in nanoseconds: only its calls are timed, since the host's bookkeeping between them is the same
// for every plug-in and would otherwise shrink the ratio of a fast plug-in to a slow one.
double playBenchRound(PluginHost& host, const Song& song, double seconds);
