/*
 * Exercises IniFile through a save and load round trip on disk, through parse and toText on text
 * held in memory, and through the static decodeText on raw bytes. The tests check that sections
 * and keys keep the order in which they first appear, that typed reads fall back to the given
 * default, and that names are matched without regard to case. Each test works either in its own
 * temporary directory or on its own IniFile, so no test depends on another.
 */
#include "core/settings/IniFile.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One object writes and a fresh one reads the same path, so the checks see what the file holds,
// not state cached in the writer. Within 综合设置 the order is SYSF, 默认库, ZDBC, because ZDBC was
// written last even though a write to another section came between.
TEST(IniFile, RoundTripsChineseSectionsAndKeysInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    IniFile written(path);
    written.writeString(QStringLiteral("综合设置"), QStringLiteral("SYSF"), QStringLiteral("河南省"));
    written.writeString(QStringLiteral("综合设置"), QStringLiteral("默认库"), QStringLiteral("2008华中送电装材"));
    written.writeInteger(QStringLiteral("预览打印"), QStringLiteral("dyDLQF"), 1);
    written.writeBool(QStringLiteral("综合设置"), QStringLiteral("ZDBC"), false);
    ASSERT_TRUE(written.save());

    IniFile read(path);
    ASSERT_TRUE(read.load());
    EXPECT_EQ(read.sections(), QStringList({QStringLiteral("综合设置"), QStringLiteral("预览打印")}));
    EXPECT_EQ(read.keys(QStringLiteral("综合设置")),
              QStringList({QStringLiteral("SYSF"), QStringLiteral("默认库"), QStringLiteral("ZDBC")}));
    EXPECT_EQ(read.readString(QStringLiteral("综合设置"), QStringLiteral("默认库")), QStringLiteral("2008华中送电装材"));
    EXPECT_EQ(read.readInteger(QStringLiteral("预览打印"), QStringLiteral("dyDLQF"), 0), 1);
    EXPECT_FALSE(read.readBool(QStringLiteral("综合设置"), QStringLiteral("ZDBC"), true));
    // The raw file holds the section header as UTF-8 bytes, so saving writes UTF-8.
    EXPECT_TRUE(readFile(path).contains(QStringLiteral("[综合设置]").toUtf8()));
}

TEST(IniFile, MissingKeysGiveDefaults)
{
    IniFile file;
    file.parse(QStringLiteral("[综合设置]\nWSJG=abc\n"));
    // WSJG is present but holds "abc", which is not an integer, so the default 2 comes back just
    // as it would for a missing key.
    EXPECT_EQ(file.readInteger(QStringLiteral("综合设置"), QStringLiteral("WSJG"), 2), 2);
    EXPECT_EQ(file.readInteger(QStringLiteral("综合设置"), QStringLiteral("WSJE"), 0), 0);
    EXPECT_TRUE(file.readBool(QStringLiteral("综合设置"), QStringLiteral("ZDBC"), true));
    EXPECT_EQ(file.readString(QStringLiteral("无此节"), QStringLiteral("SYSF"), QStringLiteral("河南省")),
              QStringLiteral("河南省"));
}

TEST(IniFile, ReadsGbkFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.ini"));
    // "[综合设置]\nSYSF=河南省\n" as an older release wrote it, in GBK.
    ASSERT_TRUE(writeFile(path, QByteArray::fromHex("5bd7dbbacfc9e8d6c35d0a535953463dbad3c4cfcaa10a")));
    // The lookup at the end matches only if load decodes these non-UTF-8 bytes as GBK.
    IniFile file(path);
    ASSERT_TRUE(file.load());
    EXPECT_EQ(file.readString(QStringLiteral("综合设置"), QStringLiteral("SYSF")), QStringLiteral("河南省"));
}

TEST(IniFile, RewritingAKeyKeepsItsPlaceAndMissingFileLoadsEmpty)
{
    QTemporaryDir dir;
    IniFile file(dir.filePath(QStringLiteral("none.ini")));
    // A file that does not exist still loads successfully and leaves no sections.
    ASSERT_TRUE(file.load());
    EXPECT_TRUE(file.sections().isEmpty());
    file.parse(QStringLiteral("[a]\nx=1\ny=2\n"));
    // Section and key are given in upper case, yet they rewrite x in [a] in place: only the value
    // changes, the original names and their order are kept, and no new section is added. The
    // expected text also shows toText ending each section with a blank line.
    file.writeString(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("3"));
    EXPECT_EQ(file.toText(), QStringLiteral("[a]\nx=3\ny=2\n\n"));
}

TEST(IniFile, EachLineIsDecodedOnItsOwn)
{
    // UTF-8 lines, a GBK line ("SYSF=河南省") and a line with a stray byte, after a byte-order mark.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF[工程001]\nGCMC=甲\n") + QByteArray::fromHex("535953463dbad3c4cfcaa10a")
        + "BZR=\xff\nXMLJ=a.kova\n";
    IniFile file;
    // The section name comes back without the byte-order mark, and the GBK line reads correctly
    // among UTF-8 lines, so decoding happens per line. The line with the stray byte is not
    // checked; the test asks only that the line after it still reads.
    file.parse(IniFile::decodeText(bytes));
    EXPECT_EQ(file.sections(), QStringList{QStringLiteral("工程001")});
    EXPECT_EQ(file.readString(QStringLiteral("工程001"), QStringLiteral("GCMC")), QStringLiteral("甲"));
    EXPECT_EQ(file.readString(QStringLiteral("工程001"), QStringLiteral("SYSF")), QStringLiteral("河南省"));
    EXPECT_EQ(file.readString(QStringLiteral("工程001"), QStringLiteral("XMLJ")), QStringLiteral("a.kova"));
}

TEST(IniFile, NamesAreFoundWithoutRegardToCaseAndTheFirstOfTwiceGivenKeysCounts)
{
    IniFile file;
    // The second header [keys] matches Keys without regard to case, so its key joins that section
    // instead of starting a new one, and NAME does not replace Name.
    file.parse(QStringLiteral("[Keys]\nName=first\nNAME=second\n[keys]\nOther=1\n"));
    EXPECT_EQ(file.sections(), QStringList{QStringLiteral("Keys")});
    EXPECT_EQ(file.readString(QStringLiteral("KEYS"), QStringLiteral("name")), QStringLiteral("first"));
    EXPECT_TRUE(file.containsSection(QStringLiteral("kEyS")));
    // Matching uses the whole name, so a prefix of a section name does not count.
    EXPECT_FALSE(file.containsSection(QStringLiteral("Key")));
    EXPECT_TRUE(file.contains(QStringLiteral("keys"), QStringLiteral("OTHER")));
}

} // namespace
