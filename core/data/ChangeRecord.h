#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// The project's own record of what changed in the rows the calculation reads: triggers in the
// project database log every row written to those tables, by whatever command, batch, import or
// connection writes it, so that no command has to say what it changed. Each entry names the
// sub-project, the sheet (0 for what every sheet reads: division rows, other costs, settings)
// and the row, and tells whether only a quota row's quantity, formula or lump sum changed. A
// calculation takes its own writes out of the record again. The settings the steps read are
// held by each sheet's mark instead (QuantityPageLeave), by their meaning.
class ChangeRecord
{
public:
    // What the record holds for one sheet of a sub-project after a position.
    struct Changes {
        bool any = false;
        // Every entry is a quantity of one of quantityRows.
        bool onlyQuantities = true;
        QList<int> quantityRows;
    };

    // A trigger of a database file is one of the record's own: its statement is the one the
    // record writes for its table, whose columns columnsOf gives.
    static bool isOwnTrigger(const QString &name, const QString &statement,
                             const std::function<QStringList(const QString &table)> &columnsOf);
    // Creates the record and its triggers where the project lacks them; added tells whether
    // anything was missing, so that nothing computed before can be known current.
    static bool install(const QSqlDatabase &project, bool *added, QString *error);
    // The position of the latest entry ever written; nullopt when the project has no record.
    static std::optional<qint64> position(const QSqlDatabase &project);
    // The entries after position that reach sheet zlb of sub-project gcid (those of sheet 0
    // reach every sheet); nullopt when they cannot be read.
    static std::optional<Changes> since(const QSqlDatabase &project, int gcid, int zlb, qint64 position);
    // Takes the entries after position out of the record (a calculation's own writes).
    static bool discardAfter(const QSqlDatabase &project, qint64 position, QString *error);
    // Takes the entries of sub-project gcid up to position out of the record.
    static bool pruneUpTo(const QSqlDatabase &project, int gcid, qint64 position, QString *error);
};
