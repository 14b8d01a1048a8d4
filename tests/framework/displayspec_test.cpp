// Display specs: the readout texts and step counts of the instrument's parameters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/SynthPlugin.h"
#include "framework/DisplaySpec.h"

namespace {

// Looks a parameter up by its exact name, case included. An unknown name is recorded as a failure
// without ending the test, and the caller receives null.
const char* specOf(const char* name) {
    for (const ParamDesc& row : briskletParams)
        if (std::string(row.name) == name) return row.displaySpec;
    ADD_FAILURE() << name;
    return nullptr;
}

std::string show(const char* spec, float value) {
    // The buffer starts with a marker text, so a conversion that writes nothing shows up as a
    // mismatch instead of passing by chance.
    char text[256] = "untouched";
    specStringConvert(value, text, const_cast<char*>(spec));
    return text;
}

TEST(DisplaySpecTest, TextsOfTheInstrumentsParameters) {
    // Values between two steps are included on purpose: Osc1Form has five steps 0.25 apart, and
    // 0.79 must read as the one at 0.75. Percentages are padded to three digits, hence the leading
    // blanks.
    const struct {
        const char* parameter;
        float value;
        const char* text;
    } cases[] = {
        {"Osc1Tune", 0.0f, "[-24]"},   {"Osc1Tune", 0.5f, "[+00]"},  {"Osc1Tune", 1.0f, "[+24]"},
        {"Osc1Form", 0.0f, "[Rnd]"},   {"Osc1Form", 0.5f, "[Tri]"},  {"Osc1Form", 0.79f, "[Sqr]"},
        {"Osc1Form", 1.0f, "[Saw]"},   {"DelayTime", 0.55f, "[1/6]"}, {"DelayTime", 0.0f, "[1/32]"},
        {"DelayTime", 1.0f, "[1/1]"},  {"Lfo1Form", 0.8f, "[Ramp]"}, {"Lfo1Form", 1.0f, "[Saw]"},
        {"Volume", 0.8f, " 80%"},      {"Volume", 1.0f, "100%"},     {"Volume", 0.0f, "  0%"},
        {"Glide", 0.05f, "  5%"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(specOf(c.parameter), c.value), c.text) << c.parameter << " " << c.value;
}

TEST(DisplaySpecTest, EverySnappedTuneStepShowsItsOwnLabel) {
    const char* spec = specOf("Osc1Tune");
    // 49 labels span 48 intervals, so step k sits at k / 48: k = 0 reads [-24], 24 reads [+00] and
    // 48 reads [+24]. Walking through all of them catches a step that float rounding would push
    // onto its neighbour's label.
    for (int k = 0; k <= 48; ++k) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "[%+03d]", k - 24);
        EXPECT_EQ(show(spec, specSnap(k / 48.0f, 49)), expected) << k;
    }
}

TEST(DisplaySpecTest, OtherForms) {
    // H shows 2 * value - 1 as a signed percentage. A leading colon turns the list off and leaves
    // a plain number with two decimals, which is also what the X form gives.
    const struct {
        const char* spec;
        float value;
        const char* text;
    } cases[] = {
        {"H", 0.5f, "+0%"},
        {"H", 0.0f, "-100%"},
        {"H", 1.0f, "+100%"},
        {":S10,[1/32],[1/24]", 0.5f, "0.50"},  // what the tempo switch gives a free-running knob
        {":S10,[1/32],[1/24]", 0.123f, "0.12"},
        {"X", 1.0f, "1.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(c.spec, c.value), c.text) << c.spec << " " << c.value;
}

TEST(DisplaySpecTest, StepCountsAndSnapping) {
    EXPECT_EQ(specStepCount(specOf("Osc1Form")), 5);
    EXPECT_EQ(specStepCount(specOf("Osc1Tune")), 49);
    EXPECT_EQ(specStepCount(specOf("Vcf1FilterType")), 3);
    EXPECT_EQ(specStepCount(specOf("DelayTime")), 10);
    EXPECT_EQ(specStepCount(specOf("Lfo1Sync")), 0);
    EXPECT_EQ(specStepCount(nullptr), 0);
    EXPECT_EQ(specStepCount(":S10,[1/32]"), 0);
    EXPECT_EQ(specStepCount("H"), 0);

    // Snapping rounds value * (steps - 1) to the nearest whole step: 0.51 * 48 = 24.48 gives 24 /
    // 48 = 0.5, and 0.9 * 2 = 1.8 gives 2 / 2 = 1. With zero or one step there is no interval to
    // divide by, so the value passes through unchanged.
    EXPECT_FLOAT_EQ(specSnap(0.51f, 49), 0.5f);
    EXPECT_FLOAT_EQ(specSnap(0.3f, 5), 0.25f);
    EXPECT_FLOAT_EQ(specSnap(0.9f, 3), 1.0f);
    EXPECT_FLOAT_EQ(specSnap(0.33f, 0), 0.33f);
    EXPECT_FLOAT_EQ(specSnap(0.33f, 1), 0.33f);
}

}  // namespace
