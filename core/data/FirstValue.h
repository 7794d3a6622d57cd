#pragma once

#include <QSqlDatabase>
#include <QVariant>
#include <QVariantList>

#include <optional>

// The first cell of the first row a statement reads, run as runStatement runs it: values bound
// to its "?" placeholders in order. An invalid value when it reads no row.

// Nothing on failure, with the database's message in error (when given).
std::optional<QVariant> firstValue(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                   QString *error);
// Throws DatabaseError on failure.
QVariant firstValueOrThrow(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
