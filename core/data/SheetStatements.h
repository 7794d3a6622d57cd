#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <vector>

// Runs the statements of one operation of a quantity sheet with bound values; a failure throws
// DatabaseError, so that the operation's transaction undoes everything it did.
class SheetStatements
{
public:
    explicit SheetStatements(const QSqlDatabase &database);

    void exec(const QString &sql, const QVariantList &values = {});
    // The first column of the first row; an invalid QVariant when there is no row.
    QVariant value(const QString &sql, const QVariantList &values = {});
    // Every row, each with its columns in order.
    std::vector<QVariantList> rows(const QString &sql, const QVariantList &values = {});

private:
    QSqlQuery m_query;
};

// Runs work in one transaction: committed when it ends normally, otherwise undone. False with
// the reason when the work or the commit failed.
bool runInTransaction(const QSqlDatabase &database, const std::function<void(SheetStatements &)> &work,
                      QString *error);

// A yes/no field as the tables store it: a number (0 false), or a text ("", "0", "False" false).
bool storedFlag(const QVariant &value);
