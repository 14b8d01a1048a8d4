// The exponential lookup tables: exact grid values, continuity, and interpolation error.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/ExpTables.h"

namespace {

class ExpTablesTest : public ::testing::Test {
protected:
    void SetUp() override { ExpTables::fill(); }
};

TEST_F(ExpTablesTest, KnownValues) {
    EXPECT_EQ(ExpTables::pow2(0.0f), 1.0f);
    EXPECT_EQ(ExpTables::pow2(3.0f), 8.0f);
    EXPECT_EQ(ExpTables::pow2(13.0f), 8192.0f);
    EXPECT_FLOAT_EQ(ExpTables::pow10(3.0f), 1000.0f);
    EXPECT_NEAR(ExpTables::powE(1.386249f), 4.0f, 2e-4);  // 1.386249 is ln 4 to six decimals
    EXPECT_NEAR(ExpTables::powE(1.386249f) / std::exp(static_cast<double>(1.386249f)), 1.0, 1e-6);
    EXPECT_EQ(ExpTables::powEInt[1], 2.7182817f) << "e is the float nearest to e";
    EXPECT_EQ(ExpTables::pow2Frac[1024], 2.0f);
}

TEST_F(ExpTablesTest, EntriesBeyondTheFloatRangeAreInfinite) {
    EXPECT_TRUE(std::isfinite(ExpTables::pow2Int[127]));
    EXPECT_TRUE(std::isinf(ExpTables::pow2Int[128]));
    EXPECT_TRUE(std::isfinite(ExpTables::powEInt[88]));
    EXPECT_TRUE(std::isinf(ExpTables::powEInt[89]));
    EXPECT_TRUE(std::isfinite(ExpTables::pow10Int[38]));
    EXPECT_TRUE(std::isinf(ExpTables::pow10Int[39]));
    EXPECT_TRUE(std::isinf(ExpTables::pow2Int[255]));
}

TEST_F(ExpTablesTest, InterpolationStaysWithinAMillionthOfTheTrueValue) {
    const double e = 2.7182817459106445;
    const struct {
        const char* name;
        float (*lookup)(float);
        double base;
        float limit;  // results stay finite below it
    } tables[] = {{"pow2", ExpTables::pow2, 2.0, 127.0f}, {"powE", ExpTables::powE, e, 88.0f},
                  {"pow10", ExpTables::pow10, 10.0, 38.0f}};
    for (const auto& t : tables) {
        double worst = 0;
        // Grid points, midpoints and odd offsets between them, over the whole finite range.
        for (float y = 0.0f; y < t.limit; y += 0.0123457f) {
            const double exact = std::pow(t.base, static_cast<double>(y));
            const double error = std::fabs(t.lookup(y) - exact) / exact;
            worst = std::max(worst, error);
        }
        EXPECT_LT(worst, 1e-6) << t.name;
    }
}

TEST_F(ExpTablesTest, JustBelowAnIntegerApproachesItContinuously) {
    for (float n : {1.0f, 3.0f, 13.0f, 100.0f}) {
        const float below = std::nextafter(n, 0.0f);
        // Uses the last fraction entries and the table entry of n - 1: no jump at n.
        EXPECT_NEAR(ExpTables::pow2(below) / std::exp2(static_cast<double>(below)), 1.0, 1e-6) << n;
        EXPECT_LE(ExpTables::pow2(below), ExpTables::pow2(n)) << n;
    }
}

}  // namespace
