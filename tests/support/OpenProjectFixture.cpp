#include "OpenProjectFixture.h"
#include "OpenProjectTest.h"

#include "core/data/uDM.h"

OpenProjectFixture::OpenProjectFixture()
{
    if (!program.start())
        qFatal("test program: start-up stopped");
    workingCopy = program.projectTemplateCopy();
    QString error;
    if (!document.open(workingCopy, SysDBFile, &error))
        qFatal("test project: %s", qUtf8Printable(error));
}

std::optional<int> OpenProjectFixture::createProject(const QString &name, int subProjects)
{
    QString error;
    if (!document.createNewProject(name, &error))
        return std::nullopt;
    const QList<SubProjectRow> rows = document.subProjects(&error);
    if (rows.isEmpty())
        return std::nullopt;
    for (int added = 1; added < subProjects; ++added) {
        if (!document.addSubProject(rows.first().id, &error))
            return std::nullopt;
    }
    return rows.first().id;
}

void OpenProjectTest::exec(const QString &sql, const QVariantList &values)
{
    ASSERT_EQ(statementError(document.connection(), sql, values), QString());
}

EngineTest::EngineTest()
{
    context.connection = db;
    context.gcid = 7;
    context.sheetShown = {false, true, true, true};
}

std::map<QString, double> EngineTest::variables(int blType)
{
    std::map<QString, double> values;
    for (const QVariantList &row :
         readRows(db, QStringLiteral("select blName,blValue from GCBL where GCID=7 and blType=?"), {blType}))
        values[row.value(0).toString()] = row.value(1).toDouble();
    return values;
}
