// Display specs: the short texts that give a parameter its steps and its readout labels.
//   none      "%3.0f%%" of v*100          'H'  "%+2.0f%%" of (v-0.5)*200
//   "Sn,a,b…" label trunc(n*v) (n steps)  'M'  target:textA:textB, switches another control's spec
//   other     "%.2f" of v
#pragma once

#include <cstdint>

// Writes the display text of value for displaySpec (a const char*, or null) into text; the
// signature is that of a value display's string converter. text holds at least 256 bytes.
void specStringConvert(float value, char* text, void* displaySpec);

// The step count n of an "S" form, or 0 for any other spec (and for null).
int32_t specStepCount(const char* displaySpec);

// Snaps value to the nearest of the steps positions 0, 1/(steps-1) … 1; steps < 2 leaves it.
float specSnap(float value, int32_t steps);
