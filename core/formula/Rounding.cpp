#include "core/formula/Rounding.h"

#include <cmath>

double wktRound(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double nudge = x < 0 ? -1e-10 : 1e-10;
    return std::rint(x * scale + nudge) / scale;
}

double roundHalfToEven(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = x * scale;
    if (!std::isfinite(scaled))
        return x;  // more decimals than a double holds: nothing to round
    double rounded = std::rint(scaled);
    // The product may have been rounded onto a half; its exact remainder says to which side
    // of the half x really lies.
    if (std::fabs(scaled - rounded) == 0.5) {
        const double remainder = std::fma(x, scale, -scaled);
        if (remainder > 0)
            rounded = std::floor(scaled) + 1;
        else if (remainder < 0)
            rounded = std::floor(scaled);
    }
    return rounded / scale;
}
