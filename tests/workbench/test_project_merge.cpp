// Merging the quota rows of one sheet of another project file into a sub-project's sheet.
#include "workbench/quantity/ProjectMerge.h"

#include "ProjectFiles.h"
#include "QuantitySheetFixture.h"
#include "core/data/uDM.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ProjectMergeTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(addSampleDivisions(db, 7));
        exec(u"insert into JBXX(ID,XM,GCMC,GCLX) values(7,0,'技改工程','变电工程')"_s);
        // One row of our own under 1.1 with one line, the sheet's last PX being 4.
        exec(u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,BH,SL,HFPX,PX,XH) values(500,7,2,33,'00500','HF010101','JD1-1',1,3,4,'0')"_s);
        exec(u"insert into ZMCJ(GCID,DEID,DH,MC,DWYL,DEPX,PX) values(7,500,'R','人工',1,4,1)"_s);
        file = fixture.documentsPath() + u"/other.kova"_s;
    }

    void TearDown() override { QFile::remove(file); }

    // The other project: sub-projects as (ID, GCMC, GCLX), then statements on its database.
    void makeOther(const QList<MergeSource> &subProjects, const QStringList &statements)
    {
        QList<TestItemRow> rows(1);
        rows[0].id = 1;
        rows[0].header = true;
        rows[0].name = u"另一项目"_s;
        for (const MergeSource &source : subProjects) {
            rows.append(TestItemRow{});
            rows.last().id = source.id;
            rows.last().name = source.name;
            rows.last().kind = source.kind;
        }
        ASSERT_TRUE(makeProjectFile(*DM, file, rows));
        ASSERT_TRUE(changeProjectFile(*DM, file, statements));
    }

    // Source rows of sub-project 3: under 1.2 (a leaf here) two rows with two and one line, under a
    // division missing here one row, and a building-sheet row under 1.2.
    QStringList sourceRows()
    {
        return {u"insert into GCL(ID,GCID,ZLB,SJLB,FLID,BH,SL,HJ,HFPX,PX) values(11,3,2,33,'HF010102','JD2-1',2,20,9,1)"_s,
                u"insert into GCL(ID,GCID,ZLB,SJLB,FLID,BH,SL,HJ,HFPX,PX) values(12,3,2,33,'HF0199','JD2-2',1,5,9,2)"_s,
                u"insert into GCL(ID,GCID,ZLB,SJLB,FLID,BH,SL,HJ,HFPX,PX) values(13,3,2,33,'HF010102','JD2-3',3,30,9,3)"_s,
                u"insert into GCL(ID,GCID,ZLB,SJLB,FLID,BH,SL,HJ,HFPX,PX) values(14,3,1,33,'HF010102','JT1-1',1,1,9,1)"_s,
                u"insert into ZMCJ(GCID,DEID,DH,MC,DWYL,PX) values(3,11,'R','人工',2,1)"_s,
                u"insert into ZMCJ(GCID,DEID,DH,MC,DWYL,PX) values(3,11,'C','材料',3,2)"_s,
                u"insert into ZMCJ(GCID,DEID,DH,MC,DWYL,PX) values(3,13,'R','人工',4,1)"_s,
                // A line whose source ID equals our own row's ID must not reach that row.
                u"insert into ZMCJ(GCID,DEID,DH,MC,DWYL,PX) values(3,500,'X','外来',9,1)"_s};
    }

    QSqlDatabase db = document.connection();
    QString file;
};

TEST_F(ProjectMergeTest, RowsUnderOwnLeafDivisionsComeWithTheirLines)
{
    makeOther({{3, u"技改工程"_s, u"变电工程"_s}}, sourceRows());
    ProjectMerge merge(*DM, db, 7, 2);
    QString error;
    ASSERT_TRUE(merge.open(file, &error)) << error.toStdString();
    ASSERT_EQ(merge.sources().size(), 1);
    const RowOutcome outcome = merge.merge(3);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    // After our row (PX 4): the source's PX added to 4, our division's order, keys reset.
    EXPECT_EQ(readLines(db, u"select BH,FLID,HFPX,PX,XH,ZLID=printf('%05d',ID),GCID from GCL where ZLB=2 and SJLB=33 order by PX"_s),
              (QStringList{u"JD1-1|HF010101|3|4|0|1|7"_s, u"JD2-1|HF010102|4|5|0|1|7"_s, u"JD2-3|HF010102|4|7|0|1|7"_s}));
    EXPECT_EQ(outcome.rowId, readValue(db, u"select ID from GCL where BH='JD2-1'"_s).toInt());
    EXPECT_EQ(readLines(db, u"select g.BH,z.DH,z.DWYL,z.GCID,z.DEPX from ZMCJ z join GCL g on g.ID=z.DEID order by g.PX,z.PX"_s),
              (QStringList{u"JD1-1|R|1|7|4"_s, u"JD2-1|R|2|7|5"_s, u"JD2-1|C|3|7|5"_s, u"JD2-3|R|4|7|7"_s}));
    EXPECT_EQ(readValue(db, u"select count(*) from ZMCJ"_s).toInt(), 4);
    EXPECT_EQ(readColumn(db, u"select ZLID from GCL where ZLB=0 and HFSJ2<>0 order by HFPX"_s, {}, u"ZLID"_s),
              (QStringList{u"HF01"_s, u"HF0101"_s, u"HF010101"_s, u"HF010102"_s, u"HF99"_s}));
}

// A file whose rows all sit under divisions this sub-project lacks merges nothing.
TEST_F(ProjectMergeTest, RowsUnderMissingDivisionsAreLeft)
{
    makeOther({{3, u"技改工程"_s, u"变电工程"_s}, {4, u"技改工程"_s, u"架空线路"_s}},
              {u"insert into GCL(GCID,ZLB,SJLB,FLID,BH,SL,PX) values(3,2,33,'HF0555','JD2-1',1,1)"_s});
    ProjectMerge merge(*DM, db, 7, 2);
    QString error;
    ASSERT_TRUE(merge.open(file, &error)) << error.toStdString();
    EXPECT_EQ(merge.sources().size(), 2);
    EXPECT_EQ(merge.sources().at(1).kind, u"架空线路"_s);
    const RowOutcome outcome = merge.merge(3);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(outcome.rowId, 0);
    EXPECT_EQ(readValue(db, u"select count(*) from GCL where SJLB=33"_s).toInt(), 1);
}

// Refused: a sub-project of another project kind (nothing written), and a file that is no project.
TEST_F(ProjectMergeTest, OtherKindOrNoProjectRefused)
{
    makeOther({{3, u"检修工程"_s, u"变电工程"_s}}, sourceRows());
    {
        ProjectMerge merge(*DM, db, 7, 2);
        QString error;
        ASSERT_TRUE(merge.open(file, &error)) << error.toStdString();
        const RowOutcome outcome = merge.merge(3);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, u"［检修工程］与当前工程的类型不同，不能合并。"_s);
        EXPECT_EQ(readValue(db, u"select count(*) from GCL where SJLB=33"_s).toInt(), 1);
    }
    ASSERT_TRUE(writeFile(file, "not a project"));
    ProjectMerge merge(*DM, db, 7, 2);
    QString error;
    EXPECT_FALSE(merge.open(file, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(merge.sources().isEmpty());
}

} // namespace
