// A small PNG writer for 24-bit colour images. Its deflate stream is made of stored blocks (no
// compression): the editor's pictures are small, and no zlib is at hand on Windows.
#pragma once

#include <cstdint>

// Writes width x height pixels, 0x00RRGGBB row by row from the top-left with pixelsPerRow
// values per row, as a PNG file. False when the file cannot be written.
bool writeRgbPng(const char* path, const uint32_t* pixels, int32_t width, int32_t height, int32_t pixelsPerRow);
