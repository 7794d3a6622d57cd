/*
 * Builds the SQL the project manager uses to read, filter and sort the register in glXMGL, and
 * changes register rows (marks, order, batch). Every statement built here starts with
 * SelectRegister and ends with RegisterOrder, with an optional where clause from onProjectRow or
 * onSubProjectRows between them; sortedStatement later finds that suffix and replaces it. Changes
 * made of several statements go through runTogether, which runs them in one transaction on
 * dm.acSys() and saves the system database only when that succeeded. The key helpers build and
 * split the project and sub-project keys the header describes.
 */
#include "core/register/ProjectRegister.h"

#include "core/data/SqlTransaction.h"
#include "core/data/SqliteConnection.h"
#include "core/data/WorkingCopySession.h"
#include "core/data/uDM.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

namespace {

// Project rows name themselves as parent; the tree reads its parent from TreeParent, which is
// null on them, so that every project row is a root without a walk up its own chain.
const QString SelectRegister = QStringLiteral("select a.*,nullif(a.FLID,a.ZLID) as TreeParent from glXMGL a ");
// sortedStatement recognises an unsorted statement by this exact suffix, so every statement meant
// to be sortable must end with it.
const QString RegisterOrder = QStringLiteral(" order by PX,FXPX");

// Conditions on the project row keep whole projects; those on sub-project rows keep each
// matching sub-project row with its project row. Both are written as IN over a subquery, which
// SQLite evaluates once, so that a large register filters in one pass.
QString onProjectRow(const QString &condition)
{
    // b.ZLID=b.FLID picks project rows; every row of a project has the project key in FLID, so one
    // matching project row keeps the project row and all its sub-project rows.
    return QStringLiteral("where a.FLID in (select b.FLID from glXMGL b where b.ZLID=b.FLID and %1)")
        .arg(condition);
}

QString onSubProjectRows(const QString &condition)
{
    // Selecting FLID of the matching sub-project rows keeps their project rows, and selecting ZLID
    // keeps the rows themselves. For example, if only 00012003 matches, the first list holds 00012
    // and the second 00012003, so sibling sub-project rows of 00012 are dropped.
    const QString matching = QStringLiteral("select b.%1 from glXMGL b where b.ZLID<>b.FLID and %2");
    return QStringLiteral("where a.ZLID in (%1) or a.ZLID in (%2)")
        .arg(matching.arg(QStringLiteral("FLID"), condition), matching.arg(QStringLiteral("ZLID"), condition));
}

// The column each kind filters on.
QString columnOf(RegisterFilterKind kind)
{
    switch (kind) {
    case RegisterFilterKind::Batch: return QStringLiteral("GCPC");
    case RegisterFilterKind::Number: return QStringLiteral("GCBH");
    case RegisterFilterKind::Name: return QStringLiteral("GCMC");
    case RegisterFilterKind::EngineeringKind: return QStringLiteral("GCLX");
    case RegisterFilterKind::BudgetKind: return QStringLiteral("YSLX");
    case RegisterFilterKind::CompilingUnit: return QStringLiteral("BZDW");
    case RegisterFilterKind::Compiler: return QStringLiteral("BZR");
    case RegisterFilterKind::CompilingDate: return QStringLiteral("BZRQ");
    }
    // Any value outside the enumerators gives an empty column name.
    return {};
}

// Kinds whose columns are read from sub-project rows (ZLID<>FLID) both when filtering and when
// offering choices.
bool isOnSubProjects(RegisterFilterKind kind)
{
    return kind == RegisterFilterKind::EngineeringKind || kind == RegisterFilterKind::CompilingUnit
           || kind == RegisterFilterKind::Compiler || kind == RegisterFilterKind::CompilingDate;
}

// Typed kinds match any value that contains the text; the other kinds are chosen from a value box
// and match exactly, with AllValues meaning no condition.
bool isTyped(RegisterFilterKind kind)
{
    return kind == RegisterFilterKind::Number || kind == RegisterFilterKind::Name
           || kind == RegisterFilterKind::CompilingUnit || kind == RegisterFilterKind::Compiler;
}

// Runs statements that belong together in one transaction and saves the system database.
bool runTogether(TDM &dm, const QList<BoundStatement> &statements, QString *error)
{
    // One query object serves every statement; the first statement that fails stops the rest and
    // leaves its text in error.
    const bool done = runInTransaction(dm.acSys(), [&] {
        QSqlQuery query(dm.acSys());
        for (const BoundStatement &statement : statements) {
            if (!runStatement(query, statement, error))
                return false;
        }
        return true;
    }, error);
    // The save happens only after the transaction has reported success.
    if (done)
        dm.SaveSystemDatabaseIfChanged();
    return done;
}

// Sets the batch of the project row (jbxxId 0) or of one sub-project row.
bool writeBatch(const QSqlDatabase &project, int jbxxId, const QVariant &batch, QString *error)
{
    QSqlQuery query(project);
    // jbxxId 0 updates every header row (XM nonzero). Any other id updates only the row with that
    // ID, and only if it is a sub-project row (XM=0).
    return jbxxId == 0 ? runStatement(query, QStringLiteral("update JBXX set GCPC=? where XM<>0"), {batch}, error)
                       : runStatement(query, QStringLiteral("update JBXX set GCPC=? where ID=? and XM=0"),
                                      {batch, jbxxId}, error);
}

// The same in a database file of its own.
bool writeBatchInto(const QString &database, int jbxxId, const QVariant &batch, QString *error)
{
    static int counter = 0;
    // Each call opens the connection under a new name, so it never reuses a name from an earlier
    // call.
    const QString name = QStringLiteral("register_batch_%1").arg(++counter);
    bool done = false;
    {
        const QSqlDatabase connection = openSqliteConnection(name, database, error);
        // isOpen is checked first, so a failed open skips the update.
        done = connection.isOpen() && writeBatch(connection, jbxxId, batch, error);
    }
    closeSqliteConnection(name);
    return done;
}

} // namespace

namespace ProjectRegister {

QString registerSql()
{
    return SelectRegister + RegisterOrder;
}

BoundStatement sortedStatement(const BoundStatement &statement, const QString &field, bool descending)
{
    // Only these columns can lead the order; any other field leaves the statement untouched.
    static const QStringList sortable = {QStringLiteral("GCBH"), QStringLiteral("GCMC"), QStringLiteral("GCLX"),
                                         QStringLiteral("YSLX"), QStringLiteral("GCZJ"), QStringLiteral("BZDW"),
                                         QStringLiteral("BZR"),  QStringLiteral("BZRQ"), QStringLiteral("GCPC")};
    // A statement that does not end with RegisterOrder, such as one already sorted, is returned as
    // it is, so a second sort keeps the first one.
    if (!sortable.contains(field) || !statement.sql.endsWith(RegisterOrder))
        return statement;
    const QString order = QStringLiteral(" order by a.%1%2,PX,FXPX").arg(field, descending ? QStringLiteral(" desc") : QString());
    // For example, sorting by GCMC descending cuts " order by PX,FXPX" off and appends " order by
    // a.GCMC desc,PX,FXPX". The bound values stay the same because the order clause has no
    // placeholders.
    return {statement.sql.left(statement.sql.size() - RegisterOrder.size()) + order, statement.values};
}

QStringList filterKindTitles()
{
    // Index i names the kind whose underlying value is i, so this list must stay in step with
    // RegisterFilterKind.
    return {QStringLiteral("工程批次"), QStringLiteral("工程编号"), QStringLiteral("工程名称"),
            QStringLiteral("工程类型"), QStringLiteral("预算类型"), QStringLiteral("编制单位"),
            QStringLiteral("编制人员"), QStringLiteral("编制日期")};
}

BoundStatement filterStatement(const RegisterFilter &filter)
{
    // The b. prefix is needed because every condition runs inside a subquery over glXMGL aliased
    // b.
    const QString column = QStringLiteral("b.") + columnOf(filter.kind);
    const QString text = filter.text.trimmed();
    QString condition;
    QVariantList values;
    if (filter.kind == RegisterFilterKind::CompilingDate) {
        // Whole days: a date stored with a time of day on the last day is inside the range.
        condition = QStringLiteral("date(%1) between ? and ?").arg(column);
        // ISO text in year-month-day form sorts as the dates do, and it is also the form SQLite's
        // date() returns.
        values = {filter.from.toString(Qt::ISODate), filter.to.toString(Qt::ISODate)};
    } else if (isTyped(filter.kind) && !text.isEmpty()) {
        condition = column + QStringLiteral(" like ?");
        // For example, the text 12 binds %12%, which matches any value containing 12.
        values = {QVariant(QStringLiteral("%") + text + QStringLiteral("%"))};
    } else if (!isTyped(filter.kind) && !text.isEmpty() && text != AllValues) {
        condition = column + QStringLiteral("=?");
        values = {text};
    }
    // Empty text, AllValues on a chosen kind, or nothing typed sets no condition, which gives the
    // whole register with no values.
    if (condition.isEmpty())
        return {registerSql(), {}};
    // A project-row kind uses its condition once, so the values are bound once.
    if (!isOnSubProjects(filter.kind))
        return {SelectRegister + onProjectRow(condition) + RegisterOrder, values};
    // The condition stands twice, once for the project rows and once for the sub-project rows.
    return {SelectRegister + onSubProjectRows(condition) + RegisterOrder, values + values};
}

QStringList filterChoices(const QSqlDatabase &database, RegisterFilterKind kind)
{
    const QString column = columnOf(kind);
    // coalesce treats null and empty alike, so neither is offered as a choice.
    QString where = QStringLiteral("coalesce(%1,'')<>''").arg(column);
    if (isOnSubProjects(kind))
        where += QStringLiteral(" and ZLID<>FLID");
    QSqlQuery query(database);
    QStringList values;
    QString error;
    // A failed query returns an empty list; its error text is dropped.
    if (runStatement(query, QStringLiteral("select distinct %1 from glXMGL where %2 order by 1").arg(column, where), {},
                     &error)) {
        while (query.next())
            values.append(query.value(0).toString());
    }
    return values;
}

QString projectKey(int id)
{
    // For example, id 42 gives 00042; the width of 5 is a minimum, so it pads but never cuts.
    return QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
}

QString subProjectKey(const QString &projectKey, int jbxxId)
{
    // For example, 00042 with JBXX ID 7 gives 00042007, and with 1234 gives 000421234.
    return projectKey + QStringLiteral("%1").arg(jbxxId, 3, 10, QLatin1Char('0'));
}

// For example, 00042007 gives 7, and any key of five characters or fewer gives 0.
int jbxxIdOfKey(const QString &zlid)
{
    // At least three digits: an ID of 1000 or more keeps all of its digits.
    return zlid.size() > 5 ? zlid.mid(5).toInt() : 0;
}

QString startItem(const QString &zlid, const QString &registerOrder)
{
    // Eight-character keys are written without a separator. For example, 00042007 with order 3
    // gives 000420073, while 00042 with order 3 gives 00042/3.
    if (zlid.size() == 8)
        return zlid + registerOrder;
    return zlid + QLatin1Char('/') + registerOrder;
}

StartPlace readStartItem(const QString &item)
{
    const qsizetype separator = item.indexOf(QLatin1Char('/'));
    // Without a '/' the item splits at eight characters: 000420073 reads back as key 00042007 and
    // order 3.
    return {separator >= 0 ? item.left(separator) : item.left(8), separator >= 0 ? item.mid(separator + 1) : item.mid(8)};
}

bool clearMarks(TDM &dm, QString *error)
{
    // Even a single statement goes through runTogether, so the system database is saved after it.
    return runTogether(dm, {{QStringLiteral("update glXMGL set SZ=0 where SZ<>0"), {}}}, error);
}

bool markAllProjects(TDM &dm, QString *error)
{
    // Only unmarked project rows are marked; sub-project rows and rows already marked are left as
    // they are.
    return runTogether(dm, {{QStringLiteral("update glXMGL set SZ=1 where SZ=0 and ZLID=FLID"), {}}}, error);
}

bool swapProjects(TDM &dm, const QString &projectKey, const QString &otherKey, QString *error)
{
    QSqlQuery query(dm.acSys());
    if (!runStatement(query, QStringLiteral("select FLID,PX from glXMGL where ZLID=FLID and FLID in (?,?)"),
             {projectKey, otherKey}, error))
        return false;
    QHash<QString, QVariant> orders;
    while (query.next())
        orders.insert(query.value(0).toString(), query.value(1));
    // finish releases the read before runTogether writes on the same database.
    query.finish();
    // A missing key, or the same key given twice, yields fewer than two rows. The message then
    // names otherKey when projectKey was found, and projectKey otherwise.
    if (orders.size() != 2) {
        *error = QStringLiteral("工程［%1］不存在").arg(orders.contains(projectKey) ? otherKey : projectKey);
        return false;
    }
    const QString update = QStringLiteral("update glXMGL set PX=? where FLID=?");
    // Updating by FLID moves each project's sub-project rows with it, since they share its PX; the
    // two updates run in one transaction.
    return runTogether(dm, {{update, {orders.value(otherKey), projectKey}}, {update, {orders.value(projectKey), otherKey}}},
                       error);
}

bool writeBatchToProject(TDM &dm, const QString &projectPath, int jbxxId, const QVariant &batch, QString *error)
{
    WorkingCopySession project(dm);
    if (!project.open(projectPath, error)) {
        *error = QStringLiteral("工程文件［%1］无法读取").arg(projectPath);
        return false;
    }
    // save runs only when the write succeeded; discard follows on both paths.
    const bool written = writeBatch(project.database(), jbxxId, batch, error) && project.save(error);
    project.discard();
    if (!written)
        return false;
    QSqlQuery query(dm.acSys());
    // glOpenList pairs each open file (XMLJ) with a working copy (JYLJ). Each copy still on disk
    // gets the same write, stopping at the first failure after the file itself has already been
    // saved.
    if (!runStatement(query, QStringLiteral("select JYLJ from glOpenList where XMLJ=?"), {projectPath}, error))
        return false;
    while (query.next()) {
        const QString workingCopy = query.value(0).toString();
        if (QFileInfo(workingCopy).isFile() && !writeBatchInto(workingCopy, jbxxId, batch, error))
            return false;
    }
    return true;
}

} // namespace ProjectRegister
