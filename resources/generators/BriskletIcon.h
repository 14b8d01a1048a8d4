// The program's icon, drawn with cairo in the panel's colours on a square of kBriskletIconUnits:
// the dark panel as a rounded tile, a sawtooth in the oscillator's blue falling into a resonant
// filter curve in red, and one of the panel's knobs in green. make_icon writes it into the icon
// theme's files, and brisklet play gives it to its window.
#pragma once

#include <cairo.h>

inline constexpr double kBriskletIconUnits = 256.0;

// Draws the icon into cr's square of kBriskletIconUnits (scale cr to the size wanted).
void drawBriskletIcon(cairo_t* cr);
