#pragma once

#include "core/data/SqlStatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// Where a row taken into the list comes from: the attached equipment-material library or the
// list itself.
enum class ItemSource { Library, List };

// The main materials (kind 33) or the equipment (43) of one sheet kind of a sub-project, the
// item rows of ZCSB shown under the division rows. Items are ordered by PX over the whole list;
// a blank row carries the key "LS" + its ID until a value is typed into it. Each command runs in
// one transaction and keeps the divisions' has-rows flag of the list in step.
class MainMaterialList
{
public:
    MainMaterialList(QSqlDatabase database, int gcid, int zlb, int itemKind);

    int itemKind() const { return m_kind; }
    // The division flag of the list: HFSJ1, HFSJ2 main materials of sheet kinds 1, 2; HFSJ3,
    // HFSJ4 their equipment.
    int flagIndex() const;

    // The division rows and the list's items under a division (code and level; the whole list
    // under a top row), sorted by ZPX: division order, then item order. With onlyWithRows the
    // divisions without items of the list are left out.
    BoundStatement rowsStatement(const QString &division, int level, bool onlyWithRows) const;

    // A blank row in the place of an item, which moves down with all later ones; its ID.
    std::optional<int> insertBefore(int itemId, QString *error);
    // A blank row at the end of a division (its code and order); its ID.
    std::optional<int> appendTo(const QString &division, int divisionOrder, QString *error);
    // A blank row above an item, filled with the item's quantity and columns; its ID.
    std::optional<int> insertSame(int itemId, QString *error);
    // Copies the library's or list's row sourceId into the row: code, name, model, unit, price,
    // weight, packing, transport class, loss, supplier and the rest; the row becomes an item.
    bool take(int rowId, ItemSource source, qint64 sourceId, QString *error);
    // A blank row into which a value was typed becomes an item (its key the ID as five digits).
    bool confirm(int rowId, QString *error);
    // Deletes items and closes the gaps they leave in the order.
    bool remove(const QList<int> &itemIds, QString *error);
    // Swaps an item with the previous or next item of its division.
    bool move(int itemId, bool up, QString *error);
    // The ID of the item at order PX, or nothing when there is none.
    std::optional<int> itemAt(qint64 order) const;
    // Sets the list's flag on every division that holds an item of the list (below it) and on the
    // top rows when the list has any item; clears it elsewhere.
    bool refreshFlags(QString *error);

    // Writes a value typed into a column of a row; false with the reason, nothing written, when
    // checkValue refuses it.
    bool setValue(int rowId, const QString &field, const QVariant &value, QString *error);
    // Why a value cannot go into a column, or empty: packing and loss are at most 100.
    static QString checkValue(const QString &field, const QVariant &value);

private:
    QString filter() const;
    QVariantList filterValues() const;
    void refreshFlagsOrThrow();
    int insertBlank(const QString &division, int divisionOrder, int order);

    QSqlDatabase m_database;
    int m_gcid;
    int m_zlb;
    int m_kind;
};
