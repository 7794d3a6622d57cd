#pragma once

// The temporary tables of the statistics workbook: the cost, fee and material rows of every
// project gathered on one scratch connection, each project file attached in turn.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace statistics {

// A marked project of the register with its sub-project rows counted.
struct Project {
    QString key;        // ZLID
    QString batch;      // GCPC
    QString code;       // GCBH
    QString name;       // GCMC
    QString file;       // XMLJ as the register keeps it
    int subProjects = 0;
    QString heading;    // the material sheet's heading over the project's columns
};

// The other-cost lines the fee sheet reads by name into its columns TF01 to TF20, each column
// from the first line bearing one of its names; the templates hold a line for every column.
extern const QList<QStringList> OtherCostLines;

// The fee codes the fee sheet shows, in its column order (02, 06 to 09, 22 and 23 are left out).
const QList<int> &shownFeeCodes();

// Creates the TEMP tables on scratch (a connection of the job's own) and fills them project by
// project; statements that fail throw DatabaseError. Only the TEMP tables are written.
class Tables
{
public:
    explicit Tables(QSqlDatabase scratch);

    // Adds the rows of project number (from 1) read from the file attached as alias.
    void addProject(const Project &project, int number, const QString &alias);

    const QSqlDatabase &connection() const { return m_scratch; }

private:
    void addCosts(const Project &project, int number, const QString &alias);
    void addFees(const Project &project, int number, const QString &alias);
    void addLinesByName(const QString &prefix, const QString &table, const QList<QStringList> &columnNames,
                        int number, const QString &alias);
    void addMaterials(int number, const QString &alias);

    QSqlDatabase m_scratch;
};

} // namespace statistics
