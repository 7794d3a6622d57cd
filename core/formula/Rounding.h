#pragma once

// The program's two rounding rules, each one function shared by C++ code and SQL statements.

// The program's own rule, also the SQL function `wktround` (written where a statement adds the
// nudge 0.0000000001 before rounding): rint(x * 10^n ± 1e-10) / 10^n, the 1e-10 pushed away
// from zero, so that a value that prints as an exact half is rounded away from zero while a
// true binary tie goes to even.
double wktRound(double x, int decimals);

// The plain round of statements that add no nudge, also the SQL function `round`: x rounded to
// n decimals by its exact binary value, an exact half going to the even neighbour. 0.125 is a
// half and gives 0.12; 0.015 is stored a little below its half and gives 0.01.
double roundHalfToEven(double x, int decimals);
