// The designer's preview data from the computed sample project: the rows of the report kind's
// query and the variables of the report window.
#include "costing/designer/ProjectPreviewData.h"

#include "SampleProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test starts from the sample project recalculated after the base fixture's setup, so the
// preview reads computed figures rather than a fresh project.
class DesignerProjectDataTest : public SampleProjectTest
{
protected:
    void SetUp() override
    {
        SampleProjectTest::SetUp();
        // The base setup must run first, since recalculation works on the database it prepares.
        recalculate();
    }

    // Only the report kind and the report's name vary between tests; the other request fields and
    // the trailing 2 stay fixed. On failure the result is empty and the reason goes to error.
    std::optional<designer::ProjectPreviewData> dataOf(int kind, const QString &name, QString *error)
    {
        return designer::projectPreviewData(db, ReportRequest{kind, 7, name, 0, false, 0}, 2, error);
    }
};

} // namespace

TEST_F(DesignerProjectDataTest, CostSummaryRowsComeWithTheQueryColumnsAndCoverVariables)
{
    QString error;
    const auto data = dataOf(4, u"变电工程总费用汇总表"_s, &error); // kind 4: substation or communication
    ASSERT_TRUE(data) << qPrintable(error);
    // Column names are compared without case, so the check holds however the query spells them.
    EXPECT_TRUE(data->rows.columns.contains(u"HJ"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(data->rows.columns.contains(u"SJLB"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(data->rows.rows.isEmpty());
    EXPECT_EQ(data->variables.value(u"GCMCLX"_s), u"工程-技改工程-变电工程"_s);
    // value() yields std::nullopt when the report window has no such variable, which differs from
    // a variable present but empty.
    EXPECT_EQ(data->variables.value(u"XS10"_s), std::nullopt); // fee rates only for fee summaries
    // Kind 4 gives six amount memos the amount format, no price memo a format.
    ASSERT_EQ(data->formats.size(), 6);
    // formats is an ordered list of memo name and format pairs, so first and last pin the order
    // fyJE1 to fyJE6.
    EXPECT_EQ(data->formats.first().first, u"fyJE1"_s);
    EXPECT_EQ(data->formats.last().first, u"fyJE6"_s);
    EXPECT_EQ(data->formats.last().second.notation(), u"00"_s);
}

TEST_F(DesignerProjectDataTest, MaterialListsFormatTheirPriceMemoWithThePriceDecimals)
{
    QString error;
    const auto data = dataOf(20, u"安装主材汇总表"_s, &error);
    ASSERT_TRUE(data) << qPrintable(error);
    // A material list formats two memos, the first a price memo whose format keeps two decimals.
    ASSERT_EQ(data->formats.size(), 2);
    EXPECT_EQ(data->formats[0].first, u"fyJG1"_s);
    EXPECT_EQ(data->formats[0].second.notation(), u"00.00"_s);
}

TEST_F(DesignerProjectDataTest, AReportTheSubProjectDoesNotGetHasNoRowsButItsVariables)
{
    QString error;
    const auto data = dataOf(5, u"架空线路工程总费用汇总表"_s, &error); // kind 5: overhead lines only
    ASSERT_TRUE(data) << qPrintable(error);
    // The call still succeeds: no columns and no rows, yet the variables are filled as for any
    // report.
    EXPECT_TRUE(data->rows.columns.isEmpty());
    EXPECT_TRUE(data->rows.rows.isEmpty());
    EXPECT_EQ(data->variables.value(u"GCMC"_s), u"工程"_s);
}

TEST_F(DesignerProjectDataTest, FeeSummariesCarryTheSheetsFeeRates)
{
    QString error;
    const auto data = dataOf(10, u"安装工程取费汇总表"_s, &error);
    ASSERT_TRUE(data) << qPrintable(error);
    EXPECT_TRUE(data->variables.value(u"XS21"_s).has_value());
    EXPECT_TRUE(data->rows.columns.contains(u"GCID"_s, Qt::CaseInsensitive));
}

TEST_F(DesignerProjectDataTest, AFailingStatementIsReported)
{
    // Dropping HZB makes the kind 4 query fail, which must come back as an empty result with a
    // message, not as empty rows.
    exec(u"drop table HZB"_s);
    QString error;
    EXPECT_FALSE(dataOf(4, u"变电工程总费用汇总表"_s, &error));
    EXPECT_FALSE(error.isEmpty());
}
