// The built-in demo: four short sections in A minor at 120 BPM, each on its own factory program
// (a lead, a bass line, an arpeggio, a pad), about half a minute with the tail.
#pragma once

#include <functional>
#include <string>

#include "tools/Song.h"

constexpr double kDemoTempo = 120.0;

// findProgram maps a program name to its number, or -1 when the plug-in has no such program (its
// section then plays on whatever program is current).
Song makeDemoSong(double sampleRate, const std::function<int(const std::string&)>& findProgram);
