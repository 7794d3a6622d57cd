/*
 * Moves project data between the JBXX tables of project files and glXMGL register rows.
 * copiedColumns fixes which columns travel and in what order: ItemRow holds values by index into
 * it, readItemFile selects them after XM, ID and PX, and insertProject inserts them after the five
 * key columns. readItemFile reads through SQLite's own API and maps each stored type with
 * columnValue. insertProject writes a project row under a provisional key, rekeys it from its new
 * ID, and then adds its sub-project rows.
 */
#include "core/register/RegisterRows.h"

#include "core/data/SqlStatement.h"
#include "core/data/SqliteConnection.h"
#include "core/register/ProjectRegister.h"

#include <QSqlQuery>

#include <sqlite3.h>

namespace RegisterRows {

const QStringList &copiedColumns()
{
    // ItemRow::values, the select in readItemFile and the insert in insertProject all share this
    // order, so adding or moving a name changes all three together.
    static const QStringList columns = {
        QStringLiteral("GCPC"), QStringLiteral("GCMC"),  QStringLiteral("GCBH"),  QStringLiteral("YSLX"),
        QStringLiteral("GCXZ"), QStringLiteral("GCZJ"),  QStringLiteral("GCLX"),  QStringLiteral("GCMS"),
        QStringLiteral("JSDW"), QStringLiteral("SGDW"),  QStringLiteral("BZDW"),  QStringLiteral("SJDW"),
        QStringLiteral("SJFZ"), QStringLiteral("SJZH"),  QStringLiteral("SHR"),   QStringLiteral("SHZH"),
        QStringLiteral("BZR"),  QStringLiteral("BZZH"),  QStringLiteral("BZRQ"),  QStringLiteral("SBCLK"),
        QStringLiteral("WJBB1"), QStringLiteral("WJBB2")};
    return columns;
}

QVariant ItemRow::value(const QString &column) const
{
    // An unlisted column gives index -1, for which QList::value returns a default QVariant.
    return values.value(copiedColumns().indexOf(column));
}

void ItemRow::setValue(const QString &column, const QVariant &value)
{
    const qsizetype index = copiedColumns().indexOf(column);
    // An unlisted column, or a row with too few values, is ignored.
    if (index >= 0 && index < values.size())
        values[index] = value;
}

ItemRow emptyRow(int id, const QVariant &px)
{
    ItemRow row{id, px, {}};
    // One null per copied column, so that setValue can fill any of them.
    for (qsizetype i = 0; i < copiedColumns().size(); ++i)
        row.values.append(QVariant());
    return row;
}

namespace {

// A column's value as the SQL driver gives it: a missing value as a null text.
QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        // A null column becomes a null QVariant of type QString rather than an invalid one.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    // SQLITE_TEXT lands here, and its byte count gives the length.
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    }
}

} // namespace

bool readItemFile(const QSqlDatabase &connection, const QString &prefix, ItemFile *item)
{
    sqlite3 *db = nativeHandle(connection);
    // A connection without a native handle gives false.
    return db != nullptr && readItemFile(db, prefix, item);
}

bool readItemFile(sqlite3 *db, const QString &prefix, ItemFile *item)
{
    // The prefix names the attached schema, so reload_item. gives reload_item.JBXX. Sub-project
    // rows (XM 0) are collected in PX then ID order, and of the rows with nonzero XM only the
    // first one met becomes the header.
    const QByteArray sql = QStringLiteral("select XM,ID,PX,%1 from %2JBXX order by XM desc,PX,ID")
                               .arg(copiedColumns().join(QLatin1Char(',')), prefix)
                               .toUtf8();
    sqlite3_stmt *statement = nullptr;
    // If prepare fails, the loop never runs and the function returns false; finalizing a null
    // statement does nothing.
    int code = sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr);
    bool haveHeader = false;
    while (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
        // code is reset to OK so that the loop steps again; after the loop it holds SQLITE_DONE on
        // a full read, or the error code otherwise.
        code = SQLITE_OK;
        ItemRow row{sqlite3_column_int(statement, 1), columnValue(statement, 2), {}};
        row.values.reserve(copiedColumns().size());
        for (int i = 0; i < copiedColumns().size(); ++i)
            row.values.append(columnValue(statement, 3 + i));
        if (sqlite3_column_int(statement, 0) == 0) {
            item->subProjects.append(row);
        } else if (!haveHeader) {
            item->header = row;
            haveHeader = true;
        }
    }
    sqlite3_finalize(statement);
    // False on any step error or when no header row was found; subProjects may already have been
    // filled in either case.
    return code == SQLITE_DONE && haveHeader;
}

bool insertProject(QSqlQuery &query, const ItemFile &item, int px, QString *error, int *newId)
{
    const QString insert = QStringLiteral("insert into glXMGL(ZLID,FLID,PX,FXPX,XMLJ,%1) values(%2)")
                               .arg(copiedColumns().join(QLatin1Char(',')), placeholderList(5 + copiedColumns().size()));
    const auto insertRow = [&](const QString &zlid, const QString &flid, const ItemRow &row, const QString &path) {
        return runStatement(query, insert, QVariantList{zlid, flid, px, row.px, path} + row.values, error);
    };
    const QString provisional = QString::number(px);
    // The key depends on the ID this insert assigns, so the row first goes in with ZLID and FLID
    // set to px. For example, px 3 inserted as ID 42 becomes 00042.
    if (!insertRow(provisional, provisional, item.header, item.storedPath))
        return false;
    const QVariant id = query.lastInsertId();
    const QString key = ProjectRegister::projectKey(id.toInt());
    if (!runStatement(query, QStringLiteral("update glXMGL set ZLID=?,FLID=? where ID=?"), {key, key, id}, error))
        return false;
    for (const ItemRow &row : item.subProjects) {
        // Each sub-project row gets FLID set to the project key, ZLID set to the key plus its JBXX
        // ID, the project's PX, its own PX as FXPX, and an empty XMLJ.
        if (!insertRow(ProjectRegister::subProjectKey(key, row.id), key, row, QString()))
            return false;
    }
    // newId is optional; a caller that passes null does not get the ID back.
    if (newId != nullptr)
        *newId = id.toInt();
    return true;
}

} // namespace RegisterRows
