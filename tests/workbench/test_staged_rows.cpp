// Rows staged aside are written over a part of a table as if the part were deleted and the rows
// inserted, while a part of as many rows is rewritten only where its values differ.
#include "OpenProjectTest.h"
#include "workbench/engine/StagedRows.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class StagedRowsTest : public EngineTest
{
protected:
    // The named values of kind 1 of sub-project 7 staged aside: the rows given, with a first row
    // removed again when asked, so that their keys no longer number them from 1.
    bool write(const QStringList &values, bool firstRemoved = false)
    {
        const CalculationEngine engine(fixture.dm(), context);
        const StagedRows rows(engine, u"GCBL"_s, u"GCID={g} and blType=?"_s, {1});
        if (firstRemoved)
            engine.open(u"insert into "_s + rows.name() + u"(GCID,blName,blValue,blType) values(7,'removed',0,1)"_s);
        for (const QString &value : values) {
            engine.open(u"insert into "_s + rows.name() + u"(GCID,blName,blValue,blType) values(7,?,?,1)"_s, 0,
                       {value.section(u'=', 0, 0), value.section(u'=', 1).toDouble()});
        }
        if (firstRemoved)
            engine.open(u"delete from "_s + rows.name() + u" where blName='removed'"_s);
        return rows.write();
    }

    QStringList part() { return readLines(db, u"select ID,blName,blValue from GCBL where GCID=7 and blType=1 order by ID"_s); }

    // The keys of the rows of GCBL updated since the last call, in the order of their updates.
    QStringList updated()
    {
        const QStringList keys = readLines(db, u"select ID from Updated order by rowid"_s);
        exec(u"delete from Updated"_s);
        return keys;
    }

    void SetUp() override
    {
        exec(u"create temp table Updated(ID)"_s);
        exec(u"create temp trigger GCBLUpdated after update on main.GCBL begin insert into Updated values(new.ID); end"_s);
    }
};

TEST_F(StagedRowsTest, RewritesInPlaceOnlyTheRowsThatDiffer)
{
    exec(u"insert into GCBL(ID,GCID,blName,blValue,blType) values(11,7,'a',1,1),(12,8,'a',9,1),(13,7,'b',2,1),"
         "(14,7,'c',3,1),(15,7,'d',4,2)"_s);
    for (const bool firstRemoved : {false, true}) {
        SCOPED_TRACE(firstRemoved ? "keys from 2 on" : "keys from 1 on");
        EXPECT_FALSE(write({u"a=1"_s, u"b=5"_s, u"c=3"_s}, firstRemoved));
        EXPECT_EQ(part(), (QStringList{u"11|a|1"_s, u"13|b|5"_s, u"14|c|3"_s}));
        EXPECT_EQ(updated(), QStringList{u"13"_s});
        EXPECT_FALSE(write({u"a=1"_s, u"b=2"_s, u"c=3"_s}, firstRemoved));
        EXPECT_EQ(updated(), QStringList{u"13"_s});
    }
    EXPECT_EQ(readLines(db, u"select ID,GCID,blName,blValue,blType from GCBL where ID in (12,15) order by ID"_s),
              (QStringList{u"12|8|a|9|1"_s, u"15|7|d|4|2"_s}));
}

TEST_F(StagedRowsTest, OtherCountDeletesAndInserts)
{
    exec(u"insert into GCBL(ID,GCID,blName,blValue,blType) values(11,7,'a',1,1),(12,7,'b',2,1)"_s);
    EXPECT_TRUE(write({u"x=7"_s, u"y=8"_s, u"z=9"_s}, true));
    EXPECT_EQ(readLines(db, u"select blName,blValue from GCBL where GCID=7 and blType=1 order by ID"_s),
              (QStringList{u"x|7"_s, u"y|8"_s, u"z|9"_s}));
}

} // namespace
