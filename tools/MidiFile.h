// Reads a Standard MIDI File (type 0 or 1) into a Song: channel messages at frames computed from
// the file's tempo map, at a given sample rate.
#pragma once

#include <string>

#include "tools/Song.h"

// defaultTempo (quarter notes per minute) applies when the file sets no tempo before its first
// tempo event. On failure returns false and sets error to a one-line reason.
bool readMidiFile(const std::string& path, double sampleRate, double defaultTempo, Song& song, std::string& error);
