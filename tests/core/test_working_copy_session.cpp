// A data file edited through a working copy: extract, open, save, close, and what happens to
// the edits when packing fails, is cancelled or the session simply goes.
#include "core/data/SqliteConnection.h"
#include "core/data/WorkingCopySession.h"
#include "core/data/uDM.h"

#include "CancellingJobRunner.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A library file in the program folder holding table T with the row 'old'.
class WorkingCopySessionTest : public ::testing::Test
{
protected:
    void SetUp() override { writeLibrary(); }

    // Builds a plain SQLite database in the program folder and packs it into library.jgsc through
    // the data manager; the table-driven test calls it again before each case so every case starts
    // from a freshly packed file holding only 'old'.
    void writeLibrary()
    {
        const QString database = fixture.appPath() + u"library.db"_s;
        ASSERT_TRUE(makeDatabase(database, {u"create table T(x text)"_s, u"insert into T values('old')"_s}));
        ASSERT_TRUE(fixture.dm().EncDataFile(database, file, true, &error)) << error.toStdString();
    }

    // Reads through the data manager from the packed file, not from the working copy, so it shows
    // only what a save or close actually wrote.
    QStringList packedRows(const QString &container)
    {
        return readPackedLines(fixture.dm(), container, u"select x from T order by rowid"_s);
    }
    // Working copies are the *.lsdt files in UserDataPath; tests use this list to check that a
    // session leaves none behind.
    QStringList workingCopies() const
    {
        return QDir(UserDataPath).entryList({u"*.lsdt"_s}, QDir::Files);
    }
    // The statement helper returns an error message, so an empty message means the row went into
    // the working copy.
    static bool insert(const WorkingCopySession &session, const QString &value)
    {
        return statementError(session.database(), u"insert into T values(?)"_s, {value}).isEmpty();
    }
    // A folder where the file was: no packed file can take its place.
    void blockFile()
    {
        ASSERT_TRUE(QFile::remove(file));
        // The directory gets a subfolder so it is not empty; unblockFile removes it recursively to
        // free the path again.
        ASSERT_TRUE(QDir().mkpath(file + u"/blocked"_s));
    }
    void unblockFile() { ASSERT_TRUE(QDir(file).removeRecursively()); }

    ProgramFolderFixture fixture;
    QString file = fixture.appPath() + u"library.jgsc"_s;
    QString error;
};

TEST_F(WorkingCopySessionTest, SavingKeepsTheSessionOpenAndClosingPacksAndRemovesTheCopy)
{
    WorkingCopySession session(fixture.dm());
    // The file is given as a relative "./" path, yet file() reports the full path in the program
    // folder.
    ASSERT_TRUE(session.open(u"./library.jgsc"_s, &error)) << error.toStdString();
    EXPECT_EQ(session.file(), file);
    const QString copy = session.workingCopy();
    // While the session is open there is exactly one working copy on disk, and it is this
    // session's.
    EXPECT_EQ(workingCopies(), QStringList{QFileInfo(copy).fileName()});

    ASSERT_TRUE(insert(session, u"saved"_s));
    // Saving packs the working copy into the file but keeps the session and its connection open
    // for more edits.
    ASSERT_TRUE(session.save(&error)) << error.toStdString();
    EXPECT_EQ(packedRows(file), (QStringList{u"old"_s, u"saved"_s}));
    ASSERT_TRUE(session.isOpen());

    ASSERT_TRUE(insert(session, u"closed"_s));
    // Closing packs the edits made since the save, closes the connection and deletes the working
    // copy.
    ASSERT_TRUE(session.close(&error)) << error.toStdString();
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(session.database().isValid());
    EXPECT_TRUE(workingCopies().isEmpty());
    EXPECT_EQ(packedRows(file), (QStringList{u"old"_s, u"saved"_s, u"closed"_s}));
}

TEST_F(WorkingCopySessionTest, AFileThatCannotBeOpenedIsReportedAndLeavesNothing)
{
    ASSERT_TRUE(writeFile(fixture.appPath() + u"damaged.jgsc"_s, "not a container"));
    // One file does not exist and the other is not a container; both must fail, name the file in
    // the error and leave no working copy.
    for (const QString &name : {u"missing.jgsc"_s, u"damaged.jgsc"_s}) {
        WorkingCopySession session(fixture.dm());
        EXPECT_FALSE(session.open(fixture.appPath() + name, &error)) << name.toStdString();
        EXPECT_TRUE(error.contains(name)) << error.toStdString();
        EXPECT_FALSE(session.isOpen());
        EXPECT_TRUE(workingCopies().isEmpty());
    }
}

TEST_F(WorkingCopySessionTest, AnOpenSessionRefusesToOpenAnother)
{
    WorkingCopySession session(fixture.dm());
    ASSERT_TRUE(session.open(file, &error));
    const QString copy = session.workingCopy();
    // Both a second open and an adopt are refused while a session is open, and the existing
    // working copy stays the same.
    EXPECT_FALSE(session.open(file, &error));
    EXPECT_FALSE(session.adopt(file, UserDataPath + u"other.lsdt"_s, &error));
    EXPECT_EQ(session.workingCopy(), copy);
    ASSERT_TRUE(session.close(&error));
    EXPECT_TRUE(workingCopies().isEmpty());
}

TEST_F(WorkingCopySessionTest, AFailedSaveKeepsTheFileAndTheEditsAndSucceedsOnceTheWayIsFree)
{
    WorkingCopySession session(fixture.dm());
    ASSERT_TRUE(session.open(file, &error));
    ASSERT_TRUE(insert(session, u"new"_s));
    // With a directory where the file was, neither save nor close can pack; the directory is still
    // there afterwards, so nothing was written over it.
    blockFile();
    EXPECT_FALSE(session.save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(session.close(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(file).isDir());

    // Reopened on the same copy: the edits are there and the session goes on.
    ASSERT_TRUE(session.isOpen());
    // After the failed close the session is still open on the same copy, which still holds the
    // unsaved row.
    EXPECT_EQ(readCount(session.database(), u"select count(*) from T where x='new'"_s), 1);
    ASSERT_TRUE(insert(session, u"after"_s));
    unblockFile();
    // Once the path is free, one close packs both the edit from before the failure and the one
    // after it.
    ASSERT_TRUE(session.close(&error)) << error.toStdString();
    EXPECT_EQ(packedRows(file), (QStringList{u"old"_s, u"new"_s, u"after"_s}));
    EXPECT_TRUE(workingCopies().isEmpty());
}

TEST_F(WorkingCopySessionTest, ACancelledCloseLeavesTheFileAsItWasAndTheSessionOpen)
{
    const QByteArray before = readFile(file);
    WorkingCopySession session(fixture.dm());
    ASSERT_TRUE(session.open(file, &error));
    ASSERT_TRUE(insert(session, u"new"_s));
    {
        // While this runner exists, the close is cancelled and fails with the message checked
        // below; once it goes out of scope the later close goes through.
        const CancellingJobRunner runner;
        EXPECT_FALSE(session.close(&error));
    }
    EXPECT_TRUE(error.startsWith(u"已取消写入文件"_s)) << error.toStdString();
    // The packed file is byte for byte what it was before the session opened, so a cancelled close
    // writes nothing.
    EXPECT_EQ(readFile(file), before);
    ASSERT_TRUE(session.isOpen());
    // Two rows: 'old' from the file and 'new' from this session, still in the working copy.
    EXPECT_EQ(readCount(session.database(), u"select count(*) from T"_s), 2);
    ASSERT_TRUE(session.close(&error)) << error.toStdString();
    EXPECT_EQ(packedRows(file), (QStringList{u"old"_s, u"new"_s}));
}

TEST_F(WorkingCopySessionTest, SavingToAnotherFileLeavesTheSessionsFile)
{
    const QString other = fixture.appPath() + u"other.jgsc"_s;
    WorkingCopySession session(fixture.dm());
    ASSERT_TRUE(session.open(file, &error));
    ASSERT_TRUE(insert(session, u"new"_s));
    // saveTo packs into another file only; the session keeps its own file, which still holds just
    // 'old'.
    ASSERT_TRUE(session.saveTo(other, &error)) << error.toStdString();
    EXPECT_EQ(session.file(), file);
    EXPECT_EQ(packedRows(other), (QStringList{u"old"_s, u"new"_s}));
    EXPECT_EQ(packedRows(file), QStringList{u"old"_s});
    // Discarding drops the working copy without packing, so the edit never reaches the session's
    // file.
    session.discard();
}

TEST_F(WorkingCopySessionTest, ASessionThatGoesWhileOpenPacksItsEdits)
{
    {
        // The session goes out of scope while open, and its destructor packs the edit and removes
        // the working copy.
        WorkingCopySession session(fixture.dm());
        ASSERT_TRUE(session.open(file, &error));
        ASSERT_TRUE(insert(session, u"new"_s));
    }
    EXPECT_EQ(packedRows(file), (QStringList{u"old"_s, u"new"_s}));
    EXPECT_TRUE(workingCopies().isEmpty());
}

TEST_F(WorkingCopySessionTest, ASessionThatGoesAndCannotPackKeepsItsWorkingCopy)
{
    QString copy;
    {
        WorkingCopySession session(fixture.dm());
        ASSERT_TRUE(session.open(file, &error));
        ASSERT_TRUE(insert(session, u"new"_s));
        copy = session.workingCopy();
        // The destructor runs with the path blocked, so it cannot pack; the working copy is kept
        // and still holds the row, and the test removes it itself.
        blockFile();
    }
    ASSERT_TRUE(QFile::exists(copy));
    {
        const OpenedDatabase kept(copy);
        EXPECT_EQ(readCount(kept.connection(), u"select count(*) from T where x='new'"_s), 1);
    }
    QFile::remove(copy);
}

TEST_F(WorkingCopySessionTest, ReleasingKeepsTheCopyUnpackedAndDiscardingRemovesIt)
{
    WorkingCopySession session(fixture.dm());
    ASSERT_TRUE(session.open(file, &error));
    ASSERT_TRUE(insert(session, u"new"_s));
    const QString released = session.workingCopy();
    // Releasing closes the session but leaves the unpacked working copy on disk, where adopt can
    // take it up again for the same file.
    session.release();
    EXPECT_FALSE(session.isOpen());
    EXPECT_TRUE(QFile::exists(released));

    ASSERT_TRUE(session.adopt(file, released, &error)) << error.toStdString();
    EXPECT_EQ(readCount(session.database(), u"select count(*) from T"_s), 2);
    // Discarding after adopt deletes the adopted copy, and the file still has only its original
    // row.
    session.discard();
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(QFile::exists(released));
    EXPECT_EQ(packedRows(file), QStringList{u"old"_s});
}

TEST_F(WorkingCopySessionTest, AnAdoptedCopyThatDoesNotOpenStaysWithItsOwner)
{
    const QString notADatabase = UserDataPath + u"foreign.lsdt"_s;
    // A directory named like a working copy cannot be opened as a database; adopt fails and leaves
    // the directory where it was.
    ASSERT_TRUE(QDir().mkpath(notADatabase));
    WorkingCopySession session(fixture.dm());
    EXPECT_FALSE(session.adopt(file, notADatabase, &error));
    EXPECT_FALSE(session.isOpen());
    EXPECT_TRUE(QFileInfo(notADatabase).isDir());
    ASSERT_TRUE(QDir().rmdir(notADatabase));
}

} // namespace

// A save with nothing changed since the file was opened or last saved leaves the file alone; any change to the copy, or to the file from elsewhere, or a save into another
// file in between, packs again.
TEST_F(WorkingCopySessionTest, ASaveWithNothingChangedSinceOpeningOrTheLastSaveLeavesTheFile)
{
    const QString other = fixture.appPath() + u"other.jgsc"_s;
    // between runs after opening, or after a first save, and before the save being checked; packed
    // says whether that save must rewrite the file.
    struct Case {
        const char *name;
        std::function<void(WorkingCopySession &)> between;
        bool packed;
    };
    const std::vector<Case> cases = {
        {"nothing", [](WorkingCopySession &) {}, false},
        {"a row rewritten with its own value",
         [](WorkingCopySession &s) { ASSERT_TRUE(statementError(s.database(), u"update T set x=x"_s).isEmpty()); },
         false},
        {"a row added", [](WorkingCopySession &s) { ASSERT_TRUE(insert(s, u"new"_s)); }, true},
        {"a table added",
         [](WorkingCopySession &s) { ASSERT_TRUE(statementError(s.database(), u"create table U(y)"_s).isEmpty()); },
         true},
        {"the file written from elsewhere", [this](WorkingCopySession &) { ASSERT_TRUE(writeFile(file, "other")); },
         true},
        {"a row added through another connection",
         [](WorkingCopySession &s) {
             QString failure;
             const QSqlDatabase second = openSqliteConnection(u"another"_s, s.workingCopy(), &failure);
             // A second connection named "another" writes to the working copy file directly,
             // outside the session's own connection.
             EXPECT_EQ(statementError(second, u"insert into T(x) values('other')"_s), QString()) << failure.toStdString();
             closeSqliteConnection(u"another"_s);
         },
         true},
        {"a byte of the copy changed behind SQLite, its header kept",
         [](WorkingCopySession &s) {
             // The file system's clock is coarse: a write at once after opening could keep the time.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             // The last byte has its lowest bit flipped, so the size and the header at the start
             // of the file stay as they were and only the content differs.
             QFile copy(s.workingCopy());
             ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
             ASSERT_TRUE(copy.seek(copy.size() - 1));
             const char last = copy.read(1).at(0);
             ASSERT_TRUE(copy.seek(copy.size() - 1));
             ASSERT_EQ(copy.write(QByteArray(1, char(last ^ 1))), 1);
         },
         true},
        {"a save into another file", [&](WorkingCopySession &s) { ASSERT_TRUE(s.saveTo(other, &error)); }, true},
    };
    // Each case runs twice, once straight after opening and once after a first save.
    for (const bool savedFirst : {false, true}) {
        for (const Case &test : cases) {
            SCOPED_TRACE(std::string(test.name) + (savedFirst ? ", after a save" : ", after opening"));
            writeLibrary();
            WorkingCopySession session(fixture.dm());
            ASSERT_TRUE(session.open(file, &error)) << error.toStdString();
            if (savedFirst) {
                ASSERT_TRUE(session.save(&error)) << error.toStdString();
            }
            // A pack replaces the file, so the test takes a changed inode as the sign that the
            // save packed and an unchanged one as the file left alone.
            const quint64 before = inodeOf(file);
            test.between(session);
            ASSERT_TRUE(session.save(&error)) << error.toStdString();
            EXPECT_EQ(inodeOf(file) != before, test.packed);
            // Whether packed or not, the file must still read back with rows.
            EXPECT_FALSE(packedRows(file).isEmpty());
            // Discarding drops the working copy so the next case's writeLibrary starts without an
            // open session on the file.
            session.discard();
        }
    }
    QFile::remove(other);
}
