#pragma once

// How a memo shows the values of its fields. The notation is the one the report window builds:
// empty for text as it is, or "0" followed by a number mask, "00.00" being numbers with two
// decimals. A mask is up to three sections "positive;negative;zero" made of "0" (a digit
// always shown), "#" (a digit shown when needed), "," (thousands grouped), "." and literal
// characters around the digits; a negative value in a mask without its own section gets a
// minus sign.

#include <QString>
#include <QVariant>

#include <optional>

namespace reports {

class DisplayFormat
{
public:
    DisplayFormat() = default;

    // Null when the notation is neither empty nor a number format with a valid mask.
    static std::optional<DisplayFormat> fromNotation(const QString &notation);
    // Numbers with exactly that many decimals and at least one integer digit.
    static DisplayFormat fixedDecimals(int decimals);

    const QString &notation() const { return m_notation; }
    bool isNumber() const { return !m_notation.isEmpty(); }
    QString mask() const { return m_notation.mid(1); }

    // The value as the memo shows it: numbers (or text that reads as one) through the mask,
    // other text unchanged, a null value empty. Without a mask a number shows the digits it
    // holds at 15 significant digits, without exponent.
    QString apply(const QVariant &value) const;
    // The mask as a workbook number format.
    QString workbookFormat() const;

    bool operator==(const DisplayFormat &) const = default;

private:
    explicit DisplayFormat(const QString &notation) : m_notation(notation) {}
    QString m_notation;
};

// A number from a value: numeric values, or text that reads as a number ("C" locale).
std::optional<double> numericValue(const QVariant &value);

} // namespace reports
