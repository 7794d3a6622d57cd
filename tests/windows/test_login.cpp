/*
 * Tests the login dialog TfrmLogin and the users dialog TfrmUser by finding their widgets by
 * object name, typing into them and clicking their buttons. Each test builds its own
 * ProgramFolderFixture through startProgram, so every case starts from a fresh program folder with
 * no current user. Results are checked in four places: the dialog's result, the notifier's
 * messages, the global CurUserName, and the users stored in the system database, read through
 * UserAccounts or straight from glYHGL. Login dialogs get NoConversion except in the one test that
 * makes the conversion fail.
 */
#include "core/accounts/PasswordHash.h"
#include "core/accounts/UserAccounts.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "core/accounts/uLogin.h"
#include "core/accounts/uUser.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool startProgram(ProgramFolderFixture &fixture)
{
    // CurUserName is a global that a previous test may have set by logging in, and the tests
    // compare it afterwards, so it is emptied before the start.
    CurUserName.clear();
    return fixture.start();
}

QStringList storedPasswords(TDM &dm)
{
    // One string per user in ID order; the tests use it to see that what is stored is not the
    // typed password but still passes verifyPassword.
    return readLines(dm.acSys(), u"select MM from glYHGL order by ID"_s);
}

// Types text key by key, as keyClicks does for Latin-1 only.
void typeText(QWidget *widget, const QString &text)
{
    // Each character is its own click with Key_unknown and the character as the event's text, so
    // names such as 王五 reach the line edit.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// Types the name and password into the dialog and presses OK.
void logIn(TfrmLogin &login, const QString &name, const QString &password)
{
    auto *names = login.findChild<QComboBox *>(u"cbYHM"_s);
    // The combo is editable and comes up with the default user already in it, so the edit text is
    // cleared first; otherwise the typed name would be added to 张三 in the login cases.
    names->clearEditText();
    typeText(names->lineEdit(), name);
    typeText(login.findChild<QLineEdit *>(u"edMM"_s), password);
    // The dialog's checks run on this click; callers read result(), the messages and CurUserName
    // afterwards.
    QTest::mouseClick(login.findChild<QPushButton *>(u"btnOK"_s), Qt::LeftButton);
}

// Reports success without writing the error, so login never shows a conversion message in the
// tests that use it.
const SystemConversion NoConversion = [](QString *) { return true; };

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesTheDefaultUserAndLogsIn();
    void firstStartRefusesAnEmptyName();
    void login_data();
    void login();
    void enterInThePasswordBoxPressesOk();
    void failedConversionIsShownAndLoginGoesOn();
    void usersDialogAddsAndChangesUsers();
    void usersDialogKeepsTheDefaultUser();
    void usersDialogDeletesWhenConfirmedAndShowsARefusal();
};

// With no users yet, the name box shows a prompt text tagged 9 with the cursor after its first
// character; typing replaces the prompt, sets the tag back to 0, and OK creates the only user and
// logs in as that user.
void TestLogin::firstStartCreatesTheDefaultUserAndLogsIn()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    TfrmLogin login(NoConversion);
    login.show();
    QLineEdit *name = login.findChild<QComboBox *>(u"cbYHM"_s)->lineEdit();
    QCOMPARE(name->text(), u"请设定用户名"_s);
    QCOMPARE(widgetTag(name), 9);
    // Polled rather than read once, as the cursor is only expected to reach position 1 after the
    // dialog has been shown.
    QTRY_COMPARE(name->cursorPosition(), 1);

    typeText(name, u"王五"_s);
    QCOMPARE(name->text(), u"王五"_s);
    QCOMPARE(widgetTag(name), 0);
    QTest::keyClicks(login.findChild<QLineEdit *>(u"edMM"_s), u"s3cret"_s);
    QTest::mouseClick(login.findChild<QPushButton *>(u"btnOK"_s), Qt::LeftButton);

    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(CurUserName, u"王五"_s);
    const QStringList stored = storedPasswords(fixture.dm());
    QCOMPARE(stored.size(), 1);
    // The stored value differs from the typed password yet verifies against it, so a hash is
    // stored.
    QVERIFY(stored[0] != u"s3cret"_s);
    QVERIFY(verifyPassword(stored[0], u"s3cret"_s));
    QVERIFY(fixture.notifier().messages.isEmpty());
}

void TestLogin::firstStartRefusesAnEmptyName()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    // Constructed but not shown yet, so the position checked next is the one the constructor set.
    TfrmLogin login(NoConversion);
    // It is centred by the program before it shows, so its messages can be centred over it.
    const QPoint offCentre = login.frameGeometry().center() - login.screen()->availableGeometry().center();
    // Up to two pixels off is allowed for the rounding of halving odd sizes.
    QVERIFY(offCentre.manhattanLength() <= 2);
    login.show();
    auto *ok = login.findChild<QPushButton *>(u"btnOK"_s);
    // The first click leaves the prompt text untouched; the second follows three typed spaces.
    // Both are refused with the same message and caption.
    QTest::mouseClick(ok, Qt::LeftButton);
    QLineEdit *name = login.findChild<QComboBox *>(u"cbYHM"_s)->lineEdit();
    QTest::keyClicks(name, u"   "_s);
    QTest::mouseClick(ok, Qt::LeftButton);
    const QStringList refused = {u"用户名不能为空。"_s, u"用户名不能为空。"_s};
    QCOMPARE(fixture.notifier().messages, refused);
    QCOMPARE(fixture.notifier().captions, QStringList({u"提示"_s, u"提示"_s}));
    QCOMPARE(login.result(), int(QDialog::Rejected));
    QVERIFY(login.isVisible());
    QVERIFY(storedPasswords(fixture.dm()).isEmpty());
    QVERIFY(CurUserName.isEmpty());
}

// Columns: what is typed, the dialog's result, the messages shown, CurUserName afterwards and the
// default user afterwards. A successful login makes that user the default, so Admin logging in
// moves it from 张三 to Admin, while failures leave 张三. A name typed in another case logs in under
// the typed spelling, but the default keeps the stored spelling Admin.
void TestLogin::login_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("loggedInAs");
    QTest::addColumn<QString>("defaultUser");
    const int accepted = QDialog::Accepted;
    const int rejected = QDialog::Rejected;
    QTest::newRow("right password") << u"Admin"_s << u"Pa55"_s << accepted << QStringList() << u"Admin"_s
                                    << u"Admin"_s;
    QTest::newRow("name in another case") << u"aDmIn"_s << u"Pa55"_s << accepted << QStringList()
                                          << u"aDmIn"_s << u"Admin"_s;
    QTest::newRow("empty password of a user without one") << u"张三"_s << QString() << accepted
                                                           << QStringList() << u"张三"_s << u"张三"_s;
    QTest::newRow("wrong password") << u"Admin"_s << u"pa55"_s << rejected << QStringList{u"密码不对。"_s}
                                    << QString() << u"张三"_s;
    QTest::newRow("unknown name") << u"Bob"_s << u"Pa55"_s << rejected
                                  << QStringList{u"系统中无［Bob］用户名。"_s} << QString() << u"张三"_s;
    QTest::newRow("empty name") << QString() << u"Pa55"_s << rejected
                                << QStringList{u"系统中无［］用户名。"_s} << QString() << u"张三"_s;
}

// Two users, the second the default: each attempt either logs in with the typed name as the
// current user or leaves the dialog open with a message.
void TestLogin::login()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, result);
    QFETCH(QStringList, messages);
    QFETCH(QString, loggedInAs);
    QFETCH(QString, defaultUser);
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    UserAccounts accounts(fixture.dm());
    const auto admin = accounts.createFirstUser(u"Admin"_s, u"Pa55"_s);
    // 张三 has no password and is added as the default, which is why the dialog preselects 张三 rather
    // than Admin.
    QVERIFY(admin && accounts.addUser(u"张三"_s, QString(), true));

    TfrmLogin login(NoConversion);
    login.show();
    QCOMPARE(login.findChild<QComboBox *>(u"cbYHM"_s)->currentText(), u"张三"_s);
    logIn(login, name, password);

    QCOMPARE(login.result(), result);
    QCOMPARE(fixture.notifier().messages, messages);
    QCOMPARE(CurUserName, loggedInAs);
    const auto preselected = accounts.defaultUser();
    QVERIFY(preselected.has_value());
    QCOMPARE(preselected->name, defaultUser);
}

void TestLogin::enterInThePasswordBoxPressesOk()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    QVERIFY(UserAccounts(fixture.dm()).createFirstUser(u"Admin"_s, u"Pa55"_s));
    TfrmLogin login(NoConversion);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    auto *password = login.findChild<QLineEdit *>(u"edMM"_s);
    QTest::keyClicks(password, u"Pa55"_s);
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(CurUserName, u"Admin"_s);
}

void TestLogin::failedConversionIsShownAndLoginGoesOn()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    TDM &dm = fixture.dm();
    QVERIFY(UserAccounts(dm).createFirstUser(u"Admin"_s, u"Pa55"_s));
    QVERIFY(dm.ExecSQL(dm.acSys(), u"update glVer set BBH='0.9.0.0'"_s));
    QVERIFY(dm.ExecSQL(dm.acSoftInfo(), u"update Ver set GXNR='1,0' where BBH=?"_s, {AppVersion}));
    int conversions = 0;
    TfrmLogin login([&](QString *error) {
        ++conversions;
        *error = u"转换时出错，请检查！"_s;
        return false;
    });
    login.show();
    logIn(login, u"Admin"_s, u"Pa55"_s);
    QCOMPARE(conversions, 1);
    // The error the callback wrote is shown once, and the login still ends accepted.
    QCOMPARE(fixture.notifier().messages, QStringList{u"转换时出错，请检查！"_s});
    QCOMPARE(login.result(), int(QDialog::Accepted));
    // The version is not moved forward after a failed conversion, so the conversion will run again
    // at the next login.
    QCOMPARE(readLines(dm.acSys(), u"select BBH from glVer"_s), QStringList{u"0.9.0.0"_s});
}

// Fills the edit page of the users dialog and presses 保 存.
void saveUser(TfrmUser &dialog, const QStringList &boxes, bool isDefault)
{
    // The four boxes in order: name, original password, new password, confirmation. Entries
    // missing from boxes become empty strings through value().
    const QStringList names = {u"edYHM"_s, u"edYSMM"_s, u"edMM"_s, u"edQRMM"_s};
    for (qsizetype i = 0; i < names.size(); ++i)
        dialog.findChild<QLineEdit *>(names[i])->setText(boxes.value(i));
    dialog.findChild<QCheckBox *>(u"chkMRYH"_s)->setChecked(isDefault);
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnModify"_s), Qt::LeftButton);
}

// btnAdd turns the edit page into 添加用户, locks the list page and the original-password box and
// renames btnModify to 保 存; a save returns to 编辑用户 with the edit page locked. btnModify then opens
// 修改用户 filled from the selected user.
void TestLogin::usersDialogAddsAndChangesUsers()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    UserAccounts accounts(fixture.dm());
    QVERIFY(accounts.createFirstUser(u"Admin"_s, u"Pa55"_s));
    TfrmUser dialog;
    dialog.show();
    auto *grid = dialog.findChild<QTableView *>(u"grdUser"_s);
    auto *pages = dialog.findChild<QTabWidget *>();
    auto *modify = dialog.findChild<QPushButton *>(u"btnModify"_s);
    QCOMPARE(grid->model()->columnCount(), 3);
    for (int column = 0; column < 3; ++column)
        QVERIFY(grid->model()->headerData(column, Qt::Horizontal).toString() != u"密码"_s);

    QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnAdd"_s), Qt::LeftButton);
    QCOMPARE(pages->tabText(1), u" 添加用户 "_s);
    QVERIFY(!pages->isTabEnabled(0));
    QVERIFY(!dialog.findChild<QLineEdit *>(u"edYSMM"_s)->isEnabled());
    QCOMPARE(modify->text(), u"保 存"_s);
    // A blank name and then a confirmation that does not match are each refused with a message;
    // only the third save adds 李四.
    saveUser(dialog, {u"  "_s, QString(), u"a"_s, u"a"_s}, true);
    saveUser(dialog, {u"李四"_s, QString(), u"a"_s, u"b"_s}, true);
    saveUser(dialog, {u"李四"_s, QString(), u"a"_s, u"a"_s}, true);
    QCOMPARE(fixture.notifier().messages, QStringList({u"用户名不能为空。"_s, u"两次密码不一致。"_s}));
    QCOMPARE(grid->model()->rowCount(), 2);
    // The grid moves to the new user's row, which is the second of two.
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(modify->text(), u"修 改"_s);
    QCOMPARE(pages->tabText(1), u" 编辑用户 "_s);
    QVERIFY(!pages->isTabEnabled(1));
    const auto added = accounts.findByName(u"李四"_s);
    QVERIFY(added && added->isDefault && accounts.verify(added->id, u"a"_s));
    QCOMPARE(accounts.defaultUser()->id, added->id);

    QTest::mouseClick(modify, Qt::LeftButton);
    QCOMPARE(pages->tabText(1), u" 修改用户 "_s);
    QCOMPARE(dialog.findChild<QLineEdit *>(u"edYHM"_s)->text(), u"李四"_s);
    QVERIFY(dialog.findChild<QCheckBox *>(u"chkMRYH"_s)->isChecked());
    fixture.notifier().messages.clear();
    // A wrong original password is refused; the next save checks the original against the password
    // a, then renames, sets password b and clears the default flag in one step.
    saveUser(dialog, {u"李四"_s, u"wrong"_s, u"b"_s, u"b"_s}, false);
    saveUser(dialog, {u"李四2"_s, u"a"_s, u"b"_s, u"b"_s}, false);
    QCOMPARE(fixture.notifier().messages, QStringList{u"原始密码不对。"_s});
    QVERIFY(accounts.verify(added->id, u"b"_s));
    QCOMPARE(accounts.findByName(u"李四2"_s)->id, added->id);
    // Unticking the default on the only default user leaves no default user at all.
    QVERIFY(!accounts.defaultUser().has_value());
    QCOMPARE(grid->currentIndex().row(), 1);
}

void TestLogin::usersDialogKeepsTheDefaultUser()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    QVERIFY(UserAccounts(fixture.dm()).createFirstUser(u"Admin"_s, u"Pa55"_s));
    TfrmUser dialog;
    dialog.show();
    // The only user, made by createFirstUser, is the default; the delete is refused with a message
    // and nothing is removed.
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnDelete"_s), Qt::LeftButton);
    QCOMPARE(fixture.notifier().messages, QStringList{u"不能删除默认用户。"_s});
    QCOMPARE(dialog.findChild<QTableView *>(u"grdUser"_s)->model()->rowCount(), 1);
    QCOMPARE(UserAccounts(fixture.dm()).users().size(), 1);
}

void TestLogin::usersDialogDeletesWhenConfirmedAndShowsARefusal()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    UserAccounts accounts(fixture.dm());
    QVERIFY(accounts.createFirstUser(u"Admin"_s, u"Pa55"_s));
    QVERIFY(accounts.addUser(u"李四"_s, u"a"_s, false));
    TfrmUser dialog;
    dialog.show();
    auto *grid = dialog.findChild<QTableView *>(u"grdUser"_s);
    auto *remove = dialog.findChild<QPushButton *>(u"btnDelete"_s);
    RecordingPrompter &prompter = fixture.prompter();
    // One answer for each of the three delete clicks below; each click asks, so three questions
    // are counted at the end.
    prompter.answers = {UserPrompter::Answer::No, UserPrompter::Answer::Yes, UserPrompter::Answer::Yes};

    grid->selectRow(1);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(prompter.questions, QStringList{u"确实要删除用户“李四”吗？"_s});
    QCOMPARE(grid->model()->rowCount(), 2);

    // The SQLite trigger aborts every delete on glYHGL with its own text, so the second, confirmed
    // delete fails; the dialog shows the database's error, which carries that text, and keeps both
    // rows.
    QVERIFY(fixture.dm().ExecSQL(fixture.dm().acSys(), u"create trigger refuse before delete on glYHGL "
                                                       "begin select raise(abort, '拒绝删除'); end"_s));
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(fixture.notifier().messages.size(), 1);
    QVERIFY(fixture.notifier().messages.at(0).contains(u"拒绝删除"_s));
    QCOMPARE(grid->model()->rowCount(), 2);

    QVERIFY(fixture.dm().ExecSQL(fixture.dm().acSys(), u"drop trigger refuse"_s));
    // With the trigger dropped the third confirmed delete goes through in the grid and in the
    // database.
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(accounts.users().size(), 1);
    QCOMPARE(prompter.questions.size(), 3);
}

QTEST_MAIN(TestLogin)
#include "test_login.moc"
