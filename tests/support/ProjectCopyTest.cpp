/*
 * Gives each test a fresh unpacked working copy of the project template, opened under one fixed
 * connection name, and a calculation context on it for sub-project 7; TearDown lets go of the
 * connection's handles before closing it.
 */
#include "ProjectCopyTest.h"

#include "core/data/SqliteConnection.h"

#include <QDir>
#include <QSqlQuery>

namespace {

const QString ConnectionName = QStringLiteral("project_copy_test");

} // namespace

void ProjectCopyTest::SetUp()
{
    UserDataPath = fixture.userDataPath();
    QDir().mkpath(UserDataPath);
    const QString workingCopy = fixture.dm().DecDataFile(AppPath + QStringLiteral("BZ/XM.bxm"));
    // An empty path means the template could not be unpacked.
    ASSERT_FALSE(workingCopy.isEmpty());
    QString error;
    db = openSqliteConnection(ConnectionName, workingCopy, &error);
    ASSERT_TRUE(db.isOpen()) << error.toStdString();
    context.connection = db;
    context.gcid = 7;
    context.sheetShown = {false, true, true, true};
}

void ProjectCopyTest::TearDown()
{
    // Both handles are emptied first, so that no copy of the connection is still held when it is
    // closed by name.
    context.connection = QSqlDatabase();
    db = QSqlDatabase();
    closeSqliteConnection(ConnectionName);
}

void ProjectCopyTest::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    // A statement that does not prepare stops the test before binding; values bind by position, in
    // order.
    ASSERT_TRUE(query.prepare(sql)) << sql.toStdString();
    for (const QVariant &value : values)
        query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << sql.toStdString();
}
