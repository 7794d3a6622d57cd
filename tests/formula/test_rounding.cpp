// The two rounding rules. The program's rule: a value that prints as an exact half rounds away
// from zero, until the magnitude is so large that the nudge no longer changes the double. The
// plain round: the exact binary value decides, and only a true half goes to even.
#include "core/formula/Rounding.h"

#include <gtest/gtest.h>

namespace {

struct RoundingCase {
    double value;
    int decimals;
    double rounded;
};

TEST(WktRound, RoundsHalvesAwayFromZeroWhileTheNudgeReaches)
{
    const RoundingCase cases[] = {
        {0.125, 2, 0.13},
        {0.5, 0, 1},
        {2.5, 0, 3},
        {-0.5, 0, -1},
        {-2.5, 0, -3},
        {-4.5, 0, -5},
        {-0.0005, 3, -0.001},
        {1.005, 2, 1.01},    // 100.49999999999999 moved past the half
        {0.285, 2, 0.29},
        {2.675, 2, 2.68},
        {-2.675, 2, -2.68},
        {524288.5, 0, 524289},
        {-524288.5, 0, -524289},
        {7.49999, 0, 7},
        {123.456, 0, 123},
        {0.0004, 3, 0},
    };
    for (const RoundingCase &c : cases)
        EXPECT_EQ(wktRound(c.value, c.decimals), c.rounded) << c.value << " to " << c.decimals;
}

TEST(WktRound, RoundsTiesToEvenBeyondTheNudge)
{
    const RoundingCase cases[] = {
        {1048576.5, 0, 1048576},
        {-1048576.5, 0, -1048576},
        {2097152.5, 0, 2097152},
        {-2097152.5, 0, -2097152},
        {3145727.5, 0, 3145728},              // to the even neighbour, here upwards
        {12345678.125, 2, 12345678.12},
        {-12345678.125, 2, -12345678.12},
        {12345678.625, 2, 12345678.62},
        {1e15 + 0.5, 0, 1e15},
        {4503599627370495.5, 0, 4503599627370496},
        {1e20, 2, 1e20},
        {-1e20, 2, -1e20},
    };
    for (const RoundingCase &c : cases)
        EXPECT_EQ(wktRound(c.value, c.decimals), c.rounded) << c.value << " to " << c.decimals;
}

TEST(RoundHalfToEven, RoundsTheExactBinaryValue)
{
    const RoundingCase cases[] = {
        {10.125 - 10, 2, 0.12},  // 0.125 exactly: a half, to even
        {-0.125, 2, -0.12},
        {0.375, 2, 0.38},
        {0.5, 0, 0},
        {1.5, 0, 2},
        {2.5, 0, 2},
        {-2.5, 0, -2},
        {2.675, 2, 2.67},        // stored as 2.67499999999999982...
        {1.005, 2, 1},
        // the product is rounded onto a half; the stored value lies on one side of it
        {0.015, 2, 0.01},        // 0.01499999999999999944... * 100 gives 1.5
        {0.025, 2, 0.03},        // 0.02500000000000000138... * 100 gives 2.5
        {-0.025, 2, -0.03},
        {0.0015, 3, 0.002},
        {7.49999, 0, 7},
        {9.667, 2, 9.67},
        {1048576.5, 0, 1048576},
        {1e300, 10, 1e300},      // too many decimals to scale: the value stays
    };
    for (const RoundingCase &c : cases)
        EXPECT_EQ(roundHalfToEven(c.value, c.decimals), c.rounded) << c.value << " to " << c.decimals;
}

// The calculation's statements round as round(x+0.0000000001,n): the plain round of the value
// moved towards +∞, so that halves go up on both sides of zero, where wktRound takes negative
// ones away from zero.
TEST(RoundHalfToEven, WithTheStatementsNudgeRoundsHalvesUp)
{
    const RoundingCase cases[] = {
        {0.125, 2, 0.13},
        {2.5, 0, 3},
        {2.675, 2, 2.68},
        {1.005, 2, 1.01},
        {-4.5, 0, -4},
        {-12.5, 0, -12},
        {-2.5, 0, -2},
        {-0.0005, 3, 0},
        {-0.125, 2, -0.12},
        {-2.675, 2, -2.67},      // stored a little below its half in magnitude
        {-4.50001, 0, -5},
        {-0.0004, 3, 0},
    };
    for (const RoundingCase &c : cases)
        EXPECT_EQ(roundHalfToEven(c.value + 0.0000000001, c.decimals), c.rounded) << c.value << " to " << c.decimals;
}

} // namespace
