#include "core/data/AttachedDatabase.h"
#include "core/data/AttachedWorkingCopy.h"
#include "core/data/FirstValue.h"
#include "core/data/KeptAttachments.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include "TestSupport.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AttachTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // project.lsdt becomes the main database of the connection; its empty GCL table lets a
        // test show main still answers after libraries are unlinked.
        ASSERT_TRUE(makeDatabase(path(QStringLiteral("project.lsdt")), {QStringLiteral("create table GCL (ID integer)")}));
        // This file name carries a single quote, so every attach of it also checks that a quote
        // inside the path is handled. It and quota2.bde both hold a deB table with different rows
        // (A1-1, B2-2), which shows which file an unqualified name reaches.
        ASSERT_TRUE(makeDatabase(path(QStringLiteral("o'quota.bde")),
                                 {QStringLiteral("create table deB (BH text)"), QStringLiteral("insert into deB values ('A1-1')")}));
        ASSERT_TRUE(makeDatabase(path(QStringLiteral("quota2.bde")),
                                 {QStringLiteral("create table deB (BH text)"), QStringLiteral("insert into deB values ('B2-2')")}));
        ASSERT_TRUE(makeDatabase(path(QStringLiteral("lib.jgsc")),
                                 {QStringLiteral("create table SCB (MC text)"), QStringLiteral("insert into SCB values ('钢芯铝绞线')")}));
        QString error;
        m_db = openSqliteConnection(QStringLiteral("project"), path(QStringLiteral("project.lsdt")), &error);
        ASSERT_TRUE(m_db.isOpen());
        // Recording the notifier lets tests assert whether any message was shown and what it said.
        m_dm.setNotifier(&m_notifier);
        // UserDataPath is process-wide; pointing it at a fresh folder for each test means
        // workingCopies counts only the copies this test made.
        UserDataPath = path(QStringLiteral("work/"));
        QDir().mkpath(UserDataPath);
    }
    void TearDown() override
    {
        // The handle is dropped before the named connection is closed, so no QSqlDatabase copy is
        // still in use when Qt removes it.
        m_db = QSqlDatabase();
        closeSqliteConnection(QStringLiteral("project"));
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QStringList workingCopies() const { return QDir(UserDataPath).entryList(QDir::Files); }
    // Aliases in the order SQLite lists them: main first, then each attached database in attach
    // order.
    QStringList attachedNames()
    {
        QSqlQuery query(m_db);
        QStringList names;
        if (runStatement(query, QStringLiteral("select name from pragma_database_list"), {}, nullptr)) {
            while (query.next())
                names.append(query.value(0).toString());
        }
        return names;
    }

    QString firstValue(const QString &sql)
    {
        // The error text is not asked for; any failure, including an unknown alias or table, comes
        // back as the "<error>" sentinel the tests compare against.
        const std::optional<QVariant> value = ::firstValue(m_db, sql, {}, nullptr);
        return value ? value->toString() : QStringLiteral("<error>");
    }

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // The data module is built with the test passwords; its notifier is set in SetUp, after
    // construction.
    TDM m_dm{testPasswords()};
    RecordingNotifier m_notifier;
};

TEST_F(AttachTest, AttachedDatabaseIsReachedByAliasWhateverItsPath)
{
    QString error;
    ASSERT_TRUE(TDM::AttachDatabase(m_db, path(QStringLiteral("o'quota.bde")), QStringLiteral("sys"), &error))
        << error.toStdString();
    EXPECT_EQ(firstValue(QStringLiteral("select BH from sys.deB")), QStringLiteral("A1-1"));
    ASSERT_TRUE(TDM::DetachDatabase(m_db, QStringLiteral("sys"), &error));
    // Once detached, the alias no longer resolves, so the same query now fails.
    EXPECT_EQ(firstValue(QStringLiteral("select BH from sys.deB")), QStringLiteral("<error>"));
    // A missing file must fail the attach rather than come into being as an empty database.
    EXPECT_FALSE(TDM::AttachDatabase(m_db, path(QStringLiteral("missing.bde")), QStringLiteral("x"), &error));
}

TEST_F(AttachTest, LinkingAgainReplacesTheTablesOfTheSameName)
{
    // LinkTable attaches without an alias the caller uses: the tables are read by their bare
    // names.
    m_dm.LinkTable(m_db, path(QStringLiteral("o'quota.bde")));
    EXPECT_EQ(firstValue(QStringLiteral("select BH from deB")), QStringLiteral("A1-1"));
    // The SC prefix is passed as the test gives it; the test expects SCB to be readable by its
    // bare name afterwards.
    m_dm.LinkTable(m_db, QStringLiteral("SC") + path(QStringLiteral("lib.jgsc")));
    m_dm.LinkTable(m_db, path(QStringLiteral("quota2.bde")));
    // A single B2-2 shows that the bare deB now reaches only the second quota file.
    EXPECT_EQ(firstValue(QStringLiteral("select group_concat(BH) from deB")), QStringLiteral("B2-2"));
    EXPECT_EQ(firstValue(QStringLiteral("select MC from SCB")), QStringLiteral("钢芯铝绞线"));
    // Three entries are main, quota2.bde and lib.jgsc: the first quota file was replaced, not left
    // attached beside the second.
    EXPECT_EQ(firstValue(QStringLiteral("select count(*) from pragma_database_list")), QStringLiteral("3"));
}

TEST_F(AttachTest, DeleteLinkTableUnlinksEveryLibrary)
{
    m_dm.LinkTable(m_db, path(QStringLiteral("o'quota.bde")));
    m_dm.LinkTable(m_db, QStringLiteral("SC") + path(QStringLiteral("lib.jgsc")));
    // Expected to take away both linked libraries at once, leaving main usable and showing no
    // message.
    m_dm.DeleteLinkTable(m_db);
    EXPECT_EQ(firstValue(QStringLiteral("select count(*) from pragma_database_list")), QStringLiteral("1"));
    EXPECT_EQ(firstValue(QStringLiteral("select count(*) from GCL")), QStringLiteral("0"));
    EXPECT_TRUE(m_notifier.messages.isEmpty());
}

TEST_F(AttachTest, LinkingAMissingLibraryThrows)
{
    // A missing library throws rather than returning a flag.
    EXPECT_THROW(m_dm.LinkTable(m_db, path(QStringLiteral("none.bde"))), DatabaseError);
}

TEST_F(AttachTest, AttachedDatabaseLastsAsLongAsTheObject)
{
    {
        // The guard attaches in its constructor and, as the next check after the scope shows,
        // detaches when destroyed.
        const AttachedDatabase quota(m_db, path(QStringLiteral("o'quota.bde")), QStringLiteral("book"));
        ASSERT_TRUE(quota.attached()) << quota.error().toStdString();
        EXPECT_EQ(firstValue(QStringLiteral("select BH from book.deB")), QStringLiteral("A1-1"));
    }
    // After the scope only main is left.
    EXPECT_EQ(firstValue(QStringLiteral("select count(*) from pragma_database_list")), QStringLiteral("1"));
}

// A guard that could not attach leaves alone whatever holds its alias.
TEST_F(AttachTest, AttachedDatabaseThatFailsSaysWhyAndDetachesNothing)
{
    // book is held by lib.jgsc for the whole test; each case below then tries to take the same
    // alias.
    const AttachedDatabase library(m_db, path(QStringLiteral("lib.jgsc")), QStringLiteral("book"));
    ASSERT_TRUE(library.attached());
    const struct {
        const char *file;
        const char *reason;
    } cases[] = {{"none.bde", "none.bde"}, {"quota2.bde", "already in use"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        {
            const AttachedDatabase other(m_db, path(QString::fromUtf8(c.file)), QStringLiteral("book"));
            EXPECT_FALSE(other.attached());
            EXPECT_TRUE(other.error().contains(QString::fromUtf8(c.reason))) << other.error().toStdString();
        }
        // After the failed guard is destroyed, book still reads the library, so the guard did not
        // detach an alias it never got.
        EXPECT_EQ(firstValue(QStringLiteral("select MC from book.SCB")), QStringLiteral("钢芯铝绞线"));
    }
}

// A library is read through a working copy attached under an alias; when the guard ends the
// alias is gone, the copy removed and the library file untouched.
TEST_F(AttachTest, AttachedWorkingCopyReadsTheLibraryAndLeavesNothingBehind)
{
    const QString library = path(QStringLiteral("packed.bde"));
    // EncDataFile packs the quota database into packed.bde, the library the working copy is made
    // from.
    ASSERT_TRUE(m_dm.EncDataFile(path(QStringLiteral("o'quota.bde")), library, false));
    // The packed bytes are kept so the end of the test can prove the library file was never
    // written.
    const QByteArray packed = readFile(library);
    {
        const AttachedWorkingCopy copy(m_dm, m_db, library, QStringLiteral("book"));
        ASSERT_TRUE(copy.attached()) << copy.error().toStdString();
        EXPECT_EQ(firstValue(QStringLiteral("select BH from book.deB")), QStringLiteral("A1-1"));
        // While the guard lives there is exactly one working copy in the work folder.
        EXPECT_EQ(workingCopies().size(), 1);
    }
    EXPECT_EQ(firstValue(QStringLiteral("select count(*) from pragma_database_list")), QStringLiteral("1"));
    EXPECT_EQ(workingCopies(), QStringList());
    EXPECT_EQ(readFile(library), packed);
}

// Whatever keeps the library from being attached is said, naming the file where the file is the
// cause, and leaves no alias and no working copy.
TEST_F(AttachTest, AttachedWorkingCopyThatCannotBeHadSaysWhy)
{
    const QString library = path(QStringLiteral("packed.bde"));
    ASSERT_TRUE(m_dm.EncDataFile(path(QStringLiteral("o'quota.bde")), library, false));
    // lib.jgsc is packed and then renamed to .bde, so its extension no longer matches the kind it
    // was packed as.
    const QString otherKind = path(QStringLiteral("packed.jgsc"));
    ASSERT_TRUE(m_dm.EncDataFile(path(QStringLiteral("lib.jgsc")), otherKind, false));
    ASSERT_TRUE(QFile::rename(otherKind, path(QStringLiteral("renamed.bde"))));
    const struct {
        const char *file;
        bool aliasTaken;
        const char *reason;
    } cases[] = {{"none.bde", false, "不存在"},
                 {"quota2.bde", false, "无法打开"},  // a database, not a packed library
                 {"renamed.bde", false, "无法打开"}, // packed as another kind
                 {"packed.bde", true, "already in use"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QString error;
        // Only the last case attaches lib.jgsc under book first, so that case fails on the alias
        // and not on the file.
        if (c.aliasTaken) {
            ASSERT_TRUE(TDM::AttachDatabase(m_db, path(QStringLiteral("lib.jgsc")), QStringLiteral("book"), &error));
        }
        {
            const AttachedWorkingCopy copy(m_dm, m_db, path(QString::fromUtf8(c.file)), QStringLiteral("book"));
            EXPECT_FALSE(copy.attached());
            EXPECT_TRUE(copy.error().contains(QString::fromUtf8(c.reason))) << copy.error().toStdString();
            // When the alias is the cause, the message need not name the file.
            if (!c.aliasTaken) {
                EXPECT_TRUE(copy.error().contains(QString::fromUtf8(c.file))) << copy.error().toStdString();
            }
        }
        // No working copy is left in any case, including the last, where the library itself was
        // fine.
        EXPECT_EQ(workingCopies(), QStringList());
        if (c.aliasTaken) {
            EXPECT_EQ(firstValue(QStringLiteral("select MC from book.SCB")), QStringLiteral("钢芯铝绞线"));
            // Detaching here lets the next case start with main alone.
            ASSERT_TRUE(TDM::DetachDatabase(m_db, QStringLiteral("book"), &error));
        }
        EXPECT_EQ(firstValue(QStringLiteral("select count(*) from pragma_database_list")), QStringLiteral("1"));
    }
}

// Readers that only read share one working copy of an unchanged library: extracted once, kept
// while the data module lives, extracted again when the library changes on disk or the copy is
// gone, and removed when the data module ends.
TEST_F(AttachTest, SharedWorkingCopyFollowsTheLibraryOnDisk)
{
    const QString library = path(QStringLiteral("packed.bde"));
    ASSERT_TRUE(m_dm.EncDataFile(path(QStringLiteral("o'quota.bde")), library, false));
    // The guard dies as the lambda returns, so book is free again after each call. The pair holds
    // the copy path and the value read, so two calls can be compared whole.
    const auto readShared = [&](TDM &dm) {
        const AttachedWorkingCopy copy(dm, m_db, library, QStringLiteral("book"),
                                       AttachedWorkingCopy::Copy::SharedForReading);
        EXPECT_TRUE(copy.attached()) << copy.error().toStdString();
        return std::make_pair(copy.workingCopy(), firstValue(QStringLiteral("select BH from book.deB")));
    };
    {
        TDM dm(testPasswords());
        const auto first = readShared(dm);
        EXPECT_EQ(first.second, QStringLiteral("A1-1"));
        // An equal pair means the same working copy was reused rather than extracted again.
        EXPECT_EQ(readShared(dm), first);
        EXPECT_EQ(workingCopies().size(), 1);

        // Another library packed over it, the same size or not.
        ASSERT_TRUE(dm.EncDataFile(path(QStringLiteral("quota2.bde")), library, false));
        const auto changed = readShared(dm);
        EXPECT_EQ(changed.second, QStringLiteral("B2-2"));
        // The changed library gets a copy at a new path, yet the count stays at one, so the old
        // copy went.
        EXPECT_NE(changed.first, first.first);
        EXPECT_EQ(workingCopies().size(), 1);

        // Deleting the shared copy from disk behind the module's back; the next read must extract
        // it again.
        ASSERT_TRUE(QFile::remove(changed.first));
        EXPECT_EQ(readShared(dm).second, QStringLiteral("B2-2"));

        // A reader of its own copy neither takes nor removes the shared one.
        {
            const AttachedWorkingCopy own(dm, m_db, library, QStringLiteral("own"));
            // A copy of its own differs from the shared one, and both exist at once, giving two
            // files.
            EXPECT_NE(own.workingCopy(), readShared(dm).first);
            EXPECT_EQ(workingCopies().size(), 2);
        }
        EXPECT_EQ(workingCopies().size(), 1);

        // With the library gone, a shared read fails with the not-found message.
        ASSERT_TRUE(QFile::remove(library));
        const AttachedWorkingCopy missing(dm, m_db, library, QStringLiteral("book"),
                                          AttachedWorkingCopy::Copy::SharedForReading);
        EXPECT_FALSE(missing.attached());
        EXPECT_TRUE(missing.error().contains(QStringLiteral("不存在"))) << missing.error().toStdString();
    }
    // Destroying dm is expected to remove the shared copy it kept.
    EXPECT_EQ(workingCopies(), QStringList());
    EXPECT_EQ(firstValue(QStringLiteral("select count(*) from pragma_database_list")), QStringLiteral("1"));
}

TEST_F(AttachTest, FailingStatementIsShownAndReported)
{
    // A failing statement returns false and shows exactly one message naming the table, under the
    // caption checked below.
    EXPECT_FALSE(m_dm.ExecSQL(m_db, QStringLiteral("insert into NoSuchTable values (1)")));
    ASSERT_EQ(m_notifier.messages.size(), 1);
    EXPECT_TRUE(m_notifier.messages.first().contains(QStringLiteral("NoSuchTable")));
    EXPECT_EQ(m_notifier.captions.first(), QStringLiteral("提示"));
    // Values in the list bind to the ? placeholders in order.
    EXPECT_TRUE(m_dm.ExecSQL(m_db, QStringLiteral("insert into GCL values (?)"), {42}));
    EXPECT_EQ(firstValue(QStringLiteral("select ID from GCL")), QStringLiteral("42"));
}

TEST_F(AttachTest, OpenSqlThrowsOnError)
{
    QSqlQuery query(m_db);
    // OpenSql throws DatabaseError on failure rather than returning a flag; on success the query
    // is left positioned before the first row.
    EXPECT_THROW(m_dm.OpenSql(query, QStringLiteral("select * from NoSuchTable")), DatabaseError);
    m_dm.OpenSql(query, QStringLiteral("select count(*) from GCL where ID=?"), {1});
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
}

// A library let go stays attached, from the same working copy, for the next reader of the
// unchanged file, under its alias or, where any alias serves, under whatever alias it has.
TEST_F(AttachTest, AKeptLibraryServesTheNextReaderOfTheUnchangedFile)
{
    const QString library = path(QStringLiteral("packed.bde"));
    ASSERT_TRUE(m_dm.EncDataFile(path(QStringLiteral("o'quota.bde")), library, false));
    // Only the raw pointer is kept while the returned handle goes, so later equality checks rely
    // on KeptAttachments holding the object.
    const AttachedWorkingCopy *first = KeptAttachments::attach(m_dm, m_db, library, QStringLiteral("book")).get();
    ASSERT_TRUE(first->attached()) << first->error().toStdString();
    const QStringList copies = workingCopies();
    EXPECT_EQ(attachedNames(), (QStringList{QStringLiteral("main"), QStringLiteral("book")}));

    // A second reader of the unchanged file gets back the same object.
    EXPECT_EQ(KeptAttachments::attach(m_dm, m_db, library, QStringLiteral("book")).get(), first);
    // With Alias::Any, a reader asking for calc gets the library still under book; the alias list
    // stays unchanged.
    EXPECT_EQ(KeptAttachments::attach(m_dm, m_db, library, QStringLiteral("calc"), KeptAttachments::Alias::Any).get(),
              first);
    EXPECT_EQ(workingCopies(), copies);
    EXPECT_EQ(attachedNames(), (QStringList{QStringLiteral("main"), QStringLiteral("book")}));

    // Changed on disk: a fresh copy, under the alias the reader asks for.
    ASSERT_TRUE(m_dm.EncDataFile(path(QStringLiteral("quota2.bde")), library, false));
    // The file changed on disk, so a new working copy is attached under book, and book reads the
    // new rows.
    const auto changed = KeptAttachments::attach(m_dm, m_db, library, QStringLiteral("book"));
    ASSERT_TRUE(changed->attached()) << changed->error().toStdString();
    EXPECT_EQ(firstValue(QStringLiteral("select BH from book.deB")), QStringLiteral("B2-2"));
}

// Nothing else attached to the connection is ever hidden by a kept library with tables of the
// same names, and an alias never reads the file it read before.
TEST_F(AttachTest, AKeptLibraryGoesBeforeAnythingElseIsAttached)
{
    const QString library = path(QStringLiteral("packed.bde"));
    ASSERT_TRUE(m_dm.EncDataFile(path(QStringLiteral("o'quota.bde")), library, false));
    const QString other = path(QStringLiteral("packed2.bde"));
    ASSERT_TRUE(m_dm.EncDataFile(path(QStringLiteral("quota2.bde")), other, false));
    // The first case attaches the other library under a new alias; the second reuses book for a
    // different file; the third asks for a missing file. In every case the kept A1-1 library must
    // be gone, so bare deB reads B2-2 or fails.
    const struct {
        const char *file;
        const char *alias;
        const char *read; // the quota the book's table gives by its own name afterwards
    } cases[] = {{"packed2.bde", "other", "B2-2"}, {"packed2.bde", "book", "B2-2"}, {"none.bde", "book", "<error>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file + std::string(" as ") + c.alias);
        // Each case starts with the quota library kept under book, so bare deB reads A1-1.
        ASSERT_TRUE(KeptAttachments::attach(m_dm, m_db, library, QStringLiteral("book"))->attached());
        EXPECT_EQ(firstValue(QStringLiteral("select BH from deB")), QStringLiteral("A1-1"));
        {
            const auto next = KeptAttachments::attach(m_dm, m_db, path(QString::fromUtf8(c.file)),
                                                      QString::fromUtf8(c.alias));
            EXPECT_EQ(firstValue(QStringLiteral("select BH from deB")), QString::fromUtf8(c.read));
            QStringList names{QStringLiteral("main")};
            // A failed attach adds no alias, so only main is expected then.
            if (next->attached())
                names.append(QString::fromUtf8(c.alias));
            EXPECT_EQ(attachedNames(), names);
        }
        // Releasing by connection name clears whatever is still kept, so each case starts from
        // main alone.
        KeptAttachments::releaseIdle(m_db.connectionName());
    }
}

// A library read inside the transaction still open cannot be detached: it stays kept, and
// goes with the first attach after the transaction.
TEST_F(AttachTest, AKeptLibraryReadInsideATransactionStaysUntilItEnds)
{
    const QString library = path(QStringLiteral("packed.bde"));
    ASSERT_TRUE(m_dm.EncDataFile(path(QStringLiteral("o'quota.bde")), library, false));
    const AttachedWorkingCopy *kept = KeptAttachments::attach(m_dm, m_db, library, QStringLiteral("book")).get();
    ASSERT_TRUE(kept->attached());
    QString error;
    ASSERT_TRUE(m_db.transaction());
    EXPECT_EQ(firstValue(QStringLiteral("select BH from book.deB")), QStringLiteral("A1-1"));
    // Inside the open transaction another attach still succeeds while the kept library stays
    // attached.
    ASSERT_TRUE(TDM::AttachDatabase(m_db, path(QStringLiteral("lib.jgsc")), QStringLiteral("first"), &error))
        << error.toStdString();
    ASSERT_TRUE(m_db.commit());
    // After the commit, the kept library comes back as the same object for the same file.
    EXPECT_EQ(KeptAttachments::attach(m_dm, m_db, library, QStringLiteral("book")).get(), kept);
    ASSERT_TRUE(TDM::AttachDatabase(m_db, path(QStringLiteral("quota2.bde")), QStringLiteral("second"), &error))
        << error.toStdString();
    // The next attach after the transaction takes the kept book away, leaving only the two plain
    // aliases.
    EXPECT_EQ(attachedNames(),
              (QStringList{QStringLiteral("main"), QStringLiteral("first"), QStringLiteral("second")}));
}

TEST_F(AttachTest, KeptLibrariesGoWithTheirConnection)
{
    const QString library = path(QStringLiteral("packed.bde"));
    ASSERT_TRUE(m_dm.EncDataFile(path(QStringLiteral("o'quota.bde")), library, false));
    ASSERT_TRUE(KeptAttachments::attach(m_dm, m_db, library, QStringLiteral("book"))->attached());
    // Dropping the handle and closing the connection is expected to discard what was kept for it.
    m_db = QSqlDatabase();
    closeSqliteConnection(QStringLiteral("project"));
    QString error;
    m_db = openSqliteConnection(QStringLiteral("project"), path(QStringLiteral("project.lsdt")), &error);
    EXPECT_EQ(attachedNames(), QStringList{QStringLiteral("main")});
    // On the reopened connection under the same name, the library is attached afresh and reads as
    // before.
    const auto again = KeptAttachments::attach(m_dm, m_db, library, QStringLiteral("book"));
    ASSERT_TRUE(again->attached()) << again->error().toStdString();
    EXPECT_EQ(firstValue(QStringLiteral("select BH from book.deB")), QStringLiteral("A1-1"));
}

} // namespace
