/*
 * Builds SQL fragments from column names for "update ... from" statements, joining each column to
 * a row or source alias.
 */
#include "core/data/ColumnUpdates.h"

// For columns {"A","B"} and source "s" this gives "A=s.A,B=s.B". Names are used as given, without
// quoting.
QString columnsFrom(const QStringList &columns, const QString &source)
{
    QStringList parts;
    for (const QString &column : columns)
        parts.append(column + QLatin1Char('=') + source + QLatin1Char('.') + column);
    return parts.join(QLatin1Char(','));
}

// For columns {"A","B"}, row "t" and source "s" this gives "(t.A,t.B) is not (s.A,s.B)". It is a
// row-value comparison, so NULLs compare as equal.
QString columnsDiffer(const QStringList &columns, const QString &row, const QString &source)
{
    QStringList ours;
    QStringList theirs;
    for (const QString &column : columns) {
        ours.append(row + QLatin1Char('.') + column);
        theirs.append(source + QLatin1Char('.') + column);
    }
    return QStringLiteral("(%1) is not (%2)").arg(ours.join(QLatin1Char(',')), theirs.join(QLatin1Char(',')));
}
