#pragma once

#include "workbench/quantity/QuotaRows.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class AttachedWorkingCopy;
class TDM;

// A sub-project of the project file being merged in.
struct MergeSource {
    int id = 0;
    QString name; // GCMC
    QString kind; // GCLX
};

// Merges the quota rows of one sheet kind of another project file into a sub-project's sheet:
// the rows whose division is a leaf division of this sub-project go after the sheet's rows,
// with their component lines, in one transaction. The other file is extracted into a working
// copy for as long as the object lives and removed with it, also when a step fails.
class ProjectMerge
{
public:
    ProjectMerge(const TDM &dm, QSqlDatabase database, int GCID, int ZLB);
    ~ProjectMerge();

    // Extracts and attaches the file and reads its sub-projects; false with the reason when
    // the file is not a project file.
    bool open(const QString &file, QString *error);
    const QList<MergeSource> &sources() const { return m_sources; }
    // Merges the rows of the chosen sub-project. rowId is the first merged row (0 when no row of
    // the other sheet sits under a leaf division of this sub-project).
    RowOutcome merge(int sourceId);

private:
    const TDM &m_dm;
    QSqlDatabase m_database;
    int m_GCID;
    int m_ZLB;
    std::unique_ptr<AttachedWorkingCopy> m_copy;
    QList<MergeSource> m_sources;
};
