/*
 * Reads one committed state of an SQLite file through a connection that keeps a read transaction
 * from open() until close(), and checks outside files before anything reads them. open() records
 * page count, page size, free pages and the header's format bytes under that lock; read() fetches
 * raw bytes under the same lock, and compactInto() writes a vacuumed copy and then closes.
 * DatabaseFileCheck matches a header against a file size and walks the schema.
 */
#include "core/data/DatabaseSnapshot.h"

#include "core/data/ChangeRecord.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <cstring>

namespace {

// How long a writer that is committing may keep the snapshot waiting.
constexpr int BusyWaitMs = 1000;
// Virtual-machine steps between two questions whether compacting is to go on.
constexpr int ProgressInstructions = 10000;

// Progress handler: goOn points at the function held by compactInto(), and a nonzero return makes
// SQLite interrupt the running statement, so VACUUM fails.
int stopUnlessGoingOn(void *goOn)
{
    return (*static_cast<std::function<bool()> *>(goOn))() ? 0 : 1;
}

// The first column of the first row of sql, or -1; the outcome goes to code.
qint64 firstValue(sqlite3 *db, const char *sql, int *code)
{
    sqlite3_stmt *statement = nullptr;
    qint64 value = -1;
    *code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (*code == SQLITE_OK) {
        *code = sqlite3_step(statement);
        if (*code == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
            *code = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return value;
}

// Most significant byte first, as the database header stores numbers; the bytes 0x10 0x00 give
// 4096.
std::uint32_t bigEndian(const unsigned char *bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

DatabaseSnapshot::~DatabaseSnapshot()
{
    close();
}

bool DatabaseSnapshot::open(const QString &database, QString *error)
{
    close();
    m_path = database;
    int code = sqlite3_open_v2(QFile::encodeName(database).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_busy_timeout(m_db, BusyWaitMs);
        // The first read takes the shared lock that the transaction keeps until close().
        code = sqlite3_exec(m_db, "begin; select count(*) from sqlite_schema", nullptr, nullptr, nullptr);
    }
    if (code == SQLITE_OK)
        m_pages = firstValue(m_db, "pragma page_count", &code);
    if (code == SQLITE_OK)
        m_pageSize = firstValue(m_db, "pragma page_size", &code);
    if (code == SQLITE_OK)
        m_freePages = firstValue(m_db, "pragma freelist_count", &code);
    unsigned char versions[2] = {};
    if (code == SQLITE_OK && !read(18, versions, sizeof versions))
        code = SQLITE_IOERR;
    if (code != SQLITE_OK) {
        *error = failure(code);
        close();
        return false;
    }
    // Header bytes 18 and 19 are the write and read format versions; 1 means a rollback journal,
    // so the file alone holds the committed state, while 2 means write-ahead logging.
    m_fileHoldsState = versions[0] == 1 && versions[1] == 1;
    return true;
}

void DatabaseSnapshot::close()
{
    sqlite3_close(m_db);
    m_db = nullptr;
    m_fileHoldsState = false;
    m_pages = m_pageSize = m_freePages = 0;
}

bool DatabaseSnapshot::read(qint64 offset, void *buffer, int length) const
{
    sqlite3_file *file = nullptr;
    // This is the handle the connection itself reads through, so the bytes come under the shared
    // lock taken in open(); a read past the end does not return SQLITE_OK and gives false.
    if (m_db == nullptr || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || file == nullptr || file->pMethods == nullptr)
        return false;
    return file->pMethods->xRead(file, buffer, length, offset) == SQLITE_OK;
}

bool DatabaseSnapshot::compactInto(const QString &copy, QString *error, const std::function<bool()> &goOn)
{
    // VACUUM reads one state of its own and does not run inside a transaction.
    int code = sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr);
    // The handler keeps a pointer to this local copy, which holds only because close() below drops
    // the connection before the copy goes out of scope.
    std::function<bool()> ask = goOn;
    if (ask)
        sqlite3_progress_handler(m_db, ProgressInstructions, stopUnlessGoingOn, &ask);
    sqlite3_stmt *statement = nullptr;
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v2(m_db, "VACUUM INTO ?1", -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        const QByteArray target = QFile::encodeName(copy);
        // SQLITE_TRANSIENT makes SQLite copy the path, since target ends with this block while the
        // statement lives until finalize.
        sqlite3_bind_text(statement, 1, target.constData(), static_cast<int>(target.size()), SQLITE_TRANSIENT);
        code = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_db);
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_OK)
        *error = failure(code);
    close();
    return code == SQLITE_OK;
}

QString DatabaseSnapshot::failure(int code) const
{
    // The low byte of an extended result code is its primary code, so SQLITE_BUSY_SNAPSHOT is
    // reported as busy; the default text still uses the full code.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件［%1］正在被修改，未能读到一致的内容，请稍后再试").arg(m_path);
    case SQLITE_NOTADB:
        return QStringLiteral("文件［%1］不是数据库").arg(m_path);
    default:
        return QStringLiteral("无法读取文件［%1］：%2").arg(m_path, QString::fromUtf8(sqlite3_errstr(code)));
    }
}

namespace {

QString columnText(sqlite3_stmt *statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
}

// The columns of a table of the file, in their order; none when it cannot be read.
QStringList columnsOf(sqlite3 *db, const QString &table)
{
    QStringList columns;
    sqlite3_stmt *statement = nullptr;
    const QByteArray name = table.toUtf8();
    // SQLITE_STATIC suffices because name outlives the statement, which is finalized before
    // return; an unknown table yields no rows.
    if (sqlite3_prepare_v2(db, "select name from pragma_table_info(?)", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_bind_text(statement, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            columns.append(columnText(statement, 0));
    }
    sqlite3_finalize(statement);
    return columns;
}

} // namespace

namespace DatabaseFileCheck {

bool headerFits(const unsigned char *header, std::uint64_t size)
{
    // sizeof counts the terminating zero, so sixteen bytes are compared, as the header holds the
    // text followed by a zero byte.
    static const char magic[] = "SQLite format 3";
    if (std::memcmp(header, magic, sizeof magic) != 0)
        return false;
    const std::uint32_t storedPageSize = bigEndian(header + 16, 2);
    const std::uint64_t pageSize = storedPageSize == 1 ? 65536 : storedPageSize;
    const bool validPageSize = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    // A stored 1 stands for 65536; sizes must be powers of two from 512 to 65536, and the file a
    // whole number of pages: 4096 with 8192 bytes passes, with 6000 it fails.
    if (!validPageSize || header[18] != 1 || header[19] != 1 || size < pageSize || size % pageSize != 0)
        return false;
    // The page count in the header holds only when it was written with the current change counter.
    const std::uint64_t pages = bigEndian(header + 28, 4);
    // Byte 24 is the change counter and byte 92 the counter the page count at byte 28 was written
    // with; when they differ only size and page size are checked. Three pages of 4096 need 12288
    // bytes.
    const bool countHolds = pages != 0 && bigEndian(header + 92, 4) == bigEndian(header + 24, 4);
    return !countHolds || pages * pageSize == size;
}

bool holdsPlainTables(sqlite3 *db, QString *refusal)
{
    refusal->clear();
    sqlite3_stmt *statement = nullptr;
    int code = sqlite3_prepare_v2(db, "select type, name, sql like 'create virtual table%', sql from sqlite_schema", -1,
                                  &statement, nullptr);
    // The loop stops at the first refusal with code still SQLITE_OK, so the check after it keeps
    // that reason.
    while (code == SQLITE_OK && refusal->isEmpty()) {
        code = sqlite3_step(statement);
        if (code != SQLITE_ROW)
            break;
        code = SQLITE_OK;
        const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
        // Tables and indexes match no branch and pass; LIKE ignores ASCII case, so CREATE VIRTUAL
        // TABLE in capitals is caught too.
        if (type == u"view")
            *refusal = QStringLiteral("其中含有视图［%1］，不是本程序的数据文件。").arg(name);
        else if (type == u"trigger" && !ChangeRecord::isOwnTrigger(name, columnText(statement, 3), [db](const QString &table) {
                     return columnsOf(db, table);
                 }))
            *refusal = QStringLiteral("其中含有触发器［%1］，不是本程序的数据文件。").arg(name);
        else if (sqlite3_column_int(statement, 2) != 0)
            *refusal = QStringLiteral("其中含有虚拟表［%1］，不是本程序的数据文件。").arg(name);
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE && refusal->isEmpty())
        *refusal = QStringLiteral("它不是数据库或已损坏。");
    return refusal->isEmpty();
}

bool holdsPlainTables(const QString &path, QString *refusal)
{
    sqlite3 *db = nullptr;
    const bool opened =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    const bool plain = opened ? holdsPlainTables(db, refusal) : false;
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed either way;
    // closing null does nothing.
    sqlite3_close(db);
    if (!opened)
        *refusal = QStringLiteral("它不是数据库或已损坏。");
    return plain;
}

} // namespace DatabaseFileCheck
