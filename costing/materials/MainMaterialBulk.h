#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The commands of a main-material or equipment list (kind 33 or 43 of one sheet kind of a
// sub-project) that act on the whole list or on a selection of items at once. Each runs in one
// transaction; the deletions keep the divisions' has-rows flags in step.
class MainMaterialBulk
{
public:
    // The five bulk items in menu order.
    enum class Bulk { DeleteAll = 1, DeleteZeroQuantity, DeleteZeroPrice, ClearQuantities, ClearPrices };
    // What a restore from the library copies: properties, properties and price (both matched by
    // name, model and unit), or properties and price matched by code.
    enum class Restore { Properties = 1, PropertiesAndPrice, ByCode };

    MainMaterialBulk(QSqlDatabase database, int gcid, int zlb, int itemKind);

    bool run(Bulk bulk, QString *error);
    // Sets a column of the given items of this list to one value (null when empty). Rows that are
    // not items of the list (divisions, the other kind) are left alone.
    bool setForItems(const QString &field, const QVariant &value, const QList<int> &itemIds, QString *error);
    // Copies columns of every item from the equipment-material library SCB reachable on the
    // connection; items without a matching library row keep their values.
    bool restoreFromLibrary(Restore restore, QString *error);

    // The columns a user may set over a selection.
    static bool isSettable(const QString &field);

private:
    QSqlDatabase m_database;
    int m_gcid;
    int m_zlb;
    int m_kind;
};
