#pragma once

#include <QString>

struct sqlite3;

// Registers on a connection the functions that the program's statements use in place of the
// built-in functions of the Access dialect, and switches double-quoted string literals off so
// that a double quote can only name a column:
//   cstr(x)          text of x; numbers with up to 15 significant digits
//   cint(x), clng(x) x rounded to an integer, halves to the even neighbour
//   cdbl(x)          x as a real number
//   isnumeric(x)     1 when x is a number or a text that reads as one, else 0
//   wktround(x, n)   x rounded to n decimals by the program's rounding rule (wktRound)
//   round(x[, n])    x rounded to n decimals (0 when left out), halves of its binary value to
//                    even (roundHalfToEven), in place of SQLite's own round
// Texts read as numbers with "." as the decimal point, whatever the locale.
//   first(x)         aggregate: x of the first row of the group
bool prepareJetConnection(sqlite3 *db, QString *error);
