#include "core/settings/ConfigSettings.h"
#include "core/settings/IniFile.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include "TestSupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

TEST(ConfigSettings, AMissingFileGivesEveryDefault)
{
    QTemporaryDir dir;
    const ConfigSettings s = ConfigSettings::load(ConfigSettings::filePath(dir.path() + u"/"_s));
    EXPECT_EQ(s.province, u"河南省"_s);
    EXPECT_EQ(s.city, u"郑州市"_s);
    EXPECT_EQ(s.priceDecimals, 2);
    EXPECT_EQ(s.amountDecimals, 0);
    EXPECT_TRUE(s.autoSave);
    EXPECT_TRUE(s.autoUpgrade);
    EXPECT_EQ(s.equipmentLibrary, u"2008华中送电装材"_s);
    EXPECT_FALSE(s.showQuotaNames);
    EXPECT_FALSE(s.autoGotoQuotaLibrary);
    EXPECT_FALSE(s.showMaterials);
    EXPECT_FALSE(s.adjustmentAutoFind);
    EXPECT_TRUE(s.externalProject.isEmpty());
    EXPECT_TRUE(s.splitMixes);
    EXPECT_EQ(s.templateSet, u"A4横向模板"_s);
    EXPECT_FALSE(s.printZeroMaterials);
    EXPECT_FALSE(s.separateFeeTables);
}

TEST(ConfigSettings, PresentKeysOverrideAndMissingOnesDefault)
{
    IniFile file;
    file.parse(u"[综合设置]\nSYSF=湖北省\nWSJG=4\nZDBC=0\nShowCJ=5\nDefSBCLK=库二\n"
               "[预览打印]\ndyDLQF=-1\n"_s);
    const ConfigSettings s = ConfigSettings::read(file);
    EXPECT_EQ(s.province, u"湖北省"_s);
    EXPECT_EQ(s.city, u"郑州市"_s);
    EXPECT_EQ(s.priceDecimals, 4);
    EXPECT_EQ(s.amountDecimals, 0);
    EXPECT_FALSE(s.autoSave);
    EXPECT_TRUE(s.showMaterials);       // any non-zero integer is true
    EXPECT_EQ(s.equipmentLibrary, u"库二"_s);
    EXPECT_TRUE(s.splitMixes);
    EXPECT_TRUE(s.separateFeeTables);
}

// Both shipped sets, landscape and portrait, are kept as stored; reports are looked for only in a
// set the program ships, so any other name reads as the landscape set.
TEST(ConfigSettings, ShippedTemplateSetsAreKeptAndOthersReadAsTheDefault)
{
    const std::pair<QString, QString> cases[] = {
        {u"A4坚向模板"_s, u"A4坚向模板"_s},
        {u"A4横向模板"_s, u"A4横向模板"_s},
        {u"A4纵向模板"_s, u"A4横向模板"_s},
        {u"../A4坚向模板"_s, u"A4横向模板"_s},
        {QString(), u"A4横向模板"_s},
    };
    for (const auto &[stored, read] : cases) {
        IniFile file;
        file.parse(u"[预览打印]\ndyBBMB="_s + stored + u'\n');
        EXPECT_EQ(ConfigSettings::read(file).templateSet, read) << stored.toStdString();
    }
}

TEST(ConfigSettings, DecimalsOutsideTheirRangeAreHeldToIt)
{
    IniFile file;
    file.parse(u"[综合设置]\nWSJG=1\nWSJE=40\n"_s);
    const ConfigSettings s = ConfigSettings::read(file);
    EXPECT_EQ(s.priceDecimals, 2);
    EXPECT_EQ(s.amountDecimals, 9);
}

TEST(ConfigSettings, TheDialogKeysRoundTripAndOtherKeysStay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    ASSERT_TRUE(writeFile(path, "[综合设置]\nDefSBCLK=库二\nExtItemPath=/tmp/a.kova\n"));
    ConfigSettings s = ConfigSettings::load(path);
    s.province = u"湖北省"_s;
    s.city = QString();
    s.priceDecimals = 3;
    s.amountDecimals = 2;
    s.autoSave = false;
    s.autoUpgrade = false;
    s.splitMixes = false;
    s.printZeroMaterials = true;
    s.separateFeeTables = true;
    IniFile file(path);
    ASSERT_TRUE(file.load());
    s.writeDialogKeys(file);
    ASSERT_TRUE(file.save());

    IniFile written(path);
    ASSERT_TRUE(written.load());
    EXPECT_EQ(written.keys(u"综合设置"_s), QStringList({u"DefSBCLK"_s, u"ExtItemPath"_s, u"SYSF"_s, u"SYCS"_s,
                                                       u"WSJG"_s, u"WSJE"_s, u"ZDBC"_s, u"AuUp"_s}));
    EXPECT_EQ(written.keys(u"材机设置"_s), QStringList({u"cjFJPB"_s}));
    EXPECT_EQ(written.keys(u"预览打印"_s), QStringList({u"dyBBMB"_s, u"dyDYWL"_s, u"dyDLQF"_s}));
    EXPECT_EQ(written.readString(u"综合设置"_s, u"ZDBC"_s), u"0"_s);
    EXPECT_EQ(written.readString(u"预览打印"_s, u"dyDYWL"_s), u"1"_s);

    const ConfigSettings back = ConfigSettings::read(written);
    EXPECT_EQ(back.province, u"湖北省"_s);
    EXPECT_TRUE(back.city.isEmpty());   // an empty city is written, not replaced by the default
    EXPECT_EQ(back.priceDecimals, 3);
    EXPECT_EQ(back.amountDecimals, 2);
    EXPECT_FALSE(back.autoSave);
    EXPECT_FALSE(back.autoUpgrade);
    EXPECT_FALSE(back.splitMixes);
    EXPECT_EQ(back.templateSet, u"A4横向模板"_s);
    EXPECT_TRUE(back.printZeroMaterials);
    EXPECT_TRUE(back.separateFeeTables);
    EXPECT_EQ(back.equipmentLibrary, u"库二"_s);
    EXPECT_EQ(back.externalProject, u"/tmp/a.kova"_s);
}

TEST(ConfigSettings, LoadingSetsTheProcessWideValues)
{
    const auto saved = std::make_tuple(UseProvince, UseCity, PriceDecimals, AmountDecimals, AutoSave, DefEquipLib);
    IniFile file;
    file.parse(u"[综合设置]\nSYSF=湖北省\nSYCS=武汉市\nWSJG=5\nWSJE=1\nZDBC=0\nDefSBCLK=库二\n"_s);
    ConfigSettings::read(file).applyToGlobals();
    EXPECT_EQ(UseProvince, u"湖北省"_s);
    EXPECT_EQ(UseCity, u"武汉市"_s);
    EXPECT_EQ(PriceDecimals, 5);
    EXPECT_EQ(AmountDecimals, 1);
    EXPECT_FALSE(AutoSave);
    EXPECT_EQ(DefEquipLib, u"库二"_s);
    std::tie(UseProvince, UseCity, PriceDecimals, AmountDecimals, AutoSave, DefEquipLib) = saved;
}

TEST(ConfigSettings, OptionTextsOfProjects)
{
    EXPECT_TRUE(optionTextToBool(u"-1"_s, false));
    EXPECT_TRUE(optionTextToBool(u"True"_s, false));
    EXPECT_FALSE(optionTextToBool(u"0"_s, true));
    EXPECT_FALSE(optionTextToBool(u"False"_s, true));
    EXPECT_TRUE(optionTextToBool(u"abc"_s, true));
    EXPECT_EQ(boolToOptionText(true), u"-1"_s);
    EXPECT_EQ(boolToOptionText(false), u"0"_s);
}

class ProjectOption : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_dir.filePath(u"project.db"_s);
        ASSERT_TRUE(makeDatabase(path, {u"create table GCCS (GCID integer, csName text, csValue text)"_s,
                                        u"insert into GCCS values (1, 'cjFJPB', '0')"_s,
                                        u"insert into GCCS values (1, 'other', '-1')"_s}));
        QString error;
        m_db = openSqliteConnection(u"project_option"_s, path, &error);
        ASSERT_TRUE(m_db.isOpen()) << error.toStdString();
    }
    void TearDown() override
    {
        m_db = {};
        closeSqliteConnection(u"project_option"_s);
    }
    int rows(int gcid)
    {
        QSqlQuery query(m_db);
        query.prepare(u"select count(*) from GCCS where GCID=? and csName='cjFJPB'"_s);
        query.addBindValue(gcid);
        query.exec();
        query.next();
        return query.value(0).toInt();
    }

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

TEST_F(ProjectOption, ReadsWritesAndReplacesTheSubProjectsRow)
{
    QString error;
    bool value = true;
    EXPECT_TRUE(readProjectSplitMixes(m_db, 1, &value, &error));
    EXPECT_FALSE(value);
    value = true;
    EXPECT_FALSE(readProjectSplitMixes(m_db, 2, &value, &error));   // no row: value kept
    EXPECT_TRUE(value);

    ASSERT_TRUE(writeProjectSplitMixes(m_db, 1, true, &error)) << error.toStdString();
    ASSERT_TRUE(writeProjectSplitMixes(m_db, 2, false, &error)) << error.toStdString();
    EXPECT_EQ(rows(1), 1);
    EXPECT_EQ(rows(2), 1);
    EXPECT_TRUE(readProjectSplitMixes(m_db, 1, &value, &error));
    EXPECT_TRUE(value);
    EXPECT_TRUE(readProjectSplitMixes(m_db, 2, &value, &error));
    EXPECT_FALSE(value);
}

TEST_F(ProjectOption, AFailedInsertKeepsTheOldRow)
{
    QSqlQuery query(m_db);
    ASSERT_TRUE(query.exec(u"create trigger no_insert before insert on GCCS begin select raise(abort, 'refused'); end"_s));
    QString error;
    EXPECT_FALSE(writeProjectSplitMixes(m_db, 1, true, &error));
    EXPECT_TRUE(error.contains(u"refused"_s));
    EXPECT_EQ(rows(1), 1);
    EXPECT_TRUE(m_db.transaction());   // nothing left open
    m_db.rollback();
}

} // namespace
