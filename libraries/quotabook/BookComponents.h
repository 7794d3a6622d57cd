#pragma once

#include "core/data/SqlStatement.h"

#include <QSqlDatabase>
#include <QString>

class SheetStatements;

// What a change of a quota's components did: ok when it was written, else message says why;
// componentId is the component to show next (0 when none is left).
struct BookComponentOutcome {
    bool ok = false;
    QString message;
    qint64 componentId = 0;
};

// The components (deRCJF) of the quotas of an open quota book, priced from the resource
// library table deRCJ (reachable by name, only items whose LY holds the book keyword). After
// each change the quota's cost of the component's kind and its base price JJ are recomputed,
// all in one transaction.
class BookComponents
{
public:
    BookComponents(QSqlDatabase database, QString keyword);

    // The components of a quota the book's resources price, by kind and order.
    BoundStatement listStatement(const QString &quota) const;

    BookComponentOutcome setConsumption(qint64 componentId, double consumption);
    // Back to the standard consumption of a standard component.
    BookComponentOutcome restoreConsumption(qint64 componentId);
    // Adds the resource as a non-standard component with consumption 0 after the quota's last
    // component; refused when the quota already has the code.
    BookComponentOutcome addResource(const QString &quota, const QString &code);
    // Puts the resource in place of the component's; the consumption stays.
    BookComponentOutcome replaceResource(qint64 componentId, const QString &code);
    // Deletes the component (its cost leaves the quota first) and closes the gap in the order.
    BookComponentOutcome removeComponent(qint64 componentId);
    // Gives a non-standard quota the name, unit, costs and components of the quota with the code
    // source; the copied components are non-standard. A standard quota, a missing source or the
    // quota itself are refused and change nothing.
    BookComponentOutcome copySimilar(const QString &quota, const QString &source);

private:
    struct Component;
    Component readComponent(SheetStatements &sql, qint64 componentId) const;
    int kindOf(SheetStatements &sql, const QString &code) const;
    // Recomputes the quota's cost column of this kind and its JJ; kinds 4 and 6 feed no cost.
    void recompute(SheetStatements &sql, const QString &quota, int kind) const;
    void refuseDuplicate(SheetStatements &sql, const QString &quota, const QString &code, const QString &verb) const;

    QSqlDatabase m_database;
    QString m_keyword;
};
