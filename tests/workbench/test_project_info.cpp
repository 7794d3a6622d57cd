// The basic information of a project: fields and parameters with their defaults, the pages
// that the kinds show, attachments and description templates.
#include "core/data/uDM.h"
#include "workbench/project/ProjectDocument.h"
#include "workbench/project/ProjectInfo.h"

#include "../formula/CommaDecimalLocale.h"
#include "OpenProjectTest.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// AppVersion is set before the project is created, so the WJBB2 check after saveFields expects
// 1.0.2.3. Every test then works on sub-project 2.
class ProjectInfoTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        AppVersion = u"1.0.2.3"_s;
        ASSERT_TRUE(project.createProject(u"工程"_s));
    }

    // The stored values of a parameter of sub-project 2, one per row.
    QStringList parameter(const QString &name)
    {
        // Reads every matching row, so a duplicate parameter row would show up as a second entry.
        return readLines(document.connection(), u"select csValue from GCCS where GCID=2 and csName=?"_s, {name});
    }
};

// With no GCCS rows, loading still succeeds with no error. Scale is 0, there is no price
// adjustment, the text fields take fixed defaults, haul is all zeros and terrain puts 100 in its
// first entry.
TEST_F(ProjectInfoTest, MissingParametersGiveTheirDefaults)
{
    QString error;
    const SubProjectParameters parameters = ProjectInfo::loadParameters(document.connection(), 2, &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(parameters.scale, 0.0);
    EXPECT_FALSE(parameters.priceAdjustment.has_value());
    EXPECT_EQ(parameters.voltage, u"110kV及以下"_s);
    EXPECT_EQ(parameters.region, u"Ⅱ类"_s);
    EXPECT_EQ(parameters.category, u"城镇"_s);
    EXPECT_EQ(parameters.specialArea, u"一般地区"_s);
    EXPECT_EQ(parameters.haul, (std::array<double, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(parameters.terrain, (std::array<double, 8>{100, 0, 0, 0, 0, 0, 0, 0}));
}

// saveFields trims the outer spaces of description and JSDW but keeps the inner newline. The haul
// list is stored under xxGDYL with two decimals per entry, so 0.25 stays 0.25 and 9 becomes 9.00.
// Saving also stamps WJBB2 with AppVersion.
TEST_F(ProjectInfoTest, FieldsAndParametersRoundTrip)
{
    SubProjectFields fields;
    fields.kind = u"检修工程"_s;
    fields.engineering = u"变电工程"_s;
    fields.description = u"  第一行\n第二行  "_s;
    fields.JSDW = u" 建设公司 "_s;
    fields.SGDW = u"施工公司"_s;
    fields.BZDW = u"编制院"_s;
    fields.SJDW = u"设计院"_s;
    fields.SJFZ = u"李工"_s;
    fields.SJZH = u"S-1"_s;
    fields.SHR = u"王工"_s;
    fields.SHZH = u"H-2"_s;
    fields.BZR = u"张工"_s;
    fields.BZZH = u"B-3"_s;
    fields.BZRQ = QDate(2024, 2, 29);
    fields.SBCLK = u"2008华中送电装材"_s;
    SubProjectParameters parameters;
    parameters.scale = 12.5;
    parameters.priceAdjustment = u"电定造〔2011〕6号"_s;
    parameters.voltage = u"500kV"_s;
    parameters.region = u"Ⅳ类"_s;
    parameters.category = u"乡村"_s;
    parameters.specialArea = u"酷热地区"_s;
    parameters.haul = {1.5, 2, 0, 0.25, 9};
    parameters.terrain = {40, 30, 20, 10, 0, 0, 0, 0};
    QString error;
    ASSERT_TRUE(ProjectInfo::saveFields(document.connection(), 2, fields, &error)) << error.toStdString();
    ASSERT_TRUE(ProjectInfo::saveParameters(document.connection(), 2, parameters, &error)) << error.toStdString();
    const std::optional<SubProjectFields> loaded = ProjectInfo::loadFields(document.connection(), 2, &error);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->kind, u"检修工程"_s);
    EXPECT_EQ(loaded->description, u"第一行\n第二行"_s);
    EXPECT_EQ(loaded->JSDW, u"建设公司"_s);
    EXPECT_EQ(loaded->BZZH, u"B-3"_s);
    EXPECT_EQ(loaded->SHR, u"王工"_s);
    EXPECT_EQ(loaded->BZRQ, QDate(2024, 2, 29));
    EXPECT_EQ(loaded->SBCLK, u"2008华中送电装材"_s);
    const SubProjectParameters back = ProjectInfo::loadParameters(document.connection(), 2, &error);
    EXPECT_EQ(back.scale, 12.5);
    EXPECT_EQ(back.priceAdjustment, parameters.priceAdjustment);
    EXPECT_EQ(back.voltage, u"500kV"_s);
    EXPECT_EQ(back.region, u"Ⅳ类"_s);
    EXPECT_EQ(back.category, u"乡村"_s);
    EXPECT_EQ(back.specialArea, u"酷热地区"_s);
    EXPECT_EQ(back.haul, parameters.haul);
    EXPECT_EQ(back.terrain, parameters.terrain);
    EXPECT_EQ(parameter(u"xxGDYL"_s), QStringList{u"1.50,2.00,0.00,0.25,9.00"_s});
    EXPECT_EQ(readLines(document.connection(), u"select WJBB2 from JBXX where ID=2"_s), QStringList{u"1.0.2.3"_s});
}

// The second save replaces the xxDQLB row instead of adding one, so a single Ⅰ类 remains.
TEST_F(ProjectInfoTest, SavingAParameterTwiceKeepsOneRow)
{
    QString error;
    SubProjectParameters parameters;
    ASSERT_TRUE(ProjectInfo::saveParameters(document.connection(), 2, parameters, &error));
    parameters.region = u"Ⅰ类"_s;
    ASSERT_TRUE(ProjectInfo::saveParameters(document.connection(), 2, parameters, &error));
    EXPECT_EQ(parameter(u"xxDQLB"_s), QStringList{u"Ⅰ类"_s});
}

// xxDXBL holds the terrain list. The unreadable x and the five missing entries all read as 0,
// giving 60,0,15,0,0,0,0,0.
TEST_F(ProjectInfoTest, ShortOrDamagedNumberListsReadMissingEntriesAsZero)
{
    exec(u"insert into GCCS(GCID,csName,csValue) values(2,'xxDXBL','60,x,15')"_s);
    QString error;
    const SubProjectParameters parameters = ProjectInfo::loadParameters(document.connection(), 2, &error);
    EXPECT_EQ(parameters.terrain, (std::array<double, 8>{60, 0, 15, 0, 0, 0, 0, 0}));
}

// The content has NUL, 0xff and CR LF bytes plus 3000 more, 3006 in all, which lists as 3 KB. Each
// listed row is split on '|' into id, name, size and a yyyy-MM-dd HH:mm:ss time. The attachment
// belongs only to GCID 2, so listing 3 is empty.
TEST_F(ProjectInfoTest, AttachmentComesBackByteForByte)
{
    QTemporaryDir folder;
    QByteArray bytes("a\0b\xff\r\n", 6);
    bytes.append(QByteArray(3000, '\x01'));
    const QString file = folder.filePath(u"图纸 说明.dwg"_s);
    ASSERT_TRUE(writeFile(file, bytes));
    QString error;
    const std::optional<int> id = ProjectInfo::addAttachment(document.connection(), 2, file, &error);
    ASSERT_TRUE(id.has_value()) << error.toStdString();
    const auto listed = [this](int gcid) {
        const BoundStatement list = ProjectInfo::attachmentsStatement(gcid);
        return readLines(document.connection(), list.sql, list.values);
    };
    const QStringList attachments = listed(2);
    ASSERT_EQ(attachments.size(), 1);
    const QStringList cells = attachments.at(0).split(u'|');
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells.mid(0, 3), (QStringList{QString::number(*id), u"图纸 说明.dwg"_s, u"3 KB"_s}));
    EXPECT_TRUE(QDateTime::fromString(cells.at(3), u"yyyy-MM-dd HH:mm:ss"_s).isValid()) << cells.at(3).toStdString();
    EXPECT_EQ(ProjectInfo::attachmentBytes(document.connection(), *id, &error), bytes);
    EXPECT_TRUE(listed(3).isEmpty());
    ASSERT_TRUE(ProjectInfo::deleteAttachment(document.connection(), *id, &error));
    EXPECT_TRUE(listed(2).isEmpty());
}

// The list names a small file's size as the file dialogs do: a file of a few bytes is not empty.
TEST_F(ProjectInfoTest, AttachmentSizeReadsAsTheFileDialogsShowIt)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"说明.txt"_s);
    ASSERT_TRUE(writeFile(file, QByteArray(332, 'x')));
    QString error;
    const std::optional<int> id = ProjectInfo::addAttachment(document.connection(), 2, file, &error);
    ASSERT_TRUE(id.has_value()) << error.toStdString();
    // 332 bytes is about 0.32 KB yet lists as 1 KB, so a small file never shows as 0 KB.
    EXPECT_EQ(readLines(document.connection(), u"select FSize from GCFJ where ID=?"_s, {*id}), QStringList{u"1 KB"_s});
}

TEST_F(ProjectInfoTest, MissingAttachmentFileIsAFailure)
{
    QString error;
    // The empty optional converts to false, and an error must be set.
    EXPECT_FALSE(ProjectInfo::addAttachment(document.connection(), 2, u"/no/such/file.txt"_s, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Both backslash and slash parts, including .. steps, are dropped, so only 说明.txt is written
// inside the folder. A name that reduces to .. gives an empty path and no file.
TEST(AttachmentFile, IsWrittenUnderItsBaseNameAndNotExecutable)
{
    QTemporaryDir folder;
    const QString path = ProjectInfo::writeAttachmentFile(folder.path(), u"..\\..\\evil/../说明.txt"_s, "text");
    EXPECT_EQ(path, folder.filePath(u"说明.txt"_s));
    EXPECT_EQ(readFile(path), QByteArray("text"));
    EXPECT_FALSE(QFileInfo(path).isExecutable());
    EXPECT_TRUE(ProjectInfo::writeAttachmentFile(folder.path(), u"dir/.."_s, "x").isEmpty());
}

// A file counts as runnable by its extension (.desktop, .sh, .EXE in any case) or by its content.
// #! at the start, an ELF header or an MZ header all count, even behind harmless names such as
// noext, .bin2 or .xls.
TEST(AttachmentFile, RunnableFilesAreRecognised)
{
    const struct {
        const char *name;
        QByteArray bytes;
        bool runnable;
    } cases[] = {
        {"说明.txt", "plain", false},   {"图纸.pdf", "%PDF-1.4", false}, {"启动.desktop", "[Desktop Entry]", true},
        {"setup.EXE", "", true},        {"run.sh", "echo", true},        {"noext", "#!/bin/sh\n", true},
        {"data.bin2", "\x7f" "ELF", true}, {"table.xls", "MZ..", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectInfo::isRunnable(QString::fromUtf8(c.name), c.bytes), c.runnable) << c.name;
}

// 技改工程 always shows the demolition page, and shows the building page only for 变电工程 and 通信工程. 检修工程
// shows neither and always captions 检修工程量. The scale unit is kVA for 变电工程 and km otherwise.
TEST(PageLayoutTest, KindsDecideThePagesAndCaptions)
{
    const struct {
        const char *kind;
        const char *engineering;
        bool building;
        bool demolition;
        const char *caption;
        const char *unit;
    } cases[] = {
        {"技改工程", "变电工程", true, true, "安装工程量", "kVA"},
        {"技改工程", "架空线路", false, true, "架空工程量", "km"},
        {"技改工程", "电缆线路", false, true, "电缆工程量", "km"},
        {"技改工程", "通信工程", true, true, "安装工程量", "km"},
        {"检修工程", "变电工程", false, false, "检修工程量", "kVA"},
        {"检修工程", "架空线路", false, false, "检修工程量", "km"},
        {"检修工程", "通信工程", false, false, "检修工程量", "km"},
    };
    for (const auto &c : cases) {
        const PageLayout layout = pageLayout(QString::fromUtf8(c.kind), QString::fromUtf8(c.engineering));
        EXPECT_EQ(layout.buildingPage, c.building) << c.kind << c.engineering;
        EXPECT_EQ(layout.demolitionPage, c.demolition) << c.kind << c.engineering;
        EXPECT_EQ(layout.installationCaption, QString::fromUtf8(c.caption)) << c.kind << c.engineering;
        EXPECT_TRUE(layout.scaleLabel.endsWith(QString::fromUtf8(c.unit))) << c.kind << c.engineering;
    }
}

// writeTemplate appends .txt and writes UTF-8. readTemplate reads UTF-8 text and also accepts GBK
// bytes. A missing file gives an empty optional.
TEST(DescriptionTemplate, WritesUtf8WithTxtAndReadsGbk)
{
    QTemporaryDir folder;
    const QString written = ProjectInfo::writeTemplate(folder.filePath(u"工程描述模板_甲"_s), u"线路\n改造"_s);
    EXPECT_EQ(written, folder.filePath(u"工程描述模板_甲.txt"_s));
    EXPECT_EQ(readFile(written), u"线路\n改造"_s.toUtf8());
    EXPECT_EQ(ProjectInfo::readTemplate(written), u"线路\n改造"_s);
    // "线路" in GBK.
    ASSERT_TRUE(writeFile(folder.filePath(u"gbk.txt"_s), QByteArray("\xcf\xdf\xc2\xb7")));
    EXPECT_EQ(ProjectInfo::readTemplate(folder.filePath(u"gbk.txt"_s)), u"线路"_s);
    EXPECT_FALSE(ProjectInfo::readTemplate(folder.filePath(u"none.txt"_s)).has_value());
}

// Runs under a comma-decimal locale, so a number list written or read through the locale would
// differ from the point form expected below.
class NumberTextInCommaLocale : public CommaDecimalLocale
{
};

TEST_F(NumberTextInCommaLocale, ListsUsePointsWhateverTheLocale)
{
    const double values[] = {1.5, 100, 0.25};
    // Each value is written with two decimals and a point, and the values are joined by plain
    // commas.
    EXPECT_EQ(ProjectInfo::joinNumbers(values, 3), u"1.50,100.00,0.25"_s);
    double back[3] = {};
    ProjectInfo::splitNumbers(u"1.50,100.00,0.25"_s, back, 3);
    EXPECT_EQ(back[0], 1.5);
    EXPECT_EQ(back[1], 100.0);
    EXPECT_EQ(back[2], 0.25);
}

} // namespace
