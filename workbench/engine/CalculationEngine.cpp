/*
 * Binds values into SQL statements and runs them on the project connection for the calculation
 * steps. bind() gets each statement's rewritten text and placeholder names from a per-thread
 * cache, then fills values from the context, the sheet kind and the caller's extras in text order.
 * open() hands the bound text and values to KeptQuery, and run() drops the result. Sheet steps go
 * through runSheetStep, which checks the sheet kind before opening a transaction.
 */
#include "workbench/engine/CalculationEngine.h"

#include "core/data/SqlTransaction.h"

#include "core/data/uDM.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <unordered_map>
#include <utility>

CalculationEngine::CalculationEngine(TDM &dm, CalculationContext context)
    : m_dm(dm)
    , m_context(std::move(context))
{
}

QString CalculationEngine::sheetWord(int zlb) const
{
    // Kind 2 depends on the project type, so the same step gives 安装 or 检修 captions; any kind
    // outside 1..3 gives an empty word.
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

namespace {

// A statement's text with its placeholders turned into "?", and the names of the placeholders
// in order (empty for a "?"): parsed once per text, since the steps run the same texts on every
// leave.
struct PlaceholderText {
    QString sql;
    QStringList names;
};

const PlaceholderText &placeholderText(const QString &statement)
{
    // Texts sized to the edited rows vary; a full cache starts afresh rather than growing.
    constexpr qsizetype MostTexts = 1024;
    // A cache per thread needs no locking; the reference returned stays valid until this thread's
    // next call clears or changes the map.
    thread_local std::unordered_map<QString, PlaceholderText> texts;
    const auto found = texts.find(statement);
    if (found != texts.end())
        return found->second;
    if (texts.size() >= static_cast<std::size_t>(MostTexts))
        texts.clear();
    // Only these exact names and a bare "?" count; any other brace text stays in the SQL as
    // written.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{(g|z|A|P|K1|K2|K3|W)\}|\?)"));
    PlaceholderText text;
    qsizetype copied = 0;
    auto matches = placeholder.globalMatch(statement);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Copies the text between matches and writes "?" for each match. For example, "GCID={g}
        // and N=?" becomes "GCID=? and N=?" with names ["g", ""].
        text.sql += QStringView(statement).mid(copied, match.capturedStart() - copied);
        text.sql += QLatin1Char('?');
        copied = match.capturedEnd();
        text.names.append(match.captured(1));
    }
    text.sql += QStringView(statement).mid(copied);
    return texts.insert_or_assign(statement, std::move(text)).first->second;
}

} // namespace

BoundStatement CalculationEngine::bind(const QString &statement, int zlb, const QVariantList &extra) const
{
    const PlaceholderText &text = placeholderText(statement);
    BoundStatement bound{text.sql, {}};
    bound.values.reserve(text.names.size());
    qsizetype nextExtra = 0;
    // Values follow the names' order. {K1}, {K2} and {K3} pass their last digit to sheetWord, so
    // {K2} gives the word of kind 2 whatever zlb is.
    for (const QString &name : text.names) {
        // An empty name is a "?": it takes the next extra, or a null value once the extras run
        // out; surplus extras go unbound.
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
    // Ordered by ID, so with duplicate rows the oldest one decides.
    KeptQuery query = open(QStringLiteral("select csValue from GCCS where GCID={g} and csName=? order by ID"), 0, {name});
    return query.next() ? settingTextOn(query.value(0).toString()) : whenMissing;
}

bool CalculationEngine::settingTextOn(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    bool numeric = false;
    // " -1 " parses to -1 and counts as on, while "0", "false", an empty text and any non-number
    // count as off.
    const double value = text.toDouble(&numeric);
    return numeric && value != 0.0;
}

bool CalculationEngine::runInTransaction(const std::function<void()> &statements, QString *error) const
{
    // The callback always returns true, so the statements can only fail by throwing.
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
    // Short-circuits: an unknown kind never opens a transaction.
    return knownSheet(zlb, error) && runInTransaction(statements, error);
}
