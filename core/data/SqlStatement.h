#pragma once

#include <QString>
#include <QVariantList>

#include <stdexcept>

class QSqlQuery;

// A statement that failed where the caller must hear of it.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

// A statement with the values for its "?" placeholders, in binding order.
struct BoundStatement {
    QString sql;
    QVariantList values;
};

// The one way the program runs a statement: prepares sql on query, binds values to its "?"
// placeholders in order and runs it; false with the database's message in error (when given). Table and
// column names in sql come from the program, every value is bound.
bool runStatement(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *error);
bool runStatement(QSqlQuery &query, const BoundStatement &statement, QString *error);
// runStatement in two halves, for a statement prepared once and run again: the second binds
// values by position, replacing those of the last run.
bool prepareStatement(QSqlQuery &query, const QString &sql, QString *error);
bool runPreparedStatement(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *error);
// The same for code that unwinds on failure: throws DatabaseError with the database's message.
void runStatementOrThrow(QSqlQuery &query, const QString &sql, const QVariantList &values = {});

// The first word of a statement in lower case ("select", "update", "attach", ...).
QString statementVerb(const QString &sql);

// "?,?,?": count placeholders separated by commas, for "in (...)" lists and "values(...)".
QString placeholderList(qsizetype count);

// name as an SQL identifier in double quotes, so that any text (a keyword such as "AS" too) is
// taken as a name.
QString quotedIdentifier(QString name);
