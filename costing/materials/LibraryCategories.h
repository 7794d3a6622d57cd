#pragma once

#include "core/data/SqlStatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One root of the category tree of an equipment-material library: the distinct non-empty
// values of one column, in the order of the first row holding each.
struct LibraryCategory {
    enum Kind { Transport = 1, Category = 2, Supplier = 3 };
    Kind kind = Transport;
    QString title;
    QStringList values;
};

// The roots of the attached library SCB that have values: 运输分类 (YSFL), 总类 (ZL), 供给方 (LY).
// False with the reason when the library cannot be read.
bool readLibraryCategories(const QSqlDatabase &database, QList<LibraryCategory> *categories, QString *error);

// The library rows of one category value (every row for an empty value), equipment only on the
// equipment page.
BoundStatement categoryStatement(LibraryCategory::Kind kind, const QString &value, bool equipmentOnly);

// The library rows whose code holds the text typed (without regard to case), for the code look-up.
BoundStatement codeStatement(const QString &typed, bool equipmentOnly);
