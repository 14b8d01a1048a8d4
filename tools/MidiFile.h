// Reads a Standard MIDI File (type 0 or 1) into a Song: channel messages at frames computed from
// the file's tempo map, at a given sample rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/Song.h"

// The latest frame a song may reach. Up to it every frame is exact in a double (the host's sample
// position), and a song's length with its tail and a block stays far inside 64 bits; a file whose
// tempo map puts an event later is refused. (743 years at 384 kHz.)
constexpr int64_t kLatestSongFrame = int64_t(1) << 53;

// defaultTempo (quarter notes per minute) applies when the file sets no tempo before its first
// tempo event. On failure returns false and sets error to a one-line reason naming the file.
bool readMidiFile(const std::string& path, double sampleRate, double defaultTempo, Song& song, std::string& error);

// The same from the file's bytes in memory; the reason names no file.
bool readMidiBytes(const uint8_t* data, size_t size, double sampleRate, double defaultTempo, Song& song,
                   std::string& error);
