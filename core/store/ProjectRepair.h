#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

class TDM;

// Converting project files saved by another program version, and repairing a project file by
// extracting its database and packing it again.
namespace ProjectRepair {

// A registered project last saved by another version.
struct ConversionRow {
    QString number; // GCBH
    QString name;   // GCMC
    QString storedPath;
};

// The registered projects whose last-saving version differs from the running program's, in
// register order.
QList<ConversionRow> conversionList(const QSqlDatabase &system, QString *error);

// Converts the rows numbered first to last (1-based, both included) in turn; nothing when
// first is above last.
// False with the reason when a conversion failed; the files converted before it stay so.
bool convertRange(TDM &dm, const QList<ConversionRow> &rows, int first, int last, QString *error);
// The same for chosen files.
bool convertFiles(TDM &dm, const QStringList &files, QString *error);

// Why a repair failed tells the user what to do: choose a project file, restore the project
// from a copy, make the file writable, or retry. A container whose database holds no project
// (no header row) is no project file either, and is left as it was; nor is what is no regular
// file (a folder, a pipe), which is never opened.
enum class RepairOutcome { Missing, NotRegularFile, NotProjectFile, Damaged, NotWritable, Failed, Repaired };
// Extracts the file's database and packs it back into the same file, through a temporary
// file and a rename, so a failure leaves the file as it was; reason gets the failure's text.
RepairOutcome repairProjectFile(const TDM &dm, const QString &file, QString *reason = nullptr);
// The message of an outcome; a failure says why and what the user can do, with the reason
// given where there is one.
QString repairMessage(RepairOutcome outcome, const QString &reason = {});

} // namespace ProjectRepair
