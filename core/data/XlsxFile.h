#pragma once

// Writing an .xlsx workbook with libxlsxwriter so that a failure leaves the target as it was.

#include <QString>

#include <functional>

struct lxw_workbook;

// Builds the workbook in a temporary file beside path (fill adds its sheets) and renames it over
// path only when complete; false with the reason, the file at path then unchanged.
bool writeXlsxFile(const QString &path, const std::function<void(lxw_workbook *workbook)> &fill, QString *error);
