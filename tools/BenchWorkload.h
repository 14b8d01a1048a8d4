// The bench workload, shared by `brisklet bench` and the host that compares the Linux and
// Windows builds: eight voices held for four fifths of the time, then released for the rest.
#pragma once

#include "tools/PluginHost.h"
#include "tools/Song.h"

constexpr double kBenchRate = 44100;  // Hz
constexpr int kBenchBlock = 512;      // frames per processReplacing call

Song benchWorkload(double seconds);

// Plays the workload through the plug-in as a host does and returns the plug-in's own real-time
// factor: only its calls are timed, since the host's bookkeeping between them is the same for
// every plug-in and would otherwise shrink the ratio of a fast plug-in to a slow one.
double playBenchRound(PluginHost& host, const Song& song, double seconds);
