#pragma once

#include "core/data/KeptStatements.h"
#include "core/data/SqlStatement.h"

#include <functional>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <array>
#include <memory>
#include <optional>

class AttachedWorkingCopy;
class TDM;

// Row kinds (SJLB, for pCLJX CJLB) of the computed tables. Each step owns its kinds; together
// they give one order of a sheet's rows by HFPX, then PX.
namespace RowKind {
// pYSB
inline constexpr int DivisionFirst = 0; // division rows: the level is the kind
inline constexpr int DivisionLast = 9;
inline constexpr int QuotaLine = 33;
inline constexpr int QuotaSubtotal = 36;
inline constexpr int QuotaAdjustment = 37;
inline constexpr int QuotaTotal = 38;
inline constexpr int MainMaterialTitle = 41;
inline constexpr int EquipmentTitle = 51;
inline constexpr int DivisionSubtotal = 66;
inline constexpr int FeeTitle = 71;
inline constexpr int FeeLine = 73;
inline constexpr int FeeTotal = 78;
// pCLJX
inline constexpr int Material = 3;
inline constexpr int Machine = 5;
inline constexpr int MaterialTotal = 39;
inline constexpr int MachineTotal = 59;
// pZCSB
inline constexpr int MainMaterialItem = 33;
inline constexpr int EquipmentItem = 43;
inline constexpr int MergedItem = 93;
inline constexpr int SheetSubtotal = 96;
inline constexpr int SheetAdjustment = 97;
inline constexpr int SheetTotal = 98;
// HZB: the rows of one sub-project, then the rows over all sub-projects
inline constexpr int SummaryDivision = 1;
inline constexpr int SummarySubtotal = 6;
inline constexpr int SummaryPriceDifference = 11;
inline constexpr int SummaryOtherCosts = 21;
inline constexpr int SummaryProjectCosts = 28;
inline constexpr int SummarySpecialItems = 31;
inline constexpr int SubProjectCost = 38;
inline constexpr int SummaryShares = 41;
inline constexpr int GrandSubProject = 91;
inline constexpr int GrandTotal = 98;
inline constexpr int GrandShares = 99;
// BZJC
inline constexpr int PriceDifferenceHeader = 1;
inline constexpr int PriceDifferenceTotal = 8;
} // namespace RowKind

// PX bands of a division's computed rows in pYSB.
namespace OrderBand {
inline constexpr int QuotaSubtotal = 60000;
inline constexpr int Adjustment = 70000;
inline constexpr int Total = 80000;
inline constexpr int MaterialBandWidth = 100000;
inline constexpr int MainMaterial = 400000;
inline constexpr int Equipment = 500000;
inline constexpr int DivisionSubtotal = 600000;
inline constexpr int Fees = 700000;
} // namespace OrderBand

// Kinds of the named values in GCBL.
namespace VariableKind {
inline constexpr int ProjectCost = 1;
inline constexpr int SheetFees = 2;
inline constexpr int MainMaterials = 41;
inline constexpr int QuotaTotals = 42;
inline constexpr int PriceDifference = 51;
inline constexpr int OtherCosts = 52;
} // namespace VariableKind

// The steps of a sub-project's calculation, in the order in which they depend on each other.
enum class CalculationStep {
    Division,
    MaterialsMachines,
    MainMaterials,
    Quotas,
    Fees,
    FeeSummary,
    PriceDifference,
    MaterialAndQuotaVariables,
    OtherFees,
    Summary,
};

// What every step reads from the project window.
struct CalculationContext {
    QSqlDatabase connection; // the project connection
    int gcid = 0;            // the current sub-project
    bool maintenanceProject = false; // 检修工程; otherwise 技改工程
    int engineeringKind = 0;         // 0 变电工程, 1 架空线路, 2 电缆线路, 3 通信工程
    std::array<bool, 4> sheetShown{}; // by sheet kind 1..3: the quantity page is visible
    int amountDecimals = 0;
    int priceDecimals = 2;
    QString resourceLibrary; // the labour/material/machine library file, for splitting mixes
    // That library when the caller attached it for several steps (a connection cannot detach a
    // library it read inside an open transaction); without it the step attaches its own.
    std::shared_ptr<const AttachedWorkingCopy> library;
};

// Builds the computed tables of one sub-project. Each step runs in one transaction: it deletes
// its rows and rebuilds them, so a failure leaves the rows of the last good run.
class CalculationEngine
{
public:
    CalculationEngine(TDM &dm, CalculationContext context);

    // The alias under which the materials step reads the labour/material/machine library. It
    // is the steps' own: a quantity sheet keeps its copy attached under "rcjlib" while its
    // result view computes, and a connection takes one attach per alias.
    static inline const QString LibraryAlias = QStringLiteral("calcrcj");

    // The word of a sheet kind in names and captions: 建筑, 安装 or 检修, 拆除.
    QString sheetWord(int zlb) const;
    // The word of equipment: 设备, in maintenance projects 配件.
    QString equipmentWord() const;

    // Placeholders of a statement become bound values in the order they occur: {g} the
    // sub-project, {z} the sheet kind, {A} and {P} the decimals of amounts and prices, {K1}
    // {K2} {K3} the sheet words, {W} the equipment word; each "?" takes the next extra value.
    BoundStatement bind(const QString &statement, int zlb, const QVariantList &extra = {}) const;
    // Binds a statement so and runs it on the project connection, kept prepared for the next
    // run; throws DatabaseError.
    KeptQuery open(const QString &statement, int zlb = 0, const QVariantList &extra = {}) const;

    // The division rows of pYSB for sheet kind zlb (1, 2 or 3).
    bool calcDivision(int zlb, QString *error);
    // The main-material and equipment sheet pZCSB for sheet kind zlb (1, 2 or 3; 3 gets none).
    bool calcMainMaterials(int zlb, QString *error);
    // The quota lines, adjustments, material and equipment bands and division subtotals of pYSB
    // for sheet kind zlb (1, 2 or 3). An adjustment line whose condition is not understood is
    // reported and left out; the step goes on.
    bool calcQuotas(int zlb, QString *error);
    // The same after only the quantities or lump-sum prices of the given quota rows (IDs) of a
    // computed sheet changed: their lines and their divisions' totals and subtotals in place;
    // the whole step when the sheet has adjustment lines or the lines do not match the rows.
    bool calcQuotasOfRows(int zlb, const QVariantList &rows, QString *error);
    // The fee table QFB of sheet kind zlb (1, 2 or 3) over its leaf divisions, the fee rows of
    // pYSB, then the GCBL values of kind 2.
    bool calcFees(int zlb, QString *error);
    // The same after only the quantities or lump-sum prices of the given quota rows (IDs) of a
    // computed sheet changed: the fee rows of their divisions in place and the table's sums;
    // the whole step when the fee table changed since its fees were evaluated or the fee rows
    // do not match it. inPlace tells which it did.
    bool calcFeesOfRows(int zlb, const QVariantList &rows, QString *error, bool *inPlace = nullptr);
    // The year price difference BZJC of sheet kind zlb (1, 2 or 3), then the GCBL values of kind 51.
    bool calcPriceDifference(int zlb, QString *error);
    // The other costs QTF of the sub-project, then the GCBL values of kind 52.
    bool calcOtherFees(QString *error);
    // The material and machine summary pCLJX for sheet kind zlb (1, 2 or 3), with ZMCJ.SL.
    bool calcMaterialsMachines(int zlb, QString *error);
    // The same after only the quantities of the given quota rows (IDs) of a computed sheet
    // changed: their components' ZMCJ.SL and the groups of pCLJX they fall in; the whole step
    // when those groups do not match the summary one to one.
    bool calcMaterialsMachinesOfRows(int zlb, const QVariantList &rows, QString *error);
    // The named values of GCBL of one kind (1, 2, 41, 42, 51 or 52).
    bool buildVariables(int blType, QString *error);
    // The division totals of pYSB and the fee summary pHZQF for sheet kind zlb (1, 2 or 3).
    bool calcFeeSummary(int zlb, QString *error);
    // The same after only the fee rows of the divisions of the given quota rows (IDs) of a
    // computed sheet changed: those divisions and the divisions above them in place.
    bool calcFeeSummaryOfRows(int zlb, const QVariantList &rows, QString *error);
    // The cost summary HZB of the sub-project and its GCBL value of kind 1, then the grand
    // summary; each in a transaction of its own.
    bool calcSummary(QString *error);
    // The same after only the quantities or lump-sum prices of the given quota rows (IDs) of a
    // computed sheet changed and its fee summary followed them alone: the division rows above
    // those rows, the rows after the divisions and the shares in place, then the grand summary;
    // the whole step when the rows of HZB are not those it would write over in place, as after a
    // division added or removed or a change of the total's sign. inPlace tells which it did.
    bool calcSummaryOfRows(int zlb, const QVariantList &rows, QString *error, bool *inPlace = nullptr);
    // The HZB rows over every sub-project of the project and the costs in JBXX.GCZJ.
    bool calcGrandSummary(QString *error);
    // What the steps take a setting of the sub-project stored as text for: "-1" or "True" is on.
    static bool settingTextOn(const QString &text);

private:
    // open() for a statement whose rows nobody reads.
    void run(const QString &statement, int zlb = 0, const QVariantList &extra = {}) const;
    // Runs a step's statements in one transaction: a DatabaseError rolls them all back and its
    // text goes to error. runSheetStep first refuses a sheet kind other than 1, 2 or 3.
    bool runInTransaction(const std::function<void()> &statements, QString *error) const;
    bool runSheetStep(int zlb, const std::function<void()> &statements, QString *error) const;
    // False, with the reason in error, for a sheet kind other than 1, 2 or 3.
    static bool knownSheet(int zlb, QString *error);
    // A setting of the sub-project (its first row); whenMissing without a row.
    bool settingOn(const QString &name, bool whenMissing = false) const;

    void insertDivisionRows(int zlb) const;
    QString feeTableDigest(int zlb) const;
    void summariseMaterialsMachines(int zlb, const QString &library) const;
    // Runs statements in one transaction with the alias of the library that splits mixes (empty
    // when the sub-project keeps mixes whole); false when that library cannot be had.
    bool runWithMixLibrary(const std::function<void(const QString &library)> &statements, QString *error) const;
    bool updateGroupsOfRows(int zlb, const QString &library, const QVariantList &rows) const;
    static QString movedConsumptions(const QString &library, qsizetype rows);
    void moveGroups(int zlb, const QVariantList &moves) const;
    bool quotaLinesMatchRows(int zlb, const QVariantList &rows) const;
    void updateQuotaLinesOfRows(int zlb, const QVariantList &rows) const;
    int insertGroups(int zlb, const QString &library, const QString &order, const QString &fits) const;
    // The named values of a kind built anew, written where they differ.
    void replaceVariables(int blType) const;
    // A builder inserts the values of its kind into the table named values.
    using VariableBuilder = void (CalculationEngine::*)(const QString &values) const;
    // The builder of a kind of named values; nullptr for an unknown kind.
    static VariableBuilder variableBuilder(int blType);
    void buildMissingVariables(const QList<int> &kinds) const;
    void buildProjectCost(const QString &values) const;
    void buildSheetFees(const QString &values) const;
    void buildMainMaterials(const QString &values) const;
    void buildQuotaTotals(const QString &values) const;
    void buildPriceDifference(const QString &values) const;
    void buildOtherCosts(const QString &values) const;
    // run() with {T} standing for the table rows, where the statement builds them.
    void runOn(const QString &rows, const QString &statement, int zlb = 0, const QVariantList &extra = {}) const;
    int insertDivisionCosts(const QString &rows) const;
    void insertSummaryTotals(const QString &rows, const QString &divisions, int count) const;
    bool renamedDivisions() const;
    bool writeSummaryOfRows(int zlb, const QVariantList &rows) const;
    std::optional<int> summaryDivisionsInPlace() const;
    void updateDivisionCostsOfRows(int zlb, const QVariantList &rows) const;

    TDM &m_dm;
    CalculationContext m_context;
};
