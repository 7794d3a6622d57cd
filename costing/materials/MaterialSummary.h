#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>

// The supply options of a sub-project, kept in GCCS as "-1" and "0".
struct SupplyOptions {
    bool split = false;            // cjJGYG: main materials and equipment split by supplier side
    bool ownerInFeeBase = false;   // cjJQJGC: owner-supplied items count in the fee base
};

// What the material summary page marked while it lived, read when it closes.
struct MaterialSummaryMarks {
    std::array<bool, 3> sheets{};  // by sheet kind 1..3: rows, divisions or supply options changed
    bool divisionNames = false;    // a division name or remark was edited
    bool prices = false;           // a market price or remark of a price list changed
};

// The page's own storage: the supply options and what closing the page writes back into the
// project. Every value goes into the statements bound.
class MaterialSummary
{
public:
    MaterialSummary(QSqlDatabase database, int gcid);

    // The sheet kinds (1..3) of the sub-project that hold quota rows, in order.
    QList<int> sheetsWithQuotas(QString *error) const;

    // The options stored for the sub-project; a missing row reads as off.
    SupplyOptions readSupplyOptions(QString *error) const;
    // Replaces both option rows of the sub-project.
    bool writeSupplyOptions(const SupplyOptions &options, QString *error);

    // The close write-back: stores the options, removes blank list rows, copies division names
    // and remarks to the quantity sheets when they were edited, and market prices and remarks
    // to the quota rows' components when a price list changed. Each step runs on its own, so
    // one failing does not keep the others from their work; the failures' texts are returned.
    QStringList writeBack(const SupplyOptions &options, const MaterialSummaryMarks &marks);

    // The form's mark for the project window: 7 the building sheet, 8 the installation (or
    // maintenance) sheet, 9 both; 0 when neither.
    static int formTag(const MaterialSummaryMarks &marks);

private:
    bool removeBlankRows(QString *error);
    bool copyDivisionNames(QString *error);
    bool copyMarketPrices(QString *error);

    QSqlDatabase m_database;
    int m_gcid;
};
