// Pinyin initials of texts for the mnemonic column.
#include "core/formula/PinyinInitials.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct InitialsCase {
    const char *text;
    const char *initials;
};

TEST(PinyinInitials, GivesOneLetterPerCommonCharacter)
{
    const InitialsCase cases[] = {
        {"", ""},
        {"abc 123-X", "abc 123-X"},
        {"安北才大俄发高和金开来马南欧盘七人三他五西压在", "abcdefghjklmnopqrstwxyz"},
        {"啊澳芭座", "aabz"},              // the first and last characters of the level
        {"选学巡训迅", "xxxxx"},           // the last x characters, before 压
        {"10kV变电站", "10kVbdz"},
        {"铜芯电缆YJV22", "txdlYJV22"},
        {"调度", "dd"},
        {"调", "t"},
        {"电力调查", "dldc"},
        {"省调县调地调", "sdxddd"},
        {"调整调度", "tzdd"},
        {"亍（①）€", "     "},             // second level, symbols, outside GB2312
        {"电\U0001F600缆", "d l"},        // a character outside the BMP is one character
    };
    for (const InitialsCase &c : cases)
        EXPECT_EQ(pinyinInitials(QString::fromUtf8(c.text)), QString::fromUtf8(c.initials)) << c.text;
}

} // namespace
