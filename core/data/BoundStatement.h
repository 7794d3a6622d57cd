#pragma once

#include <QString>
#include <QVariantList>

// A statement with the values for its "?" placeholders, in binding order.
struct BoundStatement {
    QString sql;
    QVariantList values;
};
