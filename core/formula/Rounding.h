#pragma once

// The program's one rounding rule, shared by C++ code and the SQL function `wktround`:
// rint(x * 10^n ± 1e-10) / 10^n, the 1e-10 pushed away from zero, so that a value that
// prints as an exact half is rounded away from zero while a true binary tie goes to even.
double wktRound(double x, int decimals);
