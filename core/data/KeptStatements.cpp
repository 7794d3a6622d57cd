#include "core/data/KeptStatements.h"

#include "core/data/DatabaseFailure.h"
#include "core/data/SqlStatement.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlResult>
#include <QUuid>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include <sqlite3.h>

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

// A value the driver binds as NULL.
bool isNullValue(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(value.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate *>(value.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(value.constData())->isValid();
    case QMetaType::QUuid:
        return static_cast<const QUuid *>(value.constData())->isNull();
    default:
        return false;
    }
}

int bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    return sqlite3_bind_text16(statement, index, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

// Binds value at index as the driver does; a string or byte array in place, so value must
// outlive the statement's run.
int bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (isNullValue(value))
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const auto *bytes = static_cast<const QByteArray *>(value.constData());
        return sqlite3_bind_blob(statement, index, bytes->constData(), static_cast<int>(bytes->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::QDateTime:
        return bindText(statement, index, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(statement, index, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    case QMetaType::QString: {
        const auto *text = static_cast<const QString *>(value.constData());
        return sqlite3_bind_text16(statement, index, text->utf16(), static_cast<int>(text->size() * 2), SQLITE_STATIC);
    }
    default:
        return bindText(statement, index, value.toString());
    }
}

// The failure of sql, in the user's words, as the driver reports it.
QString failureText(sqlite3_stmt *statement, int code, const QString &sql)
{
    const QSqlError error(QStringLiteral("Unable to fetch row"),
                          QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement))),
                          QSqlError::StatementError, QString::number(code));
    return databaseFailureText(error, sql);
}

// A failure the driver finds before the database runs anything.
std::string driverFailure(const QString &what, const QString &sql)
{
    return databaseFailureText(QSqlError(what, {}, QSqlError::StatementError), sql).toStdString();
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
    if (m_query && (m_query->driver() != connection.driver() || statement() == nullptr))
        m_query.reset();
    if (!m_query) {
        m_query = std::make_unique<QSqlQuery>(connection);
        m_query->setForwardOnly(true);
        QString error;
        if (!prepareStatement(*m_query, sql, &error))
            throw DatabaseError(error.toStdString());
    }
    execute(values);
    // Only a statement that ran goes back; a failed one is prepared anew next time.
    m_generation = kept ? generation : 0;
}

void KeptQuery::execute(const QVariantList &values)
{
    sqlite3_stmt *handle = statement();
    if (handle == nullptr)
        throw DatabaseError(driverFailure(QStringLiteral("Unable to execute statement"), m_sql));
    if (sqlite3_bind_parameter_count(handle) != values.size())
        throw DatabaseError(driverFailure(QStringLiteral("Parameter count mismatch"), m_sql));
    m_values = values;
    for (qsizetype index = 0; index < m_values.size(); ++index) {
        const int bound = bindValue(handle, static_cast<int>(index) + 1, m_values.at(index));
        if (bound != SQLITE_OK)
            throw DatabaseError(failureText(handle, bound, m_sql).toStdString());
    }
    const int stepped = sqlite3_step(handle);
    if (stepped == SQLITE_ROW) {
        m_position = Position::FirstRowRead;
        return;
    }
    m_position = Position::AfterLastRow;
    const QString failure = stepped == SQLITE_DONE ? QString() : failureText(handle, stepped, m_sql);
    // Done, its locks and statement journal go at once.
    sqlite3_reset(handle);
    if (!failure.isEmpty())
        throw DatabaseError(failure.toStdString());
}

KeptQuery::~KeptQuery()
{
    if (!m_query)
        return;
    if (sqlite3_stmt *handle = statement()) {
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
    }
    if (m_generation != 0)
        m_query = keptSets().giveBack(m_connectionName, m_sql, m_generation, std::move(m_query));
}

KeptQuery::KeptQuery(KeptQuery &&other) noexcept
    : m_connectionName(std::move(other.m_connectionName))
    , m_sql(std::move(other.m_sql))
    , m_query(std::move(other.m_query))
    , m_generation(std::exchange(other.m_generation, 0))
    , m_values(std::move(other.m_values))
    , m_position(std::exchange(other.m_position, Position::AfterLastRow))
{
}

sqlite3_stmt *KeptQuery::statement() const
{
    // Asked of the driver each time: it finalizes its statements when the connection closes.
    const QVariant handle = m_query && m_query->result() ? m_query->result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

bool KeptQuery::next()
{
    if (m_position == Position::FirstRowRead) {
        m_position = Position::OnRow;
        return true;
    }
    sqlite3_stmt *handle = statement();
    if (m_position == Position::AfterLastRow || handle == nullptr)
        return false;
    if (sqlite3_step(handle) == SQLITE_ROW)
        return true;
    m_position = Position::AfterLastRow;
    sqlite3_reset(handle);
    return false;
}

QVariant KeptQuery::value(int column) const
{
    sqlite3_stmt *handle = m_position == Position::OnRow ? statement() : nullptr;
    if (handle == nullptr || column < 0 || column >= sqlite3_column_count(handle))
        return {};
    switch (sqlite3_column_type(handle, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qlonglong>(sqlite3_column_int64(handle, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(handle, column);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        // The pointer first, then the size of what it points to.
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(handle, column));
        return QByteArray(bytes, sqlite3_column_bytes(handle, column));
    }
    default: {
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(handle, column));
        return QString(text, sqlite3_column_bytes16(handle, column) / static_cast<int>(sizeof(QChar)));
    }
    }
}

bool KeptQuery::isNull(int column) const
{
    sqlite3_stmt *handle = m_position == Position::OnRow ? statement() : nullptr;
    return handle == nullptr || sqlite3_column_type(handle, column) == SQLITE_NULL;
}

int KeptQuery::numRowsAffected() const
{
    sqlite3_stmt *handle = statement();
    return handle == nullptr ? -1 : sqlite3_changes(sqlite3_db_handle(handle));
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
