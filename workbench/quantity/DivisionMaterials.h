#pragma once

#include "core/data/SqlStatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// What a change of a division's main materials and equipment did: ok when it was written,
// message what failed, itemId the item to show next.
struct MaterialOutcome {
    bool ok = false;
    QString message;
    int itemId = 0;
};

// The main materials and equipment (or spare parts) entered under a leaf division of a sheet
// (ZCSB rows of kinds 33 and 43): the list, the division's label, deleting, replacing from the
// equipment-material library and setting one column of several items. Each change is one
// transaction and keeps the order PX within the sheet kind and item kind closed up.
class DivisionMaterials
{
public:
    DivisionMaterials(QSqlDatabase database, int GCID, int ZLB);

    // The shown name of an item kind: "主材" for 33, "设备" (or "配件" in a maintenance
    // sub-project) for 43.
    static QString kindName(int SJLB, bool maintenance);
    // The columns "多选统一设置成当前值" may write: the edited ones, never the kind or keys.
    static bool settableField(const QString &field);

    BoundStatement listStatement(const QString &division) const;
    // "项目［一主变压器系统\1 1号主变\...\］下主材及设备：" (or "...］下配件："): the division and
    // its ancestors by number and name.
    QString label(const QString &division, bool maintenance, QString *error) const;

    // Deletes these items; the items after each close up.
    MaterialOutcome remove(const QList<int> &ids);
    // Puts a library row (SCB columns) into an item; its quantity, kind and order stay.
    MaterialOutcome replace(int itemId, const QSqlRecord &libraryRow);
    // Writes one value into a settable column of these items.
    MaterialOutcome setField(const QList<int> &ids, const QString &field, const QVariant &value);

private:
    QSqlDatabase m_database;
    int m_GCID;
    int m_ZLB;
};
