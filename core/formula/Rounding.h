#pragma once

// The program's two rounding rules, each one function shared by C++ code and SQL statements.

// The program's own rule for amounts rounded in code, also the SQL function `wktround`:
// rint(x * 10^n ± 1e-10) / 10^n, the 1e-10 pushed away from zero, so that a value that prints
// as an exact half is rounded away from zero (-2.5 gives -3) while a true binary tie goes to even.
double wktRound(double x, int decimals);

// The plain round, also the SQL function `round`: x rounded to n decimals by its exact binary
// value, an exact half going to the even neighbour. 0.125 is a half and gives 0.12; 0.015 is
// stored a little below its half and gives 0.01. The calculation's statements round as
// round(x+0.0000000001,n): the nudge goes towards +∞, so a positive half rounds up as in
// wktRound while a negative one rounds up too (-4.5 gives -4, -0.0005 at 3 decimals 0).
double roundHalfToEven(double x, int decimals);
