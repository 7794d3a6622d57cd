#pragma once

#include <QString>

// What a number format shows: a date, a time, both or neither.
enum class ExcelDateKind { None, Date, DateTime, Time };

// The kind of a built-in number format id, or of a custom format code (ids from 164 on).
ExcelDateKind excelDateKind(int numberFormatId, const QString &formatCode);
// The text of a date, date-time or time serial as both workbook formats give it:
// "2024-01-05", "2024-01-05 12:30:00", "12:30:00"; empty when serial lies outside the dates a
// sheet can hold (the number is shown then).
QString excelDateText(double serial, ExcelDateKind kind, bool from1904);
