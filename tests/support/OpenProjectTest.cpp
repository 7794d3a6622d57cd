/*
 * Runs statements for tests on an open project and sets up engine tests on sub-project 7.
 */
#include "OpenProjectTest.h"

void OpenProjectTest::exec(const QString &sql, const QVariantList &values)
{
    // statementError gives an empty text when the statement runs, so any message fails the test.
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
