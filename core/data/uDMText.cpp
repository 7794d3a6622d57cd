/*
 * Case-insensitive replacement, a loose number check and a one-based last-position search over
 * QString.
 */
#include "core/data/uDM.h"

QString TDM::Strt(const QString &text, const QString &oldText, const QString &newText)
{
    QString result = text;
    // An empty oldText leaves the text unchanged.
    return oldText.isEmpty() ? result : result.replace(oldText, newText, Qt::CaseInsensitive);
}

bool TDM::IsNum(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Digits, "-" and "." are accepted in any order and number, so "1-2" and "." both count as
    // numbers.
    return std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
        return c == QLatin1Char('-') || c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
}

int TDM::GetLastStr(const QString &text, const QString &sub)
{
    if (sub.isEmpty())
        return 0;
    // The position is one-based; 0 means not found or an empty sub.
    return static_cast<int>(text.lastIndexOf(sub)) + 1;
}
