#pragma once

#include <QSqlDatabase>
#include <QString>

// The writes of the settings dialog's grids into the system database, beside the grid kit's
// own cell writes.
namespace SettingsTables {

// Marks the fee summary and the three material detail reports printed or not, in both project kinds.
bool setSummaryReportsPrinted(const QSqlDatabase &system, bool printed, QString *error);
// Turns the adjustment of every adjustment line on or off.
bool setEveryLineAdjusted(const QSqlDatabase &system, bool adjusted, QString *error);

} // namespace SettingsTables
