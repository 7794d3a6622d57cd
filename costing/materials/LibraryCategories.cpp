/*
 * Reads the category roots of the equipment-material library table SCB and builds the bound
 * queries that list library rows for a category value or for a typed code. readLibraryCategories
 * runs one grouped query per root column through a single forward-only query object.
 * categoryStatement hands the transport-class and category cases, and any empty value, to
 * EquipmentSearch's filter, and builds its own statement only for a non-empty supplier value.
 */
#include "costing/materials/LibraryCategories.h"

#include "workbench/pickers/EquipmentSearch.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

bool readLibraryCategories(const QSqlDatabase &database, QList<LibraryCategory> *categories, QString *error)
{
    const struct {
        LibraryCategory::Kind kind;
        QString title;
        QString column;
    } roots[] = {{LibraryCategory::Transport, u"运输分类"_s, u"YSFL"_s},
                 {LibraryCategory::Category, u"总类"_s, u"ZL"_s},
                 {LibraryCategory::Supplier, u"供给方"_s, u"LY"_s}};
    categories->clear();
    QSqlQuery query(database);
    query.setForwardOnly(true);
    for (const auto &root : roots) {
        // Grouping by the column and ordering by min(PX) yields each non-empty value once, placed
        // by its lowest PX: values first seen at PX 5 and PX 2 come out as the PX 2 value, then
        // the PX 5 value. A failing statement returns at once, and the roots appended so far stay
        // in categories.
        if (!runStatement(query, u"select %1 from SCB where %1<>'' group by %1 order by min(PX),%1"_s.arg(root.column),
                          {}, error))
            return false;
        LibraryCategory category{root.kind, root.title, {}};
        while (query.next())
            category.values << query.value(0).toString();
        // A column with no non-empty value adds no root, so the list may hold fewer than three
        // roots, or none.
        if (!category.values.isEmpty())
            categories->append(category);
    }
    return true;
}

BoundStatement categoryStatement(LibraryCategory::Kind kind, const QString &value, bool equipmentOnly)
{
    EquipmentFilter filter;
    filter.equipmentOnly = equipmentOnly;
    if (kind == LibraryCategory::Transport)
        filter.transportClass = value;
    else if (kind == LibraryCategory::Category)
        filter.category = value;
    if (kind != LibraryCategory::Supplier || value.isEmpty())
        return EquipmentSearch::rowsStatement(filter);
    // The picker's search has no supplier class: the same rows narrowed by LY.
    return {u"select *, 0.0 as SL from SCB where %1LY=? order by PX, ID"_s.arg(equipmentOnly ? u"SB<>0 and "_s : QString()),
            {value}};
}

BoundStatement codeStatement(const QString &typed, bool equipmentOnly)
{
    // The code test is a substring search on the upper-cased DH with the trimmed input, so typing
    // " ab " finds a code such as XAB1. Every row gets a zero SL column, as in the supplier
    // statement.
    return {u"select *, 0.0 as SL from SCB where %1instr(upper(DH),upper(?))>0 order by PX, ID"_s.arg(
                equipmentOnly ? u"SB<>0 and "_s : QString()),
            {typed.trimmed()}};
}
