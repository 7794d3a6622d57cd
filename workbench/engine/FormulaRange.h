#pragma once

#include <QString>

#include <optional>

// A range sum of a formula table, written "{a}～{b}之和": the lines whose number XH lies
// between a and b. Two numbers compare as numbers, anything else as texts.
struct FormulaRange {
    QString from;
    QString to;
    bool numeric = false;

    // Whether a line numbered `number` lies in the range. With roundToInteger a numeric number
    // is first rounded to an integer (half to even), as the price-difference sheet compares.
    bool contains(const QString &number, bool roundToInteger) const;
};

// The range of a formula that holds "～" and, after it, "之和"; text after "之和" is ignored.
std::optional<FormulaRange> parseFormulaRange(const QString &formula);
