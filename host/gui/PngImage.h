// Reads the PNG files that the bitmap generator writes (8-bit RGB or RGBA, not interlaced), as the
// toolkit's bitmaps hold pixels. Inflated with zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Fills width, height and pixels (0x00RRGGBB row by row from the top-left; alpha is dropped) and
// answers true, or answers false for anything else: another kind of PNG, a damaged file, a side
// longer than largestSide.
bool decodePng(const uint8_t* bytes, size_t size, int32_t largestSide, int32_t& width, int32_t& height,
               std::vector<uint32_t>& pixels);
