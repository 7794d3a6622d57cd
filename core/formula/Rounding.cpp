#include "core/formula/Rounding.h"

#include <cmath>

double wktRound(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double nudge = x < 0 ? -1e-10 : 1e-10;
    return std::rint(x * scale + nudge) / scale;
}
