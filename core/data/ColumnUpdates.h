#pragma once

#include <QString>
#include <QStringList>

// "C1=b.C1,C2=b.C2": the columns set from those of the same names in source, for "update ... from".
QString columnsFrom(const QStringList &columns, const QString &source);
// "(a.C1,a.C2) is not (b.C1,b.C2)": true where row's columns hold other values than source's. SQLite
// writes a row set to its own values like any other, moving the file's change counter, so that a
// file kept in step with it would be packed again; an update limited to such rows writes nothing
// when nothing changed.
QString columnsDiffer(const QStringList &columns, const QString &row, const QString &source);
