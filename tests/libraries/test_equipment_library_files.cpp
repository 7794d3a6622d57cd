// The files of the equipment-material libraries: typed names, copies, the recycle bin and the
// exchange archives.
#include "core/store/PackageArchive.h"
#include "core/store/ProjectStore.h"
#include "libraries/equipment/EquipmentLibraryFiles.h"

#include "PipeWatch.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace Files = EquipmentLibraryFiles;

namespace {

// Each test starts from a fresh program folder holding one library, 甲.jgsc, whose content "library
// A" later checks use to prove that a refused operation left it untouched.
class EquipmentLibraryFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder path ends with a slash, so the tests add file names straight onto it.
        folder = fixture.appPath() + u"设备材料库/"_s;
        ASSERT_TRUE(writeFile(folder + u"甲.jgsc"_s, "library A"));
    }

    ProgramFolderFixture fixture;
    QString folder;
};

TEST_F(EquipmentLibraryFilesTest, TypedNamesAreTrimmedPlainFileNames)
{
    // Outer spaces are trimmed but inner ones are kept. A blank entry, anything holding ".." or a
    // backslash, and so anything that could reach outside the folder, gives an empty name.
    const struct {
        QString typed;
        QString name;
    } cases[] = {{u"  新库 2 "_s, u"新库 2"_s}, {u"   "_s, {}}, {u"../外面"_s, {}}, {u".."_s, {}}, {u"a\\b"_s, {}}};
    for (const auto &c : cases) {
        QString error;
        EXPECT_EQ(Files::libraryName(c.typed, &error), c.name) << c.typed.toStdString();
        // The error text is filled exactly when no name comes back, so callers can test either
        // one.
        EXPECT_EQ(error.isEmpty(), !c.name.isEmpty()) << c.typed.toStdString();
    }
}

// A copy replaces a library of the same name; deleting puts the file into the recycle bin.
TEST_F(EquipmentLibraryFilesTest, CopyAndRecycleBin)
{
    // 乙 already exists with other content, so the copy must overwrite it rather than fail.
    ASSERT_TRUE(writeFile(folder + u"乙.jgsc"_s, "old B"));
    QString error;
    ASSERT_TRUE(Files::copyLibrary(folder, u"甲"_s, u"乙"_s, &error)) << error.toStdString();
    EXPECT_EQ(readFile(folder + u"乙.jgsc"_s), "library A");
    // A source library that does not exist makes the copy fail, and no target file is left behind.
    EXPECT_FALSE(Files::copyLibrary(folder, u"无"_s, u"丙"_s, &error));
    EXPECT_FALSE(QFile::exists(folder + u"丙.jgsc"_s));

    ASSERT_TRUE(Files::moveToRecycleBin(folder, u"甲"_s, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folder + u"甲.jgsc"_s));
    // The recycle bin keeps each deleted library as an archive named after the library. Extracting
    // it must give back exactly the original file under its original name.
    const QString archive = ProjectStore::recycleBinFolder() + u"甲.rar"_s;
    ASSERT_TRUE(QFile::exists(archive));
    const QString out = fixture.appPath() + u"out/"_s;
    ASSERT_TRUE(QDir().mkpath(out));
    const PackageArchive::Extraction back = PackageArchive::extract(archive, out);
    EXPECT_EQ(back.files, QStringList{u"甲.jgsc"_s});
    EXPECT_EQ(readFile(out + u"甲.jgsc"_s), "library A");
}

// A new library from a file outside the folder; the folder is made when it is missing.
TEST_F(EquipmentLibraryFilesTest, NewLibraryFromAFile)
{
    // The source has a different extension. The copy is stored as <name>.jgsc whatever the source
    // file is called.
    const QString empty = fixture.documentsPath() + u"/空库.bsc"_s;
    ASSERT_TRUE(writeFile(empty, "empty library"));
    // This folder does not exist yet, so copyIntoLibrary has to create it before copying.
    const QString elsewhere = fixture.appPath() + u"新文件夹/"_s;
    QString error;
    ASSERT_TRUE(Files::copyIntoLibrary(empty, elsewhere, u"新库"_s, &error)) << error.toStdString();
    EXPECT_EQ(readFile(elsewhere + u"新库.jgsc"_s), "empty library");
    // The target name 甲 is taken, but because the source is missing the call fails before touching
    // the existing library.
    EXPECT_FALSE(Files::copyIntoLibrary(fixture.documentsPath() + u"/无.bsc"_s, folder, u"甲"_s, &error));
    EXPECT_EQ(readFile(folder + u"甲.jgsc"_s), "library A");
}

// An exported library imports under another name; of two libraries in one archive the one listed
// last is taken, and the library it replaces goes into the recycle bin first.
TEST_F(EquipmentLibraryFilesTest, ArchivesExchangeLibraries)
{
    // A real library file and a different database from the program directory give two contents
    // that can be told apart.
    const QString sample = QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库/2008华中送电装材.jgsc");
    const QString empty = QStringLiteral(KOVA_PROGRAM_DIR "/BZ/SCK.bsc");
    ASSERT_TRUE(QFile::copy(sample, folder + u"样本.jgsc"_s));
    const QString exported = fixture.documentsPath() + u"/样本.rar"_s;
    QString error;
    ASSERT_TRUE(Files::exportArchive(folder, u"样本"_s, exported, &error)) << error.toStdString();
    ASSERT_TRUE(Files::importArchive(fixture.dm(), exported, folder, u"导入"_s, &error)) << error.toStdString();
    EXPECT_EQ(readFile(folder + u"导入.jgsc"_s), readFile(sample));
    // Nothing by the name 导入 existed before, so this first import must not put anything in the
    // recycle bin.
    EXPECT_FALSE(QFile::exists(ProjectStore::recycleBinFolder() + u"导入.rar"_s));

    const QString two = fixture.documentsPath() + u"/two.rar"_s;
    // The entries are x.jgsc, then a text file, then y.jgsc. Only .jgsc entries count, and the
    // last one, y (the SCK.bsc content), is the one taken.
    ASSERT_TRUE(PackageArchive::write(two, {{u"x.jgsc"_s, sample}, {u"说明.txt"_s, sample}, {u"y.jgsc"_s, empty}},
                                      &error));
    // 导入 now exists with the sample's content, so this import must first put that content into the
    // recycle bin and then replace it.
    ASSERT_TRUE(Files::importArchive(fixture.dm(), two, folder, u"导入"_s, &error)) << error.toStdString();
    EXPECT_EQ(readFile(folder + u"导入.jgsc"_s), readFile(empty));
    const QString out = fixture.appPath() + u"out/"_s;
    ASSERT_TRUE(QDir().mkpath(out));
    const PackageArchive::Extraction binned =
        PackageArchive::extract(ProjectStore::recycleBinFolder() + u"导入.rar"_s, out);
    EXPECT_EQ(binned.files, QStringList{u"导入.jgsc"_s});
    EXPECT_EQ(readFile(out + u"导入.jgsc"_s), readFile(sample));
}

// An archive without a library file, or whose last one does not open as an equipment-material
// library (a text, a project, another kind of database), is refused and replaces nothing.
TEST_F(EquipmentLibraryFilesTest, AnArchiveWithoutALibraryReplacesNothing)
{
    const QString sample = QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库/2008华中送电装材.jgsc");
    const QString text = fixture.documentsPath() + u"/说明.txt"_s;
    ASSERT_TRUE(writeFile(text, "not a library"));
    const QString project = QStringLiteral(KOVA_PROGRAM_DIR "/BZ/XM.bxm");
    const QString softInfo = QStringLiteral(KOVA_PROGRAM_DIR "/BZ/SoftInfo.bxx");
    // In text.rar a valid library comes before the bad one. The importer judges only the last
    // .jgsc entry and does not fall back to an earlier one.
    const struct {
        QString archive;
        QList<PackageArchive::Member> entries;
        QString error;
    } cases[] = {
        {u"none.rar"_s, {{u"说明.txt"_s, text}}, u"［none.rar］中没有材料库文件（*.jgsc）。"_s},
        {u"text.rar"_s, {{u"样本.jgsc"_s, sample}, {u"文本.jgsc"_s, text}},
         u"［text.rar］中的［文本.jgsc］不是设备材料库，没有导入。"_s},
        {u"project.rar"_s, {{u"工程.jgsc"_s, project}}, u"［project.rar］中的［工程.jgsc］不是设备材料库，没有导入。"_s},
        {u"soft.rar"_s, {{u"软件.jgsc"_s, softInfo}}, u"［soft.rar］中的［软件.jgsc］不是设备材料库，没有导入。"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        const QString archive = fixture.documentsPath() + u"/"_s + c.archive;
        QString error;
        ASSERT_TRUE(PackageArchive::write(archive, c.entries, &error)) << error.toStdString();
        // Each refusal must leave the existing 甲 unchanged and produce the exact message given for
        // the case.
        EXPECT_FALSE(Files::importArchive(fixture.dm(), archive, folder, u"甲"_s, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(readFile(folder + u"甲.jgsc"_s), "library A");
    }
    // After all four refusals the recycle bin is still empty and the temp folder under the program
    // path holds no leftover extractions.
    EXPECT_EQ(QDir(ProjectStore::recycleBinFolder()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(fixture.appPath() + u"temp"_s).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(EquipmentLibraryFilesTest, APipeChosenAsTheArchiveIsRefusedWithoutWaiting)
{
    const QString pipe = fixture.documentsPath() + u"/管道.rar"_s;
    // PipeWatch makes a pipe at the path the archive would have. Reading from it could block
    // indefinitely.
    PipeWatch watch(pipe);
    ASSERT_TRUE(watch.isMade());
    QString error;
    // The import must fail and return on its own instead of waiting on the pipe. Its message names
    // the file, and the library folder is left with only 甲.jgsc.
    EXPECT_TRUE(watch.returnsByItself(
        [&] { EXPECT_FALSE(Files::importArchive(fixture.dm(), pipe, folder, u"导入"_s, &error)); }));
    EXPECT_TRUE(error.contains(u"管道.rar"_s)) << error.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{u"甲.jgsc"_s});
}

} // namespace
