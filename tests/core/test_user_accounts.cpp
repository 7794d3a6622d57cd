/*
 * Exercises two parts of a started program's system database. UserAccounts works on the users
 * table glYHGL, and checkRelease works on the release records in glVer and the change codes in
 * Ver. Each test starts a ProgramFolderFixture and builds UserAccounts on its TDM. It calls the
 * account methods, then reads glYHGL directly with SQL to see what was actually stored. It also
 * checks the fixture's notifier to confirm that nothing was shown to the user. ReleaseCheckTest
 * reuses the same fixture with a table of cases, each of which seeds glVer and Ver before a single
 * checkRelease call.
 */
#include "core/accounts/PasswordHash.h"
#include "core/accounts/UserAccounts.h"
#include "core/data/uDM.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A started program: its system database open, with an empty users table.
class UserAccountsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp stops gtest from running the test body, so no test runs against a
    // program that failed to start.
    void SetUp() override { ASSERT_TRUE(m_fixture.start()); }

    TDM &dm() { return m_fixture.dm(); }

    QString storedPassword(qint64 id)
    {
        return readLines(dm().acSys(), u"select MM from glYHGL where ID=?"_s, {id}).value(0, u"<none>"_s);
    }

    ProgramFolderFixture m_fixture;
    // This member is declared after m_fixture, so it is constructed from a fixture that already
    // exists. Swapping the two declarations would hand it an unconstructed TDM.
    UserAccounts m_accounts{m_fixture.dm()};
};

// The name lookup ignores case but not surrounding spaces, so "Admin " is not found. The password
// must match exactly, including case and spaces. A null password is accepted for the user created
// with an empty one. The name with quote characters checks that quotes are matched as plain text.
TEST_F(UserAccountsTest, LoginFindsTheNameInAnyCaseAndNeedsTheExactPassword)
{
    ASSERT_TRUE(m_accounts.createFirstUser(u"Admin"_s, u"Secret"_s));
    ASSERT_TRUE(m_accounts.addUser(u"张三"_s, QString(), false));
    ASSERT_TRUE(m_accounts.addUser(u"O'Brien \"x\""_s, u"pw"_s, false));
    struct Case {
        QString name;
        QString password;
        bool found;
        bool accepted;
    };
    const Case cases[] = {
        {u"Admin"_s, u"Secret"_s, true, true},      {u"aDMIN"_s, u"Secret"_s, true, true},
        {u"Admin"_s, u"secret"_s, true, false},     {u"Admin"_s, u"Secret "_s, true, false},
        {u"Admin"_s, QString(), true, false},       {u"张三"_s, QString(), true, true},
        {u"张三"_s, u" "_s, true, false},            {u"o'brien \"X\""_s, u"pw"_s, true, true},
        {u"Admin "_s, u"Secret"_s, false, false},   {u"nobody"_s, u"Secret"_s, false, false},
        {QString(), QString(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.password.toStdString());
        const auto user = m_accounts.findByName(c.name);
        ASSERT_EQ(user.has_value(), c.found);
        if (user) {
            EXPECT_EQ(m_accounts.verify(user->id, c.password), c.accepted);
        }
    }
    // Neither a failed lookup nor a rejected password shows a message.
    EXPECT_TRUE(m_fixture.notifier().messages.isEmpty());
}

// Spaces around the name are trimmed. The first user becomes the default user and gets a creation
// date. A second call on a table that is no longer empty returns no id and adds no row.
TEST_F(UserAccountsTest, FirstUserIsCreatedOnlyOnAnEmptyTableAsTheDefault)
{
    const auto id = m_accounts.createFirstUser(u"  李四  "_s, u"pw"_s);
    ASSERT_TRUE(id);
    const QList<UserRow> users = m_accounts.users();
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].id, *id);
    EXPECT_EQ(users[0].name, u"李四"_s);
    EXPECT_TRUE(users[0].isDefault);
    EXPECT_FALSE(users[0].created.isEmpty());
    EXPECT_FALSE(m_accounts.createFirstUser(u"other"_s, u"pw"_s));
    EXPECT_EQ(m_accounts.users().size(), 1);
}

// Every write refuses a name that is blank after trimming, tabs included. A refused changeUser
// leaves both the name and the password as they were.
TEST_F(UserAccountsTest, EmptyNameIsRefused)
{
    EXPECT_FALSE(m_accounts.createFirstUser(QString(), u"pw"_s));
    EXPECT_FALSE(m_accounts.createFirstUser(u" \t "_s, u"pw"_s));
    EXPECT_FALSE(m_accounts.addUser(u"  "_s, u"pw"_s, false));
    EXPECT_TRUE(m_accounts.users().isEmpty());
    const auto id = m_accounts.createFirstUser(u"a"_s, u"pw"_s);
    ASSERT_TRUE(id);
    EXPECT_FALSE(m_accounts.changeUser(*id, u" "_s, u"new"_s, true));
    EXPECT_EQ(m_accounts.users().value(0).name, u"a"_s);
    EXPECT_TRUE(m_accounts.verify(*id, u"pw"_s));
}

// For a new user, and again after changeUser, the stored MM must pass three checks. It must not
// contain the password text. isPasswordHash must accept it. verifyPassword must match it against
// the password. The password from before the change stops working.
TEST_F(UserAccountsTest, StoredPasswordIsAHashThatVerifies)
{
    const auto first = m_accounts.createFirstUser(u"a"_s, u"first secret"_s);
    const auto added = m_accounts.addUser(u"b"_s, u"added secret"_s, false);
    ASSERT_TRUE(first && added);
    ASSERT_TRUE(m_accounts.changeUser(*added, u"b"_s, u"changed secret"_s, false));
    const std::pair<qint64, QString> rows[] = {{*first, u"first secret"_s}, {*added, u"changed secret"_s}};
    for (const auto &[id, password] : rows) {
        const QString stored = storedPassword(id);
        EXPECT_FALSE(stored.contains(password));
        EXPECT_TRUE(isPasswordHash(stored));
        EXPECT_TRUE(verifyPassword(stored, password));
    }
    EXPECT_FALSE(m_accounts.verify(*added, u"added secret"_s));
}

// This row is inserted directly with MM in the clear. A wrong password leaves MM untouched. The
// right one is accepted and rewrites MM as a hash. After that the same password still verifies,
// and the hash itself does not work as a password.
TEST_F(UserAccountsTest, PasswordKeptInTheClearIsAcceptedOnceAndReplacedByItsHash)
{
    ASSERT_TRUE(dm().ExecSQL(dm().acSys(), u"insert into glYHGL(YHM,MM,MRYH) values(?,?,1)"_s,
                             {u"old"_s, u"plain"_s}));
    const qint64 id = m_accounts.findByName(u"old"_s)->id;
    EXPECT_FALSE(m_accounts.verify(id, u"Plain"_s));
    EXPECT_EQ(storedPassword(id), u"plain"_s);
    EXPECT_TRUE(m_accounts.verify(id, u"plain"_s));
    EXPECT_TRUE(isPasswordHash(storedPassword(id)));
    EXPECT_TRUE(m_accounts.verify(id, u"plain"_s));
    EXPECT_FALSE(m_accounts.verify(id, storedPassword(id)));
}

// One row at a time carries MRYH. Adding c as the default clears a, and setDefaultUser moves the
// flag to b. changeUser with false drops b's flag and leaves no default, so defaultUser returns
// empty. changeUser with true on a sets the default again, renames a and changes its password.
TEST_F(UserAccountsTest, DefaultUserFollowsTheLastChoiceAndMayBeNobody)
{
    const auto a = m_accounts.createFirstUser(u"a"_s, u"1"_s);
    const auto b = m_accounts.addUser(u"b\""_s, u"2"_s, false);
    const auto c = m_accounts.addUser(u"c"_s, u"3"_s, true);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(readLines(dm().acSys(), u"select YHM from glYHGL where MRYH<>0"_s), QStringList{u"c"_s});
    ASSERT_TRUE(m_accounts.setDefaultUser(*b));
    EXPECT_EQ(readLines(dm().acSys(), u"select YHM from glYHGL where MRYH<>0"_s), QStringList{u"b\""_s});
    EXPECT_EQ(m_accounts.defaultUser()->id, *b);
    ASSERT_TRUE(m_accounts.changeUser(*b, u"b"_s, u"2"_s, false));
    EXPECT_FALSE(m_accounts.defaultUser());
    ASSERT_TRUE(m_accounts.changeUser(*a, u"A2"_s, u"new"_s, true));
    EXPECT_EQ(m_accounts.defaultUser()->name, u"A2"_s);
    EXPECT_TRUE(m_accounts.verify(*a, u"new"_s));
}

// Names are not unique, so "SAME" is stored beside "same". The lookup returns the user created
// first. After that user is deleted, changeUser on its ID fails and the lookup finds the second
// user.
TEST_F(UserAccountsTest, DuplicateNamesAreKeptAndTheFirstInTableOrderIsFound)
{
    const auto first = m_accounts.createFirstUser(u"same"_s, u"1"_s);
    const auto second = m_accounts.addUser(u"SAME"_s, u"2"_s, true);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(m_accounts.findByName(u"Same"_s)->id, *first);
    ASSERT_TRUE(m_accounts.deleteUser(*first));
    EXPECT_EQ(m_accounts.findByName(u"Same"_s)->id, *second);
    EXPECT_FALSE(m_accounts.changeUser(*first, u"gone"_s, u"x"_s, false));
    EXPECT_EQ(m_accounts.users().size(), 1);
}

// A write the database refuses is reported to the caller and shown nowhere; a refused name
// reports nothing. A password in the clear that cannot be replaced still lets the user in.
TEST_F(UserAccountsTest, FailedWritesAreReportedNotShown)
{
    const auto id = m_accounts.createFirstUser(u"a"_s, u"pw"_s);
    ASSERT_TRUE(id);
    ASSERT_TRUE(dm().ExecSQL(dm().acSys(), u"insert into glYHGL(YHM,MM,MRYH) values('old','plain',0)"_s));
    const qint64 old = m_accounts.findByName(u"old"_s)->id;
    // Triggers make SQLite abort every insert, update and delete on glYHGL, each with its own
    // message. Each case below is then identified by the reason found in lastError.
    for (const auto &[event, reason] : {std::pair{u"insert"_s, u"拒绝添加"_s}, std::pair{u"update"_s, u"拒绝修改"_s},
                                        std::pair{u"delete"_s, u"拒绝删除"_s}}) {
        ASSERT_TRUE(dm().ExecSQL(dm().acSys(), u"create trigger refuse_%1 before %1 on glYHGL "
                                               "begin select raise(abort, '%2'); end"_s.arg(event, reason)));
    }
    // Each case runs one write that a trigger refuses. The verify case is inverted because
    // verification itself succeeds. Only the rewrite of the password kept in the clear fails, and
    // it is reported as an update.
    const struct {
        const char *write;
        std::function<bool()> run;
        QString reason;
    } cases[] = {
        {"add", [&] { return m_accounts.addUser(u"b"_s, u"pw"_s, false).has_value(); }, u"拒绝添加"_s},
        {"change", [&] { return m_accounts.changeUser(*id, u"c"_s, u"pw"_s, true); }, u"拒绝修改"_s},
        {"default", [&] { return m_accounts.setDefaultUser(old); }, u"拒绝修改"_s},
        {"delete", [&] { return m_accounts.deleteUser(old); }, u"拒绝删除"_s},
        {"verify in the clear", [&] { return !m_accounts.verify(old, u"plain"_s); }, u"拒绝修改"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.write);
        EXPECT_FALSE(c.run());
        EXPECT_TRUE(m_accounts.lastError().contains(c.reason)) << m_accounts.lastError().toStdString();
    }
    // A blank name is refused before any SQL runs. lastError is empty afterwards, even after the
    // failures above.
    EXPECT_FALSE(m_accounts.addUser(u" "_s, u"pw"_s, false));
    EXPECT_TRUE(m_accounts.lastError().isEmpty());
    // The table shows that none of the refused writes took effect, and old's password kept in the
    // clear was not replaced.
    EXPECT_EQ(readLines(dm().acSys(), u"select YHM,MRYH from glYHGL order by ID"_s),
              QStringList({u"a|1"_s, u"old|0"_s}));
    EXPECT_EQ(storedPassword(old), u"plain"_s);
    EXPECT_TRUE(m_fixture.notifier().messages.isEmpty());
}

// The release check against the entry of glVer and the change codes in Ver.
struct ReleaseCase {
    // Used as the test name suffix through the instantiation's name generator, and printed by
    // PrintTo.
    const char *title;
    QStringList recorded;    // glVer before
    QString changeCodes;     // GXNR of the running release; null: no Ver row
    // The value the counting conversion in the test returns. When it is false, the conversion also
    // fills the error text.
    bool conversionSucceeds;
    // The state checkRelease is expected to report.
    ReleaseCheck expected;
    QStringList after;       // glVer after; "@" stands for the running release
    int conversions;         // times the conversion ran
    // Whether result.error is expected to be non-empty.
    bool errorReported;
};

// Makes gtest print a failing case by its title instead of its raw bytes.
void PrintTo(const ReleaseCase &c, std::ostream *out)
{
    *out << c.title;
}

// Runs the same body over every ReleaseCase while reusing the started-program fixture.
class ReleaseCheckTest : public UserAccountsTest, public ::testing::WithParamInterface<ReleaseCase>
{
};

// glVer is emptied and refilled from the case, and the running release's Ver row is replaced, so
// checkRelease sees exactly the state the case describes. "@" entries become AppVersion before
// insertion, and again in the expected list.
TEST_P(ReleaseCheckTest, RecordsOnlyWhatWasDone)
{
    const ReleaseCase &c = GetParam();
    ASSERT_TRUE(dm().ExecSQL(dm().acSys(), u"delete from glVer"_s));
    QStringList recorded = c.recorded;
    recorded.replaceInStrings(u"@"_s, AppVersion);
    for (const QString &version : recorded)
        ASSERT_TRUE(dm().ExecSQL(dm().acSys(), u"insert into glVer(BBH) values(?)"_s, {version}));
    ASSERT_TRUE(dm().ExecSQL(dm().acSoftInfo(), u"delete from Ver where BBH=?"_s, {AppVersion}));
    if (!c.changeCodes.isNull()) {
        ASSERT_TRUE(dm().ExecSQL(dm().acSoftInfo(), u"insert into Ver(BBH,GXNR) values(?,?)"_s,
                                 {AppVersion, c.changeCodes}));
    }
    int conversions = 0;
    // Counts calls so each case can assert whether the conversion ran at all.
    const auto convert = [&](QString *error) {
        ++conversions;
        if (!c.conversionSucceeds)
            *error = u"转换时出错，请检查！"_s;
        return c.conversionSucceeds;
    };
    const ReleaseCheckResult result = checkRelease(dm(), AppVersion, convert);
    EXPECT_EQ(result.state, c.expected);
    EXPECT_EQ(conversions, c.conversions);
    EXPECT_EQ(!result.error.isEmpty(), c.errorReported);
    QStringList after = c.after;
    after.replaceInStrings(u"@"_s, AppVersion);
    EXPECT_EQ(readLines(dm().acSys(), u"select BBH from glVer"_s), after);
}

// With nothing recorded, the running release is recorded without converting. An older recorded
// release is converted only when code 0 is among the running release's change codes. "2, 0,5"
// contains it despite the spaces, while "1,10,20" does not, because 10 and 20 are not 0. With no
// Ver row, or a failed conversion, glVer keeps the older release.
INSTANTIATE_TEST_SUITE_P(
    Login, ReleaseCheckTest,
    ::testing::Values(
        ReleaseCase{"NothingRecorded", {}, u"0"_s, true, ReleaseCheck::Recorded, {u"@"_s}, 0, false},
        ReleaseCase{"SameRelease", {u"@"_s}, u"0"_s, true, ReleaseCheck::Current, {u"@"_s}, 0, false},
        ReleaseCase{"OlderWithCodeZero", {u"0.9.0.0"_s}, u"2, 0,5"_s, true, ReleaseCheck::Converted, {u"@"_s}, 1,
                    false},
        ReleaseCase{"OlderWithoutCodeZero", {u"0.9.0.0"_s}, u"1,10,20"_s, true, ReleaseCheck::NoConversion,
                    {u"0.9.0.0"_s}, 0, false},
        ReleaseCase{"OlderWithoutVerRow", {u"0.9.0.0"_s}, QString(), true, ReleaseCheck::NoConversion,
                    {u"0.9.0.0"_s}, 0, false},
        ReleaseCase{"ConversionFails", {u"0.9.0.0"_s}, u"0"_s, false, ReleaseCheck::Failed, {u"0.9.0.0"_s}, 1,
                    true}),
    [](const ::testing::TestParamInfo<ReleaseCase> &caseInfo) { return std::string(caseInfo.param.title); });

// Dropping Ver makes the change codes unreadable. checkRelease then reports Failed with an error,
// does not call the conversion, and leaves glVer at 0.9.0.0.
TEST_F(UserAccountsTest, ReleaseCheckReportsAFailingStatementAndRecordsNothing)
{
    ASSERT_TRUE(dm().ExecSQL(dm().acSys(), u"update glVer set BBH='0.9.0.0'"_s));
    ASSERT_TRUE(dm().ExecSQL(dm().acSoftInfo(), u"drop table Ver"_s));
    bool converted = false;
    const ReleaseCheckResult result = checkRelease(dm(), AppVersion, [&](QString *) { return converted = true; });
    EXPECT_EQ(result.state, ReleaseCheck::Failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(converted);
    EXPECT_EQ(readLines(dm().acSys(), u"select BBH from glVer"_s), QStringList{u"0.9.0.0"_s});
}

} // namespace
