#include "workbench/engine/QuantityPageLeave.h"

#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/project/ProjectInfo.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Beyond this share of the sheet's quota rows (or this many rows) the full steps are as quick.
constexpr qsizetype RowShareDivisor = 20;
constexpr qsizetype MostRows = 200;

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
    QSqlQuery query(context.connection);
    QString error;
    QStringList values;
    for (const CalculationSetting &setting : CalculationSettings) {
        if (!runStatement(query, QStringLiteral("select csValue from GCCS where GCID=? and csName=? order by ID limit 1"),
                          {context.gcid, setting.name}, &error))
            return std::nullopt;
        const bool on = query.next() ? CalculationEngine::settingTextOn(query.value(0).toString()) : setting.whenMissing;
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
    const bool editedRows = quantitiesChanged && !materialsChanged && edits.onlyRows()
                            && computed(context, zlb) && fewRows(context, zlb, edits.rows().size());
    StepReplacement replacement;
    if (editedRows) {
        // The fee summary follows the edited rows only where the fees did.
        replacement = [rows = rowValues(edits.rows()), feesOfRows = std::make_shared<bool>(false)](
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
            default:
                return std::nullopt;
            }
        };
    }
    const StepList steps = editedRows ? editedRowsOrder(zlb)
                                      : PageDispatch::afterQuantityPage(zlb, quantitiesChanged, materialsChanged);
    if (steps.empty())
        return Outcome::Full;
    if (!runCalculationSteps(dm, context, steps, error, afterStep, replacement)) {
        QString forgetError;
        if (!forget(context.connection, context.gcid, &forgetError))
            error->append(QLatin1Char('\n') + forgetError);
        return Outcome::Failed;
    }
    // A mark that is not written only makes the next leave compute the whole sheet.
    QString markError;
    setMark(context, zlb, &markError);
    return editedRows ? Outcome::EditedRows : Outcome::Full;
}

bool QuantityPageLeave::allComputed(const CalculationContext &context, QString *error)
{
    for (int zlb : {1, 2, 3}) {
        if (!setMark(context, zlb, error))
            return false;
    }
    return true;
}

bool QuantityPageLeave::recalculateSubProject(TDM &dm, const CalculationContext &context, QString *error)
{
    return forget(context.connection, context.gcid, error)
           && runCalculationSteps(dm, context, PageDispatch::fullOrder(), error) && allComputed(context, error);
}

bool QuantityPageLeave::markedWithOther(const CalculationContext &context) const
{
    QSqlQuery query(context.connection);
    QString error;
    if (!runStatement(query, QStringLiteral("select csName,csValue from GCCS where GCID=? and csName in (?,?,?)"),
                      {context.gcid, markName(1), markName(2), markName(3)}, &error))
        return false;
    while (query.next()) {
        const int zlb = query.value(0).toString().back().digitValue();
        if (query.value(1).toString() != markOf(context, zlb))
            return true;
    }
    return false;
}

bool QuantityPageLeave::forget(const QSqlDatabase &project, int gcid, QString *error)
{
    if (m_pending && m_pending->gcid == gcid)
        m_pending.reset();
    QSqlQuery query(project);
    return runStatement(query, QStringLiteral("delete from GCCS where GCID=? and csName in (?,?,?)"),
                        {gcid, markName(1), markName(2), markName(3)}, error);
}

bool QuantityPageLeave::editsPending(const CalculationContext &context, int zlb, QString *error)
{
    const bool current = computed(context, zlb);
    QSqlQuery query(context.connection);
    if (!runStatement(query, QStringLiteral("delete from GCCS where GCID=? and csName=?"),
                      {context.gcid, markName(zlb)}, error))
        return false;
    if (current)
        m_pending = Pending{context.gcid, zlb, markOf(context, zlb)};
    return true;
}

QString QuantityPageLeave::markName(int zlb)
{
    return QStringLiteral("computedSheet%1").arg(zlb);
}

// A digest, so that the file holds no path of this computer. Empty when the sub-project's
// settings cannot be read.
QString QuantityPageLeave::markOf(const CalculationContext &context, int zlb)
{
    const std::optional<QStringList> settings = settingsOf(context);
    if (!settings)
        return {};
    const QFileInfo library(context.resourceLibrary);
    QStringList basis = {AppVersion,
                         QString::number(context.gcid),
                         QString::number(zlb),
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
    return QString::fromLatin1(
        QCryptographicHash::hash(basis.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool QuantityPageLeave::setMark(const CalculationContext &context, int zlb, QString *error)
{
    if (m_pending && m_pending->gcid == context.gcid && m_pending->zlb == zlb)
        m_pending.reset();
    const QString mark = markOf(context, zlb);
    if (mark.isEmpty()) {
        *error = QStringLiteral("读取分项工程的计算设置失败。");
        return false;
    }
    QSqlQuery query(context.connection);
    return ProjectInfo::saveParameter(query, context.gcid, markName(zlb), mark, error);
}

StepList QuantityPageLeave::editedRowsOrder(int zlb)
{
    StepList steps = PageDispatch::afterQuantityPage(zlb, true, false);
    std::erase(steps, StepCall{CalculationStep::Division, zlb});
    return steps;
}

bool QuantityPageLeave::computed(const CalculationContext &context, int zlb) const
{
    if (context.gcid == 0 || zlb < 1 || zlb > 3)
        return false;
    const QString mark = markOf(context, zlb);
    if (mark.isEmpty())
        return false;
    if (m_pending && m_pending->gcid == context.gcid && m_pending->zlb == zlb && m_pending->mark == mark)
        return true;
    QSqlQuery query(context.connection);
    QString error;
    return runStatement(query, QStringLiteral("select csValue from GCCS where GCID=? and csName=?"),
                        {context.gcid, markName(zlb)}, &error)
           && query.next() && query.value(0).toString() == mark && !query.next();
}

bool QuantityPageLeave::fewRows(const CalculationContext &context, int zlb, qsizetype edited) const
{
    if (edited > MostRows)
        return false;
    QSqlQuery query(context.connection);
    QString error;
    if (!runStatement(query, QStringLiteral("select count(1) from GCL where GCID=? and ZLB=? and SJLB=?"),
                      {context.gcid, zlb, RowKind::QuotaLine}, &error)
        || !query.next())
        return false;
    return edited <= std::max<qsizetype>(1, query.value(0).toLongLong() / RowShareDivisor);
}
