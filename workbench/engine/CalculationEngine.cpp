#include "workbench/engine/CalculationEngine.h"

#include "core/data/SqlTransaction.h"

#include "core/data/uDM.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <utility>

CalculationEngine::CalculationEngine(TDM &dm, CalculationContext context)
    : m_dm(dm)
    , m_context(std::move(context))
{
}

QString CalculationEngine::sheetWord(int zlb) const
{
    switch (zlb) {
    case 1:
        return QStringLiteral("建筑");
    case 2:
        return m_context.maintenanceProject ? QStringLiteral("检修") : QStringLiteral("安装");
    case 3:
        return QStringLiteral("拆除");
    default:
        return {};
    }
}

QString CalculationEngine::equipmentWord() const
{
    return m_context.maintenanceProject ? QStringLiteral("配件") : QStringLiteral("设备");
}

BoundStatement CalculationEngine::bind(const QString &statement, int zlb, const QVariantList &extra) const
{
    static const QRegularExpression placeholder(QStringLiteral(R"(\{(g|z|A|P|K1|K2|K3|W)\}|\?)"));
    BoundStatement bound;
    qsizetype nextExtra = 0;
    qsizetype copied = 0;
    auto matches = placeholder.globalMatch(statement);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        bound.sql += QStringView(statement).mid(copied, match.capturedStart() - copied);
        bound.sql += QLatin1Char('?');
        copied = match.capturedEnd();
        const QString name = match.captured(1);
        if (name.isEmpty())
            bound.values.append(nextExtra < extra.size() ? extra.at(nextExtra++) : QVariant());
        else if (name == u"g")
            bound.values.append(m_context.gcid);
        else if (name == u"z")
            bound.values.append(zlb);
        else if (name == u"A")
            bound.values.append(m_context.amountDecimals);
        else if (name == u"P")
            bound.values.append(m_context.priceDecimals);
        else if (name == u"W")
            bound.values.append(equipmentWord());
        else
            bound.values.append(sheetWord(name.back().digitValue()));
    }
    bound.sql += QStringView(statement).mid(copied);
    return bound;
}

KeptQuery CalculationEngine::open(const QString &statement, int zlb, const QVariantList &extra) const
{
    const BoundStatement bound = bind(statement, zlb, extra);
    return KeptQuery(m_context.connection, bound.sql, bound.values);
}

void CalculationEngine::run(const QString &statement, int zlb, const QVariantList &extra) const
{
    open(statement, zlb, extra);
}

bool CalculationEngine::settingOn(const QString &name, bool whenMissing) const
{
    KeptQuery query = open(QStringLiteral("select csValue from GCCS where GCID={g} and csName=? order by ID"), 0, {name});
    return query.next() ? settingTextOn(query.value(0).toString()) : whenMissing;
}

bool CalculationEngine::settingTextOn(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    bool numeric = false;
    const double value = text.toDouble(&numeric);
    return numeric && value != 0.0;
}

bool CalculationEngine::runInTransaction(const std::function<void()> &statements, QString *error) const
{
    return ::runInTransaction(m_context.connection, [&] { statements(); return true; }, error);
}

bool CalculationEngine::knownSheet(int zlb, QString *error)
{
    if (zlb >= 1 && zlb <= 3)
        return true;
    *error = QStringLiteral("未知的工程量表：%1").arg(zlb);
    return false;
}

bool CalculationEngine::runSheetStep(int zlb, const std::function<void()> &statements, QString *error) const
{
    return knownSheet(zlb, error) && runInTransaction(statements, error);
}
