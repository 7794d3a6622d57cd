#include "core/data/KeptStatements.h"

#include "core/data/SqlStatement.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

// The texts a connection keeps at most; beyond, the one used longest ago goes. Statements whose
// text carries a list of placeholders sized to the edited rows would otherwise pile up.
constexpr qsizetype MaxTexts = 256;

// One prepared query per text: a second, lent while the first was, is not kept.
struct KeptText {
    std::unique_ptr<QSqlQuery> idle;
    quint64 lastUse = 0;
};

struct KeptSet {
    quint64 generation = 0;
    quint64 uses = 0;
    std::unordered_map<QString, KeptText> texts;
};

class KeptSets
{
public:
    // An idle query prepared for sql, or null; the generation of the connection's set.
    std::unique_ptr<QSqlQuery> take(const QString &connectionName, const QString &sql, quint64 *generation)
    {
        const QMutexLocker lock(&m_mutex);
        KeptSet &set = m_sets[connectionName];
        if (set.generation == 0)
            set.generation = ++m_generations;
        *generation = set.generation;
        KeptText &text = set.texts[sql];
        text.lastUse = ++set.uses;
        return std::move(text.idle);
    }

    // Takes query back into the set it was lent from; a query of a set forgotten since, or of
    // a text that has one already, is returned to be deleted, as is the one used longest ago
    // when the set is full.
    std::unique_ptr<QSqlQuery> giveBack(const QString &connectionName, const QString &sql, quint64 generation,
                                        std::unique_ptr<QSqlQuery> query)
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_sets.find(connectionName);
        if (found == m_sets.end() || found->second.generation != generation)
            return query;
        KeptSet &set = found->second;
        KeptText &text = set.texts[sql];
        if (text.idle)
            return query;
        text.idle = std::move(query);
        if (set.texts.size() <= static_cast<std::size_t>(MaxTexts))
            return nullptr;
        const auto oldest = std::min_element(set.texts.begin(), set.texts.end(), [](const auto &a, const auto &b) {
            return a.second.lastUse < b.second.lastUse;
        });
        std::unique_ptr<QSqlQuery> dropped;
        if (oldest != set.texts.end()) {
            dropped = std::move(oldest->second.idle);
            set.texts.erase(oldest);
        }
        return dropped;
    }

    // The set of the connection, taken out to be deleted outside the lock.
    KeptSet forget(const QString &connectionName)
    {
        const QMutexLocker lock(&m_mutex);
        KeptSet set;
        const auto found = m_sets.find(connectionName);
        if (found != m_sets.end()) {
            set = std::move(found->second);
            m_sets.erase(found);
        }
        return set;
    }

private:
    QMutex m_mutex;
    quint64 m_generations = 0;
    std::map<QString, KeptSet> m_sets;
};

KeptSets &keptSets()
{
    static KeptSets sets;
    return sets;
}

// Statements that only read or write rows can run again as they are; a statement that changes
// the schema or a setting runs once.
bool keepable(const QString &sql)
{
    static const QStringList words = {QStringLiteral("select"), QStringLiteral("with"), QStringLiteral("insert"),
                                      QStringLiteral("update"), QStringLiteral("delete")};
    return words.contains(statementVerb(sql));
}

} // namespace

KeptQuery::KeptQuery(const QSqlDatabase &connection, const QString &sql, const QVariantList &values)
    : m_connectionName(connection.connectionName())
    , m_sql(sql)
{
    const bool kept = keepable(sql);
    quint64 generation = 0;
    if (kept)
        m_query = keptSets().take(m_connectionName, sql, &generation);
    // One kept for a connection of the same name that was closed some other way is of no use.
    if (m_query && m_query->driver() != connection.driver())
        m_query.reset();
    QString error;
    bool done = true;
    if (!m_query) {
        m_query = std::make_unique<QSqlQuery>(connection);
        m_query->setForwardOnly(true);
        done = prepareStatement(*m_query, sql, &error);
    }
    if (done)
        done = runPreparedStatement(*m_query, sql, values, &error);
    if (!done)
        throw DatabaseError(error.toStdString());
    // Only a statement that ran goes back; a failed one is prepared anew next time.
    m_generation = kept ? generation : 0;
}

KeptQuery::~KeptQuery()
{
    if (!m_query)
        return;
    m_query->finish();
    if (m_generation != 0)
        m_query = keptSets().giveBack(m_connectionName, m_sql, m_generation, std::move(m_query));
}

KeptQuery::KeptQuery(KeptQuery &&other) noexcept
    : m_connectionName(std::move(other.m_connectionName))
    , m_sql(std::move(other.m_sql))
    , m_query(std::move(other.m_query))
    , m_generation(std::exchange(other.m_generation, 0))
{
}

std::optional<KeptQuery> KeptQuery::tryRun(const QSqlDatabase &connection, const QString &sql,
                                           const QVariantList &values, QString *error)
{
    try {
        return KeptQuery(connection, sql, values);
    } catch (const DatabaseError &failure) {
        if (error)
            *error = failure.text();
        return std::nullopt;
    }
}

void KeptQuery::forget(const QString &connectionName)
{
    // The statements go with the returned set, outside the lock.
    keptSets().forget(connectionName);
}
