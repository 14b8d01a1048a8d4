// Parameter values as texts, both ways, for the formats whose hosts ask for the text of any value
// or type a value in (VST 3's string conversions, CLAP's value_to_text and text_to_value). Texts
// are the readouts of the instrument's editor, taken from its parameter table, so any value can be
// shown without touching the running instrument. Main thread only: these allocate.
//
// Enumerated parameters (waveform selectors, the filter type's switch, the toggles) have
// valueCount() values at k / (count - 1); their texts are their step labels. Every other parameter
// is continuous: its readout is monotonic in the value, so a typed number finds the value whose
// readout is nearest to it.
#pragma once

#include <string>
#include <vector>

namespace binding {

// The number of values of an enumerated parameter (2 or more), or 0 for a continuous one.
int valueCount(int index);
// The labels of a parameter's steps, for the enumerated parameters and the knobs that snap to
// labelled steps (tune, echo time); empty for the rest.
std::vector<std::string> stepLabels(int index);
// The text of value (0..1) for parameter index.
std::string valueText(int index, float value);
// The value that text stands for: a step's label (without regard to case or the brackets around
// it) or a number as the readout shows it. False when the text means nothing for the parameter.
bool textValue(int index, const std::string& text, float& value);

}  // namespace binding
