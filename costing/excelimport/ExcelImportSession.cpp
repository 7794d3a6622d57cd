/*
 * Reads one Excel sheet into a scratch SQLite file and keeps a role title for each column of the
 * import. load makes a temporary file and runs a background job that creates the scratch table
 * (ID, the row number XH, then one text column per sheet column named by its letters) and streams
 * the sheet into it through ScratchTableWriter. It then opens the file on the session's own
 * connection and gives every column a title with no role. applyScheme, detectRoles and setRole
 * fill the titles, deleteRows and applyScheme remove rows, and saveScheme stores the titled
 * columns with the first remaining row; each of these works on the sheet that load read.
 * dropTable, also run on destruction, closes the connection and releases the temporary path.
 */
#include "costing/excelimport/ExcelImportSession.h"

#include "core/data/DatabaseFailure.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/SqliteConnection.h"
#include "core/jobs/BackgroundJob.h"
#include "costing/excelimport/ImportScheme.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Writes the rows of a sheet into the scratch table as they are read: in batches of many rows
// to one statement, prepared once for every full batch of a width, adding a text column
// whenever a row reaches past the widest so far.
class ScratchTableWriter : public ExcelRowSink
{
public:
    // The writer is built before the table is created, but no statement runs until the first row
    // arrives.
    ScratchTableWriter(const QSqlDatabase &connection, const QString &table)
        : m_query(connection), m_batchQuery(connection), m_table(table)
    {
    }

    bool addRow(const QStringList &cells, QString *error) override
    {
        // A wider row first flushes the rows batched at the old width, whose value count per row
        // would no longer match, then adds the new columns.
        if (cells.size() > m_width && !(flush(error) && widen(static_cast<int>(cells.size()), error)))
            return false;
        // XH counts the rows handed to the writer, from 1.
        m_batch << ++m_rows;
        for (int column = 0; column < m_width; ++column) {
            // Short rows are padded to the current width, and empty text is stored as NULL.
            const QString &text = column < cells.size() ? cells.at(column) : m_empty;
            m_batch << (text.isEmpty() ? QVariant() : QVariant(text));
        }
        // A batch is flushed once another row would pass 2000 values. Example: at width 9 each row
        // takes 10 values; after row 200 the batch holds 2000, and 2000 + 10 > 2000 flushes 200
        // rows, which equals fullBatchRows.
        return m_batch.size() + m_width + 1 <= maximumValues || flush(error);
    }
    // Writes the partial batch left at the end of the sheet.
    bool finish(QString *error) { return flush(error); }
    int width() const { return m_width; }

private:
    // Values a statement: many rows each, while larger statements bind more slowly than they save.
    static constexpr qsizetype maximumValues = 2000;

    bool widen(int width, QString *error)
    {
        // Column 238 is named ID and column 632 XH, the table's own fields.
        constexpr int widest = 237;
        if (width > widest) {
            *error = u"工作表宽于%1列（%2列），第%3列与暂存表的字段ID同名，无法读取。"_s.arg(widest)
                         .arg(columnLetters(widest))
                         .arg(widest + 1);
            return false;
        }
        // New columns are added one statement each, from the next letter up to the new width.
        for (int column = m_width + 1; column <= width; ++column) {
            const QString sql = u"alter table %1 add column %2 VARCHAR(255)"_s.arg(m_table, quotedIdentifier(columnLetters(column)));
            if (!runStatement(m_query, sql, {}, error))
                return false;
        }
        m_width = width;
        // The prepared full-batch statement lists the old columns and an old row count, so it is
        // dropped and prepared again at the new width.
        m_batchQuery.finish();
        m_batchSql.clear();
        return true;
    }
    QString insertStatement(qsizetype rows) const
    {
        QString fields = u"XH"_s;
        for (int column = 1; column <= m_width; ++column)
            fields += u',' + quotedIdentifier(columnLetters(column));
        // Each row is a tuple of width + 1 placeholders, XH first.
        const QStringList tuple(rows, u'(' + placeholderList(m_width + 1) + u')');
        return u"insert into %1(%2) values%3"_s.arg(m_table, fields, tuple.join(u','));
    }
    bool flush(QString *error)
    {
        if (m_batch.isEmpty())
            return true;
        // The batch holds only whole rows of width + 1 values, so this divides exactly.
        const qsizetype rows = m_batch.size() / (m_width + 1);
        // Only a batch of exactly fullBatchRows reuses the prepared statement; a shorter one, left
        // by a widen or by finish, is built and run once.
        const bool inserted = rows == fullBatchRows() ? insertFullBatch(error)
                                                      : runStatement(m_query, insertStatement(rows), m_batch, error);
        m_query.finish();
        m_batch.clear();
        return inserted;
    }
    qsizetype fullBatchRows() const { return maximumValues / (m_width + 1); }
    // Every full batch of one width has the same statement: it is prepared once.
    bool insertFullBatch(QString *error)
    {
        if (m_batchSql.isEmpty()) {
            m_batchSql = insertStatement(fullBatchRows());
            if (!m_batchQuery.prepare(m_batchSql))
                return failed(error);
        }
        // Values are bound by position, in the same row-major order the batch was filled.
        for (qsizetype value = 0; value < m_batch.size(); ++value)
            m_batchQuery.bindValue(static_cast<int>(value), m_batch.at(value));
        return m_batchQuery.exec() || failed(error);
    }
    // Reports the prepared batch query's last error together with its statement text; only
    // insertFullBatch uses it.
    bool failed(QString *error)
    {
        if (error)
            *error = databaseFailureText(m_batchQuery.lastError(), m_batchSql);
        return false;
    }

    QSqlQuery m_query;
    QSqlQuery m_batchQuery;
    QString m_batchSql; // what m_batchQuery is prepared with; empty when it is not
    QString m_table;
    QVariantList m_batch;
    // A shared empty string that short rows point to for their missing cells.
    const QString m_empty;
    int m_width = 0;
    qint64 m_rows = 0;
};

// Fills the scratch database at path on the job's own connection: a scratch file needs no
// journal on disk nor a wait for the disk, and a failed read removes the whole file.
bool fillScratch(JobContext &job, const QString &scratchPath, const QString &path, int index, ExcelSheetRead &read,
                 int &width, QString *error)
{
    // The job opens its own connection to the scratch file; the session opens its connection only
    // after the job ends.
    const QSqlDatabase scratch = job.openDatabase(scratchPath, error);
    if (!scratch.isOpen())
        return false;
    QSqlQuery query(scratch);
    if (!runStatement(query, u"pragma journal_mode=memory"_s, {}, error)
        || !runStatement(query, u"pragma synchronous=off"_s, {}, error))
        return false;
    query.finish();
    const ExcelProgress callerProgress = read.progress;
    // Sheet progress goes to the job first, and a false return from either callback ends the read.
    // The lambda captures locals by reference, so the caller's callback is put back before
    // returning.
    read.progress = [&job, &callerProgress](qint64 done, qint64 total) {
        return job.reportProgress(done, total) && (!callerProgress || callerProgress(done, total));
    };
    // Creating the table and every insert run inside one transaction.
    const bool filled = runInTransaction(
        scratch,
        [&] {
            ScratchTableWriter writer(scratch, ExcelImportSession::tableName);
            // The sheet columns are added as the rows reach them.
            const bool written =
                runStatement(query, u"create table %1(ID INTEGER PRIMARY KEY,XH INTEGER)"_s.arg(ExcelImportSession::tableName), {}, error)
                && readExcelSheet(path, index, writer, read, error) && writer.finish(error);
            // Width is set even when the read fails, but load uses it only on success.
            width = writer.width();
            return written;
        },
        error);
    read.progress = callerProgress;
    return filled;
}

} // namespace

ExcelImportSession::ExcelImportSession(QSqlDatabase target, ImportKind kind, QString schemeFolder, QString scratchFolder)
    : m_target(std::move(target)),
      m_kind(kind),
      m_schemeFolder(std::move(schemeFolder)),
      m_scratchFolder(std::move(scratchFolder)),
      m_scratchConnection(u"temReadXLS-%1"_s.arg(quintptr(this), 0, 16))
{
}

ExcelImportSession::~ExcelImportSession()
{
    dropTable();
}

QString ExcelImportSession::schemePath() const
{
    return QDir(m_schemeFolder).filePath(schemeFileName(m_kind));
}

bool ExcelImportSession::hasScheme() const
{
    return QFileInfo(schemePath()).isFile();
}

QSqlDatabase ExcelImportSession::scratch() const
{
    return QSqlDatabase::database(m_scratchConnection, false);
}

QString ExcelImportSession::scratchPath() const
{
    return m_scratchFile ? m_scratchFile->path() : QString();
}

void ExcelImportSession::dropTable()
{
    m_letters.clear();
    m_titles.clear();
    closeSqliteConnection(m_scratchConnection);
    m_scratchFile.reset();
}

bool ExcelImportSession::load(const QString &path, int index, ExcelSheetRead &read, QString *error)
{
    // Any previous sheet is dropped first, so a session holds one sheet at a time.
    dropTable();
    QDir().mkpath(m_scratchFolder);
    m_scratchFile = std::make_unique<ScopedTemporaryPath>(m_scratchFolder, tableName);
    if (!m_scratchFile->isValid()) {
        m_scratchFile.reset();
        *error = u"无法在［%1］中建立临时文件。"_s.arg(QDir::toNativeSeparators(m_scratchFolder));
        return false;
    }
    int width = 0;
    const QString scratchFile = m_scratchFile->path();
    const JobStatus status = runJob(
        u"正在读取Excel工作表，请稍等..."_s,
        [&](JobContext &job, QString *jobError) { return fillScratch(job, scratchFile, path, index, read, width, jobError); },
        error);
    // A cancelled job marks the read cancelled without clearing a cancellation the read itself
    // set.
    read.cancelled = read.cancelled || status == JobStatus::Cancelled;
    // Any failure, including opening the session's connection, drops the file and the titles.
    if (status != JobStatus::Succeeded || !openScratch(error)) {
        dropTable();
        return false;
    }
    // Each column up to the widest row gets its letters and a title with no role.
    for (int column = 1; column <= width; ++column) {
        m_letters << columnLetters(column);
        m_titles << columnTitle(m_letters.last(), {});
    }
    return true;
}

bool ExcelImportSession::openScratch(QString *error)
{
    return openSqliteConnection(m_scratchConnection, m_scratchFile->path(), error).isOpen();
}

bool ExcelImportSession::applyScheme(QString *message)
{
    ImportScheme scheme;
    if (!loadImportScheme(schemePath(), scheme, message))
        return false;
    // Scheme titles are placed by their column letters; a title whose letters this sheet lacks is
    // ignored.
    for (const QString &line : std::as_const(scheme.titles)) {
        const qsizetype column = m_letters.indexOf(line.section(QLatin1Char('|'), 0, 0));
        if (column >= 0)
            m_titles[column] = line;
    }
    const std::optional<int> firstRow = scheme.firstDataRow();
    if (!firstRow) {
        if (message)
            *message = QStringLiteral("方案文件的最后一行不是行号：") + scheme.firstRowLine;
        return false;
    }
    QSqlQuery query(scratch());
    // Rows numbered before the scheme's first data row are deleted from the scratch table.
    return runStatement(query, QStringLiteral("delete from %1 where XH<?").arg(tableName), {*firstRow}, message);
}

void ExcelImportSession::detectRoles()
{
    // Only the cells that equal a keyword decide a role, so each column hands over just those.
    const QStringList keywords = detectionKeywords(m_kind);
    QVariantList values;
    for (const QString &keyword : keywords)
        values << keyword;
    QSqlQuery query(scratch());
    for (qsizetype column = 0; column < m_letters.size(); ++column) {
        const QString field = quotedIdentifier(m_letters.at(column));
        // Example: for column B with keywords 单位 and 数量, fetches B and XH of the rows whose B cell
        // equals either, in the order they were read.
        const QString sql = u"select %1,XH from %2 where %1 in (%3) order by ID"_s.arg(field, tableName,
                                                                                    placeholderList(values.size()));
        QStringList cells;
        QVariant titleRow;
        QString error;
        // A failed query leaves the cells empty, so the column gets no role.
        if (!values.isEmpty() && runStatement(query, sql, values, &error))
            while (query.next()) {
                cells << query.value(0).toString();
                // The first matching row is taken as the title row; the row above it supplies
                // titleAbove.
                if (titleRow.isNull())
                    titleRow = query.value(1);
            }
        // rowCells takes a row number and returns cells by column index, which titleAbove scans
        // leftward; a title on row 1 asks for row 0, which no row has, so the list is empty.
        const QString above = titleRow.isNull() ? QString() : titleAbove(rowCells(titleRow.toInt() - 1), int(column));
        m_titles[column] = columnTitle(m_letters.at(column), detectRole(m_kind, cells, above));
    }
    keepEachRoleOnce(m_titles);
}

QStringList ExcelImportSession::rowCells(int sheetRow) const
{
    QSqlQuery query(scratch());
    QStringList cells;
    QString error;
    // Empty when the query fails or no row has that number, for example after deleteRows removed
    // it.
    if (!runStatement(query, u"select * from %1 where XH=?"_s.arg(tableName), {sheetRow}, &error) || !query.next())
        return cells;
    for (const QString &letters : m_letters)
        cells << query.value(letters).toString();
    return cells;
}

void ExcelImportSession::setRole(int column, const QString &role)
{
    // Columns outside the loaded sheet are ignored.
    if (column < 0 || column >= m_letters.size())
        return;
    // The column chosen takes the role from any other that had it.
    for (qsizetype other = 0; other < m_titles.size(); ++other)
        if (other != column && !role.isEmpty() && roleOfTitle(m_titles.at(other)) == role)
            m_titles[other] = columnTitle(m_letters.at(other), QString());
    m_titles[column] = columnTitle(m_letters.at(column), role);
}

bool ExcelImportSession::saveScheme(QString *error) const
{
    QSqlQuery query(scratch());
    // The first remaining row by ID becomes the scheme's first data row, so rows deleted above it
    // are dropped again when the scheme is applied.
    if (!runStatement(query, QStringLiteral("select XH from %1 order by ID limit 1").arg(tableName), {}, error))
        return false;
    if (!query.next()) {
        if (error)
            *error = QStringLiteral("没有数据行，无法保存方案。");
        return false;
    }
    // Only titles with a role are saved; applyScheme leaves other columns as they are.
    QStringList withRole;
    for (const QString &title : m_titles)
        if (!roleOfTitle(title).isEmpty())
            withRole << title;
    return saveImportScheme(schemePath(), withRole, query.value(0).toInt(), error);
}

bool ExcelImportSession::deleteRows(const QList<qint64> &ids, QString *error)
{
    // In slices, so that a selection of a whole large sheet stays within the placeholder limit.
    constexpr qsizetype slice = 500;
    return runInTransaction(
        scratch(),
        [&] {
            QSqlQuery query(scratch());
            // Example: 1200 ids run as three statements of 500, 500 and 200 placeholders, all in
            // one transaction.
            for (qsizetype start = 0; start < ids.size(); start += slice) {
                QVariantList values;
                for (qint64 id : ids.mid(start, slice))
                    values << id;
                const QString sql = QStringLiteral("delete from %1 where ID in (%2)")
                                        .arg(tableName, placeholderList(values.size()));
                if (!runStatement(query, sql, values, error))
                    return false;
            }
            return true;
        },
        error);
}
