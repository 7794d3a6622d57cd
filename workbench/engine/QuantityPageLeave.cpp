#include "workbench/engine/QuantityPageLeave.h"

#include "core/data/ChangeRecord.h"
#include "core/data/KeptStatements.h"
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/project/ProjectInfo.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Beyond this share of the sheet's quota rows (or this many rows) the full steps are as quick.
constexpr qsizetype RowShareDivisor = 20;
constexpr qsizetype MostRows = 200;

constexpr int Sheets[] = {1, 2, 3};
// Between a mark's digest and the position of the change record it holds.
constexpr QLatin1Char PositionSeparator('@');

QVariantList rowValues(const QList<int> &rows)
{
    QVariantList values;
    for (int row : rows)
        values.append(row);
    return values;
}

// The sub-project's settings (GCCS) that the steps read, with the value each has without a
// row: mixes split into their parts, main materials and equipment split by supplier, the
// owner's supply counted in the fee base.
struct CalculationSetting {
    QString name;
    bool whenMissing;
};
const CalculationSetting CalculationSettings[] = {
    {QStringLiteral("cjFJPB"), true}, {QStringLiteral("cjJGYG"), false}, {QStringLiteral("cjJQJGC"), false}};

// The settings the steps read as they take them, so that a row written again with the same
// meaning (in another spelling, or the value a missing row has) keeps the sheets current;
// nullopt when they cannot be read.
std::optional<QStringList> settingsOf(const CalculationContext &context)
{
    QVariantList names{context.gcid};
    for (const CalculationSetting &setting : CalculationSettings)
        names.append(setting.name);
    // One read for all of them, each taken from its first row as the steps take it.
    std::optional<KeptQuery> query = KeptQuery::tryRun(
        context.connection,
        QStringLiteral("select csName,csValue from GCCS where GCID=? and csName in (%1) order by ID")
            .arg(placeholderList(std::size(CalculationSettings))),
        names, nullptr);
    if (!query)
        return std::nullopt;
    QHash<QString, QString> firstValues;
    while (query->next()) {
        const QString name = query->value(0).toString();
        if (!firstValues.contains(name))
            firstValues.insert(name, query->value(1).toString());
    }
    QStringList values;
    for (const CalculationSetting &setting : CalculationSettings) {
        const auto found = firstValues.constFind(setting.name);
        const bool on =
            found != firstValues.cend() ? CalculationEngine::settingTextOn(*found) : setting.whenMissing;
        values << setting.name + u'=' + QString::number(on);
    }
    return values;
}

} // namespace

QuantityPageLeave::Outcome QuantityPageLeave::leave(TDM &dm, const CalculationContext &context, int zlb,
                                                    bool quantitiesChanged, bool materialsChanged,
                                                    const SheetEdits &edits, QString *error,
                                                    const std::function<void(const StepCall &)> &afterStep)
{
    // What the record holds beyond the edits of this sheet reaches other sheets, or was
    // written where no page followed it: only a full calculation is sure to take it in.
    const std::optional<MarkBasis> basis = markBasis(context);
    const std::optional<ChangeRecord::Changes> changes = basis ? changesOf(context, *basis, zlb) : std::nullopt;
    if (!changes || !othersCurrent(context, *basis, zlb))
        return recalculateSubProject(dm, context, error) ? Outcome::Full : Outcome::Failed;
    const bool editedRows = quantitiesChanged && !materialsChanged && edits.onlyRows() && changes->onlyQuantities
                            && std::ranges::all_of(changes->quantityRows,
                                                   [rows = edits.rows()](int row) { return rows.contains(row); })
                            && fewRows(context, zlb, edits.rows().size());
    if (!editedRows && changes->any)
        quantitiesChanged = materialsChanged = true;
    StepReplacement replacement;
    if (editedRows) {
        // The fee summary and the cost summary follow the edited rows only where the fees did.
        replacement = [rows = rowValues(edits.rows()), zlb, feesOfRows = std::make_shared<bool>(false)](
                          CalculationEngine &engine, const StepCall &call, QString *stepError) -> std::optional<bool> {
            switch (call.step) {
            case CalculationStep::MaterialsMachines:
                return engine.calcMaterialsMachinesOfRows(call.argument, rows, stepError);
            case CalculationStep::Quotas:
                return engine.calcQuotasOfRows(call.argument, rows, stepError);
            case CalculationStep::Fees:
                return engine.calcFeesOfRows(call.argument, rows, stepError, feesOfRows.get());
            case CalculationStep::FeeSummary:
                if (*feesOfRows)
                    return engine.calcFeeSummaryOfRows(call.argument, rows, stepError);
                return std::nullopt;
            case CalculationStep::Summary:
                if (*feesOfRows)
                    return engine.calcSummaryOfRows(zlb, rows, stepError);
                return std::nullopt;
            default:
                return std::nullopt;
            }
        };
    }
    const StepList steps = editedRows ? editedRowsOrder(zlb)
                                      : PageDispatch::afterQuantityPage(zlb, quantitiesChanged, materialsChanged);
    if (steps.empty())
        return Outcome::Full;
    // The mark that holds the results current is written after the last step, so that both are
    // committed together, at once. A mark that is not written only makes the next leave compute
    // the whole sub-project.
    std::size_t stepsRun = 0;
    const auto markAfterLastStep = [&](const StepCall &call) {
        if (afterStep)
            afterStep(call);
        QString markError;
        if (++stepsRun == steps.size())
            setMark(context, *basis, zlb, &markError);
    };
    if (!runCalculationSteps(dm, context, steps, error, markAfterLastStep, replacement)) {
        QString forgetError;
        if (!forget(context.connection, context.gcid, &forgetError))
            error->append(QLatin1Char('\n') + forgetError);
        return Outcome::Failed;
    }
    return editedRows ? Outcome::EditedRows : Outcome::Full;
}

bool QuantityPageLeave::allComputed(const CalculationContext &context, QString *error)
{
    const std::optional<MarkBasis> basis = markBasis(context);
    if (!basis) {
        *error = QStringLiteral("读取分项工程的计算设置失败。");
        return false;
    }
    return std::ranges::all_of(Sheets, [&](int zlb) { return setMark(context, *basis, zlb, error); });
}

bool QuantityPageLeave::recalculateSubProject(TDM &dm, const CalculationContext &context, QString *error)
{
    if (!forget(context.connection, context.gcid, error)
        || !runCalculationSteps(dm, context, PageDispatch::fullOrder(), error) || !allComputed(context, error))
        return false;
    // The sheets now hold everything recorded so far.
    const std::optional<qint64> recorded = ChangeRecord::position(context.connection);
    return !recorded || ChangeRecord::pruneUpTo(context.connection, context.gcid, *recorded, error);
}

bool QuantityPageLeave::allCurrent(const CalculationContext &context) const
{
    const std::optional<MarkBasis> basis = markBasis(context);
    return basis && std::ranges::all_of(Sheets, [&](int zlb) { return current(context, *basis, zlb); });
}

bool QuantityPageLeave::forget(const QSqlDatabase &project, int gcid, QString *error)
{
    QSqlQuery query(project);
    return runStatement(query, QStringLiteral("delete from GCCS where GCID=? and csName in (?,?,?)"),
                        {gcid, markName(1), markName(2), markName(3)}, error);
}

bool QuantityPageLeave::openRecord(const QSqlDatabase &project, QString *error)
{
    bool added = false;
    if (!ChangeRecord::install(project, &added, error))
        return false;
    QSqlQuery query(project);
    return !added
           || runStatement(query, QStringLiteral("delete from GCCS where csName in (?,?,?)"),
                           {markName(1), markName(2), markName(3)}, error);
}

QString QuantityPageLeave::markName(int zlb)
{
    return QStringLiteral("computedSheet%1").arg(zlb);
}

std::optional<QuantityPageLeave::MarkBasis> QuantityPageLeave::markBasis(const CalculationContext &context)
{
    const std::optional<QStringList> settings = settingsOf(context);
    if (!settings)
        return std::nullopt;
    const QFileInfo library(context.resourceLibrary);
    MarkBasis basis = {AppVersion,
                       QString::number(context.gcid),
                       QString::number(context.maintenanceProject),
                       QString::number(context.engineeringKind),
                       QString::number(context.amountDecimals),
                       QString::number(context.priceDecimals),
                       library.absoluteFilePath(),
                       QString::number(library.size()),
                       QString::number(library.lastModified().toMSecsSinceEpoch())};
    for (bool shown : context.sheetShown)
        basis.append(QString::number(shown));
    basis += *settings;
    return basis;
}

// A digest, so that the file holds no path of this computer; the sheet comes after the
// sub-project in what is digested.
QString QuantityPageLeave::markOf(MarkBasis basis, int zlb)
{
    basis.insert(2, QString::number(zlb));
    return QString::fromLatin1(
        QCryptographicHash::hash(basis.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The digest of what the sheet was computed with, and the position of the change record it
// holds; without a record, a mark that no leave takes for current.
bool QuantityPageLeave::setMark(const CalculationContext &context, const MarkBasis &basis, int zlb, QString *error)
{
    const QString digest = markOf(basis, zlb);
    const std::optional<qint64> recorded = ChangeRecord::position(context.connection);
    const QString mark = recorded ? digest + PositionSeparator + QString::number(*recorded) : digest;
    QSqlQuery query(context.connection);
    return ProjectInfo::saveParameter(query, context.gcid, markName(zlb), mark, error);
}

StepList QuantityPageLeave::editedRowsOrder(int zlb)
{
    StepList steps = PageDispatch::afterQuantityPage(zlb, true, false);
    std::erase(steps, StepCall{CalculationStep::Division, zlb});
    return steps;
}

std::optional<qint64> QuantityPageLeave::markedPosition(const CalculationContext &context, const MarkBasis &basis,
                                                        int zlb)
{
    if (context.gcid == 0)
        return std::nullopt;
    std::optional<KeptQuery> query =
        KeptQuery::tryRun(context.connection, QStringLiteral("select csValue from GCCS where GCID=? and csName=?"),
                          {context.gcid, markName(zlb)}, nullptr);
    if (!query || !query->next())
        return std::nullopt;
    const QStringList parts = query->value(0).toString().split(PositionSeparator);
    if (query->next() || parts.size() != 2 || parts.front() != markOf(basis, zlb))
        return std::nullopt;
    bool number = false;
    const qint64 position = parts.back().toLongLong(&number);
    return number ? std::optional<qint64>(position) : std::nullopt;
}

std::optional<ChangeRecord::Changes> QuantityPageLeave::changesOf(const CalculationContext &context,
                                                                  const MarkBasis &basis, int zlb)
{
    const std::optional<qint64> position = markedPosition(context, basis, zlb);
    if (!position)
        return std::nullopt;
    return ChangeRecord::since(context.connection, context.gcid, zlb, *position);
}

bool QuantityPageLeave::current(const CalculationContext &context, const MarkBasis &basis, int zlb)
{
    const std::optional<ChangeRecord::Changes> changes = changesOf(context, basis, zlb);
    return changes && !changes->any;
}

bool QuantityPageLeave::othersCurrent(const CalculationContext &context, const MarkBasis &basis, int zlb)
{
    return std::ranges::all_of(Sheets, [&](int sheet) { return sheet == zlb || current(context, basis, sheet); });
}

bool QuantityPageLeave::fewRows(const CalculationContext &context, int zlb, qsizetype edited) const
{
    if (edited > MostRows)
        return false;
    // Counted only as far as the share the edits need, not over the whole sheet.
    const qsizetype needed = edited * RowShareDivisor;
    std::optional<KeptQuery> query = KeptQuery::tryRun(
        context.connection,
        QStringLiteral("select count(*) from (select 1 from GCL where GCID=? and ZLB=? and SJLB=? limit ?)"),
        {context.gcid, zlb, RowKind::QuotaLine, needed}, nullptr);
    if (!query || !query->next())
        return false;
    return edited <= std::max<qsizetype>(1, query->value(0).toLongLong() / RowShareDivisor);
}
