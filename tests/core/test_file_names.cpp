// The rules of file names proposed in, and taken from, the save dialogs.
#include "core/data/FileNames.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every character the cases list as read specially, from the quote and both slashes to tab and
// newline, becomes an underscore; a name of only one or two dots is replaced whole, while three
// dots, spaces, brackets, apostrophes and dots inside a name stay.
TEST(SafeFileName, ReplacesWhatDialogsAndFoldersReadSpecially)
{
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {u"城区10kV配网\"一期\"改造"_s, u"城区10kV配网_一期_改造"_s},
        {u"城北\"改造\"工程's副本"_s, u"城北_改造_工程's副本"_s},
        {u"10kV\\35kV线路"_s, u"10kV_35kV线路"_s},
        {u"a/b:c*d?e<f>g|h"_s, u"a_b_c_d_e_f_g_h"_s},
        {u"../../标准"_s, u".._.._标准"_s},
        {u"tab\there\nnew"_s, u"tab_here_new"_s},
        {u".."_s, u"__"_s},
        {u"."_s, u"_"_s},
        {u"..."_s, u"..."_s},
        {u"线路 (一期) v1.2"_s, u"线路 (一期) v1.2"_s},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FileNames::safeFileName(c.name), c.safe) << c.name.toStdString();
        // The empty name maps to empty, which is not a plain name, so only the other results are
        // checked to be usable as one file's name.
        if (!c.name.isEmpty()) {
            EXPECT_TRUE(FileNames::isPlainFileName(c.safe)) << c.safe.toStdString();
        }
    }
}

// A plain name is one non-empty component: no separator of either kind and neither . nor ..; dots
// inside it and quotes are allowed.
TEST(PlainFileName, NamesOneFileInAFolder)
{
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {u"2013华北装材"_s, true}, {u"a..b"_s, true},  {u"..."_s, true},      {u"a\"b"_s, true},
        {QString(), false},        {u"."_s, false},    {u".."_s, false},    {u"a/b"_s, false},
        {u"a\\b"_s, false},        {u"../x"_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileNames::isPlainFileName(c.name), c.plain) << c.name.toStdString();
}

// The extension comes from the first pattern in the brackets, without its dot; * or *.* gives no
// extension, as does an empty filter.
TEST(FilterExtension, IsTheFirstPatternsEnding)
{
    const struct {
        QString filter;
        QString extension;
    } cases[] = {
        {u"Ostrel技改检修工程文件(*.kova)"_s, u"kova"_s},
        {u"Microsoft Excel 文件(*.xlsx)"_s, u"xlsx"_s},
        {u"Ostrel技改检修取费文件(*.bqf)"_s, u"bqf"_s},
        {u"表格(*.xls *.xlsx)"_s, u"xls"_s},
        {u"所有文件(*)"_s, QString()},
        {u"所有文件(*.*)"_s, QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileNames::filterExtension(c.filter), c.extension) << c.filter.toStdString();
}

// The extension is appended unless the name already ends in a dot and that extension, compared
// without case; another extension, or a name merely ending in the same letters, still gets one,
// and an empty extension leaves the path as it is.
TEST(WithExtension, AppendsTheExtensionUnlessTheNameEndsInIt)
{
    const struct {
        QString path;
        QString extension;
        QString result;
    } cases[] = {
        {u"/a/材料汇总"_s, u"xlsx"_s, u"/a/材料汇总.xlsx"_s},
        {u"/a/b.XLSX"_s, u"xlsx"_s, u"/a/b.XLSX"_s},
        {u"/a/b.xls"_s, u"xlsx"_s, u"/a/b.xls.xlsx"_s},
        {u"/a/城北.改造"_s, u"kova"_s, u"/a/城北.改造.kova"_s},
        {u"/a/bkova"_s, u"kova"_s, u"/a/bkova.kova"_s},
        {u"/a/附件"_s, QString(), u"/a/附件"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileNames::withExtension(c.path, c.extension), c.result) << c.path.toStdString();
}

// The cut keeps the text within the limit in UTF-8 bytes and never splits a character: these
// characters take three bytes each, so 8 bytes keep two of them, and with 4 bytes the four-byte
// pair after a does not fit, leaving a alone.
TEST(CutToBytes, CutsBetweenCharacters)
{
    const struct {
        QString text;
        qsizetype bytes;
        QString cut;
    } cases[] = {
        {QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {QStringLiteral("abc"), 2, QStringLiteral("ab")},
        {QStringLiteral("工程甲"), 8, QStringLiteral("工程")}, // three bytes each
        {QStringLiteral("工程甲"), 9, QStringLiteral("工程甲")},
        {QStringLiteral("a\U0001F600b"), 4, QStringLiteral("a")}, // the pair of four bytes stays whole
        {QStringLiteral("a\U0001F600b"), 5, QStringLiteral("a\U0001F600")},
        {QStringLiteral("工"), 0, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileNames::cutToBytes(c.text, c.bytes), c.cut) << c.text.toStdString() << " " << c.bytes;
}

} // namespace
