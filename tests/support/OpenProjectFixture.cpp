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
