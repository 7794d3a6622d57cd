#pragma once

// Writing an .xlsx workbook with libxlsxwriter so that a failure leaves the target as it was.

#include <QString>

#include <cstdint>
#include <functional>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Builds the workbook in a temporary file beside path (fill adds its sheets) and renames it over
// path only when complete; false with the reason, the file at path then unchanged.
bool writeXlsxFile(const QString &path, const std::function<void(lxw_workbook *workbook)> &fill, QString *error);

// The workbook number format for a grid's display format. A grid shows a negative number with its
// sign where the format leaves the negative section empty ("0.00;;  "); a workbook would show
// nothing there, so the section is written out ("0.00;-0.00;  ") and only zero stays blank.
QString workbookNumberFormat(const QString &displayFormat);

// The value a cell under the workbook number format shows: rounded to the decimals of the
// format's first section, or to 15 significant digits where it shows no fixed decimals, so that
// a cell never holds the noise of binary fractions (90.73999999999999 for 90.74).
double shownValue(double value, const QString &numberFormat);

// Writes the number as shownValue gives it.
void writeShownNumber(lxw_worksheet *sheet, std::uint32_t row, std::uint16_t column, double value,
                      const QString &numberFormat, lxw_format *format);

// A list's page set-up: A4 across, every column on one page width, the title rows (from the
// first down to lastTitleRow) heading every page.
void setUpListPages(lxw_worksheet *sheet, std::uint32_t lastTitleRow);
