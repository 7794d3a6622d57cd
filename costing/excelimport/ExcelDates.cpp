#include "costing/excelimport/ExcelDates.h"

#include <QDate>
#include <QTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The built-in formats that show dates or times, Chinese ones (27 .. 36, 50 .. 58) included.
ExcelDateKind builtInKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58))
        return ExcelDateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47))
        return ExcelDateKind::Time;
    if (id == 22)
        return ExcelDateKind::DateTime;
    return ExcelDateKind::None;
}

// The format code without its literal text ("..." and \x), its colour and condition brackets
// and its other sections; elapsed-time brackets such as [h] stay as their letters.
QString formatLetters(const QString &code)
{
    QString letters;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u';')
            break;
        if (c == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                break;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QString inside = end < 0 ? QString() : code.mid(i + 1, end - i - 1).toLower();
            if (!inside.isEmpty() && inside.count(inside.at(0)) == inside.size() && QStringLiteral("hms").contains(inside.at(0)))
                letters += inside;
            if (end < 0)
                break;
            i = end;
        } else {
            letters += c.toLower();
        }
    }
    return letters;
}

} // namespace

ExcelDateKind excelDateKind(int numberFormatId, const QString &formatCode)
{
    if (formatCode.isEmpty())
        return builtInKind(numberFormatId);
    const QString letters = formatLetters(formatCode);
    const bool date = letters.contains(u'y') || letters.contains(u'd');
    const bool time = letters.contains(u'h') || letters.contains(u's');
    if (date && time)
        return ExcelDateKind::DateTime;
    if (date)
        return ExcelDateKind::Date;
    if (time)
        return ExcelDateKind::Time;
    // Months alone ("mmm") are a date; minutes never stand without hours or seconds.
    return letters.contains(u'm') ? ExcelDateKind::Date : ExcelDateKind::None;
}

QString excelDateText(double serial, ExcelDateKind kind, bool from1904)
{
    // 9999-12-31 is the last day a sheet holds.
    constexpr double lastSerial = 2958466.0;
    if (kind == ExcelDateKind::None || !std::isfinite(serial) || serial < 0 || serial >= lastSerial)
        return {};
    auto seconds = static_cast<qint64>(std::llround(serial * 86400.0));
    qint64 days = seconds / 86400;
    seconds %= 86400;
    // The 1900 system counts a 29 February 1900 that never was: serials from 61 on are a day
    // ahead of the calendar, and 1 is 1900-01-01.
    QDate date = from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, days >= 61 ? 30 : 31);
    date = date.addDays(days);
    const QString time = QTime(0, 0).addSecs(static_cast<int>(seconds)).toString(u"HH:mm:ss"_s);
    switch (kind) {
    case ExcelDateKind::Date: return date.toString(u"yyyy-MM-dd"_s);
    case ExcelDateKind::DateTime: return date.toString(u"yyyy-MM-dd"_s) + u' ' + time;
    case ExcelDateKind::Time: return time;
    case ExcelDateKind::None: break;
    }
    return {};
}
