#pragma once

#include "core/data/SqlStatement.h"
#include "workbench/quantity/QuotaRows.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class SheetStatements;

// The factors of an adjustment of quota rows; a factor not greater than 0 is not applied.
// A quota factor applies to labour, material and machines alike, in place of the part factors.
struct AdjustmentFactors {
    double quantity = 0;
    double quota = 0;
    double labour = 0;
    double material = 0;
    double machine = 0;

    double labourFactor() const { return quota > 0 ? quota : labour; }
    double materialFactor() const { return quota > 0 ? quota : material; }
    double machineFactor() const { return quota > 0 ? quota : machine; }
};

// Adjusts quota rows of one sheet by factors: the quantity (and its formula), the labour,
// material and machine consumptions and costs, the price and the amount; the name records the
// cost factors. Main materials, equipment and the book's values stay as they were.
class QuotaAdjustment
{
public:
    QuotaAdjustment(QSqlDatabase database, int GCID, int ZLB);

    void setAmountDecimals(int decimals) { m_amountDecimals = decimals; }

    // "(定额×1.1)" or "(人工×1.2,材料×1.05)"; empty when only the quantity is adjusted.
    static QString nameSuffix(const AdjustmentFactors &factors);
    // The formula multiplied by the factor. A formula in a unit with a divisor keeps the
    // divisor outside, once: "(3+4)/100" by 2 gives "((3+4)*2)/100".
    static QString multipliedFormula(const QString &formula, double factor, const UnitDivisor &divisor);

    // The priced rows of a leaf division, lump-sum rows left out, in order.
    QList<int> divisionRows(const QString &division) const;
    // Adjusts the quota rows with these IDs in one transaction; lump-sum rows and rows of other
    // kinds are skipped. rowId of the outcome is the number of rows adjusted.
    RowOutcome adjust(const QList<int> &ids, const AdjustmentFactors &factors);

private:
    void adjustRow(SheetStatements &sql, int id, const AdjustmentFactors &factors, const QString &suffix) const;

    QSqlDatabase m_database;
    int m_GCID;
    int m_ZLB;
    int m_amountDecimals = 2;
};

// The sheet's condition adjustments (DETZ lines of the sub-project and sheet kind): switching
// lines on and off, their labour, material and machine factor texts and the summary text
// composed from them. Each change is one transaction.
class ConditionAdjustments
{
public:
    ConditionAdjustments(QSqlDatabase database, int GCID, int ZLB);

    // The summary of three factor texts such as "×1.05": "(人工+材料)×1.05", "定额×1.1", ...
    static QString summary(const QString &labour, const QString &material, const QString &machine);
    // A factor text as stored: every "*" written "×".
    static QString factorText(const QString &typed) { return QString(typed).replace(QLatin1Char('*'), u'×'); }

    BoundStatement listStatement() const;
    // Writes a factor text (RGHJ, CLHJ or JXHJ) and composes the summary again.
    bool setFactor(int lineId, const QString &field, const QString &text, QString *error);
    // Writes the book's text back into a factor of a standard line.
    bool restoreFactor(int lineId, const QString &field, QString *error);
    // Switches a line on or off. Switching on one variant (一般 or 张力) of a 架线工程 condition
    // switches its other variant off.
    bool switchLine(int lineId, bool on, QString *error);
    // Switches every line to the opposite of the first line's state; the 张力 variant of
    // 地形增加系数 stays off.
    bool switchAll(QString *error);

private:
    static bool factorField(const QString &field);
    void compose(SheetStatements &sql, int lineId) const;

    QSqlDatabase m_database;
    int m_GCID;
    int m_ZLB;
};
