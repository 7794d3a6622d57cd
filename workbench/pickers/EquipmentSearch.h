#pragma once

#include "core/data/SqlStatement.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// What the equipment-material list shows: the mode's own condition (equipment only), at most
// one class choice (transport class or category; empty means every class) and the search words.
struct EquipmentFilter {
    bool equipmentOnly = false;
    QString transportClass;
    QString category;
    QString words;
};

// The word search and class filters over the equipment-material library SCB, which must be
// reachable by its bare name on the connection (linked or opened directly).
class EquipmentSearch
{
public:
    // The fixed transport classes, "全部" first.
    static QStringList transportClasses();
    // "全部" followed by the library's categories in the order they first occur.
    static QStringList categories(const QSqlDatabase &db);

    // Every column of SCB and the quantity SL (0), in PX order, filtered.
    static BoundStatement rowsStatement(const EquipmentFilter &filter);
};

// A library row added to a sub-project's main materials and equipment (ZCSB).
struct AddedMainMaterial {
    int sjlb = 0; // 43 equipment, 33 main material
    int px = 0;
};

// Where an added row goes: the sub-project, its sheet kind and the division that becomes FLID.
struct MainMaterialTarget {
    qint64 gcid = 0;
    int zlb = 0;
    QString parentId;
};

// Copies the library row libraryId into ZCSB with quantity at the end of its kind (equipment or
// main material) of the target sheet, under the division with that division's order (HFPX), in
// one transaction. Nothing on failure, with the reason.
std::optional<AddedMainMaterial> addLibraryRowToMainMaterials(const QSqlDatabase &db,
                                                              const MainMaterialTarget &target,
                                                              qint64 libraryId, double quantity,
                                                              QString *error);
