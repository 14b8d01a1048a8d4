/*
 * Turns parameter values into texts and back using only the parameter table, never a running
 * instrument. stepLabels() is the base: valueCount() counts its labels, valueText() picks one by
 * rounding, and textValue() tries them before it reads the text as a number. Where no label
 * decides, the display spec's readout gives the text, and a search over that readout gives the
 * value.
 */
#include "binding/ParamTexts.h"

#include <cmath>
#include <cstdlib>

#include "engine/SynthPlugin.h"
#include "framework/DisplaySpec.h"

namespace binding {

namespace {

const ParamDesc* desc(int index) {
    return index >= 0 && index < kBriskletParamCount ? &briskletParams[index] : nullptr;
}

bool isKnob(const ParamDesc& p) { return p.kind == kHorizontalKnob || p.kind == kVerticalKnob; }

// Labels of steps whose display spec has none: the filter type's switch and the toggles.
std::vector<std::string> unlabelledSteps(const ParamDesc& p) {
    if (p.kind == kToggleControl) return {"Off", "On"};
    if (std::string(p.name) == "Vcf1FilterType") return {"Low-pass", "Band-pass", "High-pass"};
    return {};
}

std::string readout(const ParamDesc& p, float value) {
    char text[256];
    specStringConvert(value, text, const_cast<char*>(p.displaySpec));
    return text;
}

// The first number in a text ("50%", "[-12]", " +3 "), or false.
bool numberIn(const std::string& text, double& out) {
    // Skips ahead to the first character that can begin a number: "[-12]" starts at the minus and
    // strtod stops at the bracket. A text without one leaves start at the terminator, where
    // nothing converts and the result is false.
    const char* start = text.c_str();
    while (*start && !(*start >= '0' && *start <= '9') && *start != '-' && *start != '+' && *start != '.') ++start;
    char* end = nullptr;
    out = std::strtod(start, &end);
    return end != start && std::isfinite(out);
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string withoutBrackets(std::string text) {
    const size_t first = text.find_first_not_of(" \t[");
    const size_t last = text.find_last_not_of(" \t]");
    // For "[]" first is 1 and last is 0, so the length is 0 and the result is empty.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> stepLabels(int index) {
    const ParamDesc* p = desc(index);
    if (p == nullptr) return {};
    std::vector<std::string> labels = unlabelledSteps(*p);
    if (!labels.empty()) return labels;
    // Step k sits at k / (n - 1), so five steps are read at 0, 0.25, 0.5, 0.75 and 1. Requiring n
    // > 1 also keeps the divisor above zero.
    const int32_t n = specStepCount(p->displaySpec);
    for (int32_t k = 0; n > 1 && k < n; ++k)
        labels.push_back(readout(*p, static_cast<float>(k) / static_cast<float>(n - 1)));
    return labels;
}

int valueCount(int index) {
    const ParamDesc* p = desc(index);
    // Knobs count as continuous even when they snap to labelled steps, so their labels still match
    // typed text but do not limit the values.
    if (p == nullptr || isKnob(*p)) return 0;
    return static_cast<int>(stepLabels(index).size());
}

std::string valueText(int index, float value) {
    const ParamDesc* p = desc(index);
    if (p == nullptr) return {};
    if (!(value >= 0.0f)) value = 0.0f;  // NaN included
    if (value > 1.0f) value = 1.0f;
    const int count = valueCount(index);
    if (count > 1) {
        const std::vector<std::string> labels = stepLabels(index);
        // With three labels, 0.6 gives 1.2 and rounds to index 1. The clamp above keeps the index
        // within the list.
        return labels[static_cast<size_t>(std::lround(value * static_cast<float>(count - 1)))];
    }
    return readout(*p, value);
}

bool textValue(int index, const std::string& text, float& value) {
    const ParamDesc* p = desc(index);
    if (p == nullptr) return false;
    const std::vector<std::string> labels = stepLabels(index);
    const std::string typed = withoutBrackets(text);
    for (size_t k = 0; k < labels.size(); ++k) {
        if (equalsIgnoringCase(withoutBrackets(labels[k]), typed)) {
            value = labels.size() > 1 ? static_cast<float>(k) / static_cast<float>(labels.size() - 1) : 0.0f;
            return true;
        }
    }
    // An enumerated parameter takes its labels only; a number that matches none is refused.
    if (valueCount(index) > 1) return false;
    double target = 0;
    if (!numberIn(text, target)) return false;
    // The readout is monotonic: bisect 0..1 for the value whose readout is nearest the number.
    auto shown = [&](float v) {
        double number = 0;
        return numberIn(readout(*p, v), number) ? number : 0.0;
    };
    const bool rising = shown(1.0f) >= shown(0.0f);
    float low = 0.0f, high = 1.0f;
    for (int i = 0; i < 32; ++i) {
        const float middle = 0.5f * (low + high);
        // Comparing with rising handles both directions: when the readout falls, a middle that
        // shows less than the target lies too high, so high moves down.
        if ((shown(middle) < target) == rising) low = middle;
        else high = middle;
    }
    // The target lies between the two ends or beyond the range, so the nearer readout wins, and
    // low on a tie.
    value = std::fabs(shown(low) - target) <= std::fabs(shown(high) - target) ? low : high;
    return true;
}

}  // namespace binding
