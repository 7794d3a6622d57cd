// The display formats from a number of decimals and the index of a value in a fixed list.
#include "core/formula/DisplayFormats.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DisplayFormats, DecimalsGiveTheNumberAndGridFormats)
{
    const struct {
        int decimals;
        QString number;
        QString grid;
    } cases[] = {
        {0, u"0"_s, u"0;;  "_s},
        {2, u"0.00"_s, u"0.00;;  "_s},
        {4, u"0.0000"_s, u"0.0000;;  "_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decimalsFormat(c.decimals), c.number) << c.decimals;
        EXPECT_EQ(blankZeroFormat(c.decimals), c.grid) << c.decimals;
    }
}

TEST(BoundedIndex, AValueNotListedCountsAsTheFirst)
{
    const QStringList items = {u"一类"_s, u"二类"_s, u"三类"_s};
    EXPECT_EQ(boundedIndex(items, u"三类"_s), 2);
    EXPECT_EQ(boundedIndex(items, u"四类"_s), 0);
    EXPECT_EQ(boundedIndex(items, QString()), 0);
    EXPECT_EQ(boundedIndex({}, u"一类"_s), 0);
}

} // namespace
