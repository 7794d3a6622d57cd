#pragma once

#include <QString>

class QSqlError;

// What the user is told of a failed statement: what failed and what to do about it, in Chinese,
// then the database's own text as detail on a line "详细信息：". What failed follows from the
// statement's first word. The statement runner's error result and every other database failure
// the user sees go through it.
QString databaseFailureText(const QSqlError &error, const QString &sql);
// The same for a database file that did not open.
QString databaseOpenFailureText(const QSqlError &error);
// What the user is told when a write found the disk full.
QString diskFullText();
