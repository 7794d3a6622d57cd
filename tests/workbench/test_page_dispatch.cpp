// Which calculation steps leaving each page of the project window runs, in which order.
#include "core/data/SqliteConnection.h"
#include "core/frame/FrameTags.h"
#include "workbench/engine/CollectedMessages.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/ParameterPropagation.h"

#include "TestSupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using S = CalculationStep;

// Steps written compactly: "D1" division of sheet 1, "V41" the named values of kind 41, "O"
// other costs, "T" the summary.
std::string describe(const StepList &steps)
{
    // Joins one token per call with single spaces, so an empty list gives an empty string and the
    // expected lists can be compared as plain text.
    std::string text;
    for (const StepCall &call : steps) {
        // Indexed by the numeric value of the step, so the table must hold one letter per step
        // value in enum order; only values 0 to 9 have a letter.
        static const char *const letters[] = {"D", "X", "M", "Q", "F", "H", "P", "V", "O", "T"};
        if (!text.empty())
            text += ' ';
        text += letters[static_cast<int>(call.step)];
        // An argument of 0 prints the letter alone, which is how "O" and "T" appear; {division, 1}
        // prints "D1".
        if (call.argument != 0)
            text += std::to_string(call.argument);
    }
    return text;
}

// Expected for a parameter recalculation; it matches the engineering-kind list except that it has
// no X step for any sheet.
const std::string ParameterRecalculation = "D1 D2 D3 M1 M2 M3 Q1 Q2 Q3 F1 F2 F3 H1 H2 H3 P1 P2 P3 V41 V42 O T";

// Sets only the three fields the dispatch cases vary; every other field keeps its default.
PropagationMarks marks(int engineeringTag, bool region = false, bool terrain = false)
{
    PropagationMarks m;
    m.engineeringTag = engineeringTag;
    m.region = region;
    m.terrain = terrain;
    return m;
}

} // namespace

TEST(PageDispatch, BasicInformationPage)
{
    struct Case {
        const char *name;
        PropagationMarks marks;
        bool recalculate;
        std::string steps;
    };
    // The last case shows that the batch list and the parameter recalculation are concatenated as
    // they are, so steps such as F1 or V41 appear twice.
    const Case cases[] = {
        {"nothing marked (only the description changed)", marks(0), true, ""},
        {"engineering kind changed", marks(7), true,
         "D1 D2 D3 X1 X2 X3 M1 M2 M3 Q1 Q2 Q3 F1 F2 F3 H1 H2 H3 P1 P2 P3 V41 V42 O T"},
        {"terrain changed", marks(0, false, true), true, ParameterRecalculation},
        {"new project or first set-up", marks(7, true, true), false, ""},
        {"batch: fee templates", marks(21), false, "F1 F2 F3 H1 H2 H3 P1 P2 P3 V41 V42 O T"},
        {"batch: other-cost template", marks(22), false, "V41 V42 O T"},
        {"batch: material adjustments", marks(23), false,
         "M1 M2 M3 Q1 Q2 Q3 F1 F2 F3 H1 H2 H3 P1 P2 P3 V41 V42 O T"},
        {"batch fee templates with a changed region", marks(21, true), true,
         "F1 F2 F3 H1 H2 H3 P1 P2 P3 V41 V42 O T " + ParameterRecalculation},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(PageDispatch::afterBasicInfo(c.marks, c.recalculate)), c.steps);
    }
}

TEST(PageDispatch, ParametersRecalculateOnlyRegisteredOrOutsideProjectsAfterTheirSetUp)
{
    // Only the project tag and the set-up flag decide: any set-up run, or the new-project tag,
    // gives false.
    EXPECT_TRUE(PageDispatch::parametersRecalculate(5, false));
    EXPECT_TRUE(PageDispatch::parametersRecalculate(TabTag::Unregistered, false));
    EXPECT_FALSE(PageDispatch::parametersRecalculate(TabTag::NewProject, false));
    EXPECT_FALSE(PageDispatch::parametersRecalculate(5, true));
}

TEST(PageDispatch, QuantityPage)
{
    struct Case {
        int zlb;
        bool quantities;
        bool materials;
        std::string steps;
    };
    // Materials add M right after D, and quantities add X after V41; sheet 3 with both gives D3 M3
    // V41 X3 Q3 F3 H3 P3 V42 O T.
    const Case cases[] = {
        {2, false, false, ""},
        {1, false, true, "D1 M1 V41 Q1 F1 H1 P1 V42 O T"},
        {2, true, false, "D2 V41 X2 Q2 F2 H2 P2 V42 O T"},
        {3, true, true, "D3 M3 V41 X3 Q3 F3 H3 P3 V42 O T"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        EXPECT_EQ(describe(PageDispatch::afterQuantityPage(c.zlb, c.quantities, c.materials)), c.steps);
    }
}

TEST(PageDispatch, MaterialSummaryPage)
{
    struct Case {
        int tag;
        QString changed;
        std::string steps;
    };
    // Tag 7 selects sheet 1, 8 sheet 2, 9 both, and 0 none; each sheet in the changed list gets
    // its P step, so tag 8 with "2" adds P2 after H2.
    const Case cases[] = {
        {0, QString(), ""},
        {7, QString(), "D1 M1 Q1 F1 H1 V41 O T"},
        {8, QString(), "D2 M2 Q2 F2 H2 V41 O T"},
        // Building and installation, never demolition.
        {9, QString(), "D1 D2 M1 M2 Q1 Q2 F1 H1 F2 H2 V41 O T"},
        {0, u"1,3"_s, "P1 P3 V41 O T"},
        {8, u"2"_s, "D2 M2 Q2 F2 H2 P2 V41 O T"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        EXPECT_EQ(describe(PageDispatch::afterMaterialSummary(c.tag, c.changed)), c.steps);
    }
}

TEST(PageDispatch, FeeAndOtherCostPages)
{
    // The changed sheets come out in ascending order whatever their order in the text: "3,1" gives
    // H1 H3.
    EXPECT_EQ(describe(PageDispatch::afterFeeTable(QString())), "");
    EXPECT_EQ(describe(PageDispatch::afterFeeTable(u"3,1"_s)), "H1 H3 O T");
    EXPECT_EQ(describe(PageDispatch::afterOtherCosts(7)), "T");
    EXPECT_EQ(describe(PageDispatch::afterOtherCosts(0)), "");
}

TEST(PageDispatch, TerrainPercentagesAreScaledToAHundred)
{
    using T = std::array<double, 8>;
    // Each share is scaled to a total of 100 and rounded: 30 of 90 is 33.33, giving 33, and the
    // result may sum to 99.
    EXPECT_EQ(PageDispatch::normalizedTerrain(T{30, 30, 30}), (T{33, 33, 33}));
    // 25/200 gives 12.5 and 35/200 gives 17.5: halves go to the even neighbour.
    EXPECT_EQ(PageDispatch::normalizedTerrain(T{25, 35, 140}), (T{12, 18, 70}));
    // Shares that already total 100 are kept as they are, fractions included, and all zeros stay
    // zeros.
    EXPECT_EQ(PageDispatch::normalizedTerrain(T{40, 60}), (T{40, 60}));
    EXPECT_EQ(PageDispatch::normalizedTerrain(T{}), T{});
    EXPECT_EQ(PageDispatch::normalizedTerrain(T{12.5, 87.5}), (T{12.5, 87.5}));
}

TEST(PageDispatch, SheetWithoutComputedRootDivisionNeedsAFullRecalculation)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"p.db"_s);
    // SJLB 0 is the root row checked for each sheet, and HJ_QZGZ is its wage total.
    ASSERT_TRUE(makeDatabase(file, {u"create table pYSB(GCID INTEGER, ZLB INTEGER, SJLB INTEGER, HJ_QZGZ REAL)"_s}));
    QString error;
    {
        // The braces end db and query before the named connection is closed, since Qt expects no
        // live handles when it removes a connection.
        QSqlDatabase db = openSqliteConnection(u"dispatch"_s, file, &error);
        ASSERT_TRUE(db.isOpen()) << error.toStdString();
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"insert into pYSB values(7,1,0,12.5),(7,1,1,0),(7,2,0,0),(7,2,1,8),(8,3,0,5),"
                               "(7,3,1,5)"_s));
        EXPECT_FALSE(PageDispatch::sheetNeedsFullRecalculation(db, 7, 1));
        EXPECT_TRUE(PageDispatch::sheetNeedsFullRecalculation(db, 7, 2)); // wage total 0
        EXPECT_TRUE(PageDispatch::sheetNeedsFullRecalculation(db, 7, 3)); // no root row of its own
        ASSERT_TRUE(query.exec(u"drop table pYSB"_s));
        EXPECT_TRUE(PageDispatch::sheetNeedsFullRecalculation(db, 7, 1)); // unreadable: recalculate
    }
    closeSqliteConnection(u"dispatch"_s);
}

// One recalculation shows its problems once: one box with the messages in the order they
// arose, a message repeated by several steps once; the wait window is not held back.
TEST(CollectedMessagesTest, ShowsOneBoxWithEachMessageOnceInOrder)
{
    RecordingNotifier outer;
    TDM dm(testPasswords());
    dm.setNotifier(&outer);
    {
        // While a collector lives, messages are held instead of shown, and the wait window still
        // reaches the outer notifier at once.
        CollectedMessages messages(dm);
        dm.ShowMessage(u"第一条"_s);
        dm.ShowWaite(u"正在计算，请稍候..."_s);
        EXPECT_TRUE(outer.waitShown);
        dm.CloseWaite();
        dm.ShowMessage(u"第二条"_s, u"提示信息"_s);
        dm.ShowMessage(u"第一条"_s);
        {
            // A nested collector passes its messages to the outer one, so "里层" ends up in the same
            // single box.
            CollectedMessages inner(dm);
            dm.ShowMessage(u"里层"_s);
        }
        EXPECT_TRUE(outer.messages.isEmpty());
    }
    EXPECT_FALSE(outer.waitShown);
    // The box joins the messages with newlines in the order they arose; the repeated "第一条" appears
    // once, and the title given to "第二条" does not start a separate box.
    EXPECT_EQ(outer.messages, QStringList{u"第一条\n第二条\n里层"_s});
    // When the last collector ends, the original notifier is back in place.
    EXPECT_EQ(dm.notifier(), &outer);

    outer.messages.clear();
    {
        // A collector that received nothing shows no box at all.
        CollectedMessages quiet(dm);
    }
    EXPECT_TRUE(outer.messages.isEmpty());
}
