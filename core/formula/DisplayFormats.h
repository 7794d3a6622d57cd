#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>

// The number format with decimals places: "0.00" for two, "0" for none.
inline QString decimalsFormat(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
}

// The grid's format with decimals places whose zero shows blank: "0.00;;  ".
inline QString blankZeroFormat(int decimals)
{
    return decimalsFormat(decimals) + QStringLiteral(";;  ");
}

// The position of value in items, the first item's for a value not listed.
inline int boundedIndex(const QStringList &items, const QString &value)
{
    return static_cast<int>(std::max<qsizetype>(items.indexOf(value), 0));
}
