#pragma once

#include "core/formula/ScriptEvaluator.h"
#include "workbench/quantity/QuantityFormula.h"
#include "workbench/quantity/QuotaLibrary.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class SheetStatements;

// The number a unit begins with, as written ("100m" gives "100", "0.5t" gives "0.5"); an
// empty text when the unit begins with no number. A quantity in such a unit is a formula in
// base units divided by that number.
struct UnitDivisor {
    QString text;
    double value = 0;

    bool present() const { return !text.isEmpty(); }
    // A unit of 0 ("0t") divides nothing: quantities in it are refused.
    bool zero() const { return present() && value == 0; }
};
UnitDivisor unitDivisor(const QString &unit);

// What an operation on a quota row did: ok when the row was written; message tells the user
// what went wrong or what was refused (also beside a written row, e.g. a formula error).
struct RowOutcome {
    bool ok = false;
    QString message;
    int rowId = 0;    // the row written or created
    QString codeText; // a new blank row's code text, typed into its code cell
};

// The quota rows of one sheet (GCL rows of SJLB 33): entering codes, formulas, quantities
// and prices, inserting blank and lump-sum rows and taking quotas from the library. Every
// operation is one transaction.
class QuotaRows
{
public:
    QuotaRows(QSqlDatabase database, int GCID, int ZLB);

    // The keyword of the quota version (the resources a row takes have it in LY).
    void setVersionKeyword(const QString &keyword) { m_keyword = keyword; }
    void setAmountDecimals(int decimals) { m_amountDecimals = decimals; }

    // A typed code completed: "12" with chapter JD7 gives JD7-12, "7-12" with letters JD gives
    // JD7-12, anything else stays as typed (upper case).
    static QString completeCode(const QString &typed, const CodePrefix &prefix);
    // The formula in base units wrapped for a unit with a divisor: "(f)/d", unless it already
    // ends in "/d".
    static QString wrapFormula(const QString &formula, const UnitDivisor &divisor);
    // The formula without its wrapper, as the formula editor shows it.
    static QString unwrapFormula(const QString &formula, const UnitDivisor &divisor);
    // A formula that evaluates back to the quantity: the quantity itself, or the quantity in base
    // units over the divisor, written with as many digits as that takes.
    static QString quantityFormula(double quantity, const UnitDivisor &divisor);
    // Evaluates a quantity formula as the calculators and the formula editor do ("[" and "]"
    // as parentheses, "^" a power); 0 and the reason on an error.
    static FormulaResult evaluateFormula(const QString &formula);
    // What is said of a formula the parser rejected, for the reason it gave.
    static QString formulaErrorText(const QString &formula, const QString &reason);

    // Resolves a typed code and prices the row from the book. A code the book lacks changes
    // nothing but a blank row's code, which keeps what was typed, and says so.
    RowOutcome enterCode(int rowId, const QString &typed, CodePrefix *prefix);
    // The quantity from a formula typed in base units.
    RowOutcome setFormula(int rowId, const QString &formula);
    // The formula from a typed quantity.
    RowOutcome setQuantity(int rowId, double quantity);
    // The typed price of a lump-sum row.
    RowOutcome setPrice(int rowId, double price);
    // The formula and descriptions from the formula editor (formula without the unit wrapper)
    // with the editor's sum of its terms, in base units.
    RowOutcome setComposedFormula(int rowId, const ComposedFormula &composed);

    // Inserts a blank row (or a lump-sum row): before the current quota row, or at the end of
    // the current leaf division; atEnd puts it at the end of the current row's division.
    RowOutcome insertRow(int currentId, bool lumpSum, bool atEnd, CodePrefix *prefix);
    // Puts a quota of the book (deB.ID) into the sheet: into the current blank row, at the end
    // of the current priced row's division, or into a new row of the current leaf division.
    RowOutcome putLibraryQuota(int currentId, int libraryId, CodePrefix *prefix);

private:
    struct Row;
    // A formula written into a row, the quantity it gives in the row's unit and, when it could
    // not be evaluated, why.
    struct QuantityEntry {
        QString formula;
        double quantity = 0;
        QString error;
    };
    static QuantityEntry evaluatedEntry(const QString &formula);
    Row readRow(SheetStatements &sql, int id) const;
    int nextOrder(SheetStatements &sql) const;
    int insertBlank(SheetStatements &sql, const QString &FLID, int HFPX, int PX, const QString &code, bool lumpSum);
    void rebuildComponents(SheetStatements &sql, int rowId);
    void updateAmount(SheetStatements &sql, int rowId);
    // Writes the formula made for the row's unit and its quantity; descriptions replace the
    // row's when given.
    RowOutcome writeQuantity(int rowId, const std::function<QuantityEntry(const UnitDivisor &)> &entryOf,
                             const std::optional<QString> &descriptions);

    QSqlDatabase m_database;
    int m_GCID;
    int m_ZLB;
    QString m_keyword;
    int m_amountDecimals = 2;
};
