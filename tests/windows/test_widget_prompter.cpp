// The questions as the running program asks them: message boxes with the right default, and the
// wait window out of the way while one is up.
#include "app/frame/WidgetPrompter.h"
#include "app/frame/uWait.h"

#include "SaveDialogDriver.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractProxyModel>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace {

// What a message box showed while it was up.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // This defaults to true, so a box that was never seen fails the !waitVisible check.
    bool waitVisible = true;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Holds the box's parent widget, compared against the window the box is meant to sit over.
    const QWidget *owner = nullptr;
    QPoint centre;
};

// Answers the next message box with button, or with Escape for NoButton, once it is up.
void answerNextBox(QMessageBox::StandardButton button, const WidgetNotifier &notifier, SeenBox *seen)
{
    auto *poll = new QTimer;
    // notifier is captured by reference, so it must still exist whenever a box shows.
    QObject::connect(poll, &QTimer::timeout, poll, [=, &notifier] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll->deleteLater();
        poll->stop();
        // Reads the wait window at the moment the box is up, which is when it has to be hidden.
        const TfrmWait *wait = notifier.waitWindow();
        *seen = {box->windowTitle(), box->text(), box->standardButton(box->defaultButton()),
                 wait != nullptr && wait->isVisible(), box->icon(), box->parentWidget(), box->frameGeometry().center()};
        // Escape closes the box without pressing any button. The answers test expects this to
        // count as No for two buttons and as Cancel for three.
        if (button == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(button)->click();
    });
    poll->start(10);
}

} // namespace

class TestWidgetPrompter : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { removeFileDialogState(); }
    void answers_data();
    void answers();
    void waitWindowStepsAsideWhileAsking_data();
    void waitWindowStepsAsideWhileAsking();
    void waitWindowStandsInTheMiddleOfItsWindow();
    void boxesAreCaptionedAndCentredOverTheirWindow();
    void saveDialogTakesTheTypedNameWhole_data();
    void saveDialogTakesTheTypedNameWhole();
    void typedFolderNameOpensTheFolder();
    void typedPathToAMissingFolderKeepsTheDialogUp();
    void fileDialogsNameTheProgramsFileTypesInChinese();
    void fileAndFolderDialogsShowTheSameColumnsWhole();
    void printDialogAnswers_data();
    void printDialogAnswers();
};

void TestWidgetPrompter::answers_data()
{
    QTest::addColumn<bool>("withCancel");
    // Buttons are stored as ints. QMessageBox::NoButton stands for closing the box with Escape.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");
    using Answer = UserPrompter::Answer;
    QTest::newRow("yes") << false << int(QMessageBox::Yes) << int(Answer::Yes);
    QTest::newRow("no") << false << int(QMessageBox::No) << int(Answer::No);
    QTest::newRow("closed is no") << false << int(QMessageBox::NoButton) << int(Answer::No);
    QTest::newRow("yes of three") << true << int(QMessageBox::Yes) << int(Answer::Yes);
    QTest::newRow("no of three") << true << int(QMessageBox::No) << int(Answer::No);
    QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << int(Answer::Cancel);
    QTest::newRow("closed is cancel") << true << int(QMessageBox::NoButton) << int(Answer::Cancel);
}

void TestWidgetPrompter::answers()
{
    QFETCH(bool, withCancel);
    QFETCH(int, button);
    QFETCH(int, expected);
    WidgetNotifier notifier;
    WidgetPrompter prompter(notifier);
    SeenBox seen;
    answerNextBox(QMessageBox::StandardButton(button), notifier, &seen);
    // askYesNo returns a bool, which is mapped onto Answer so that both kinds of question compare
    // against the same expected column.
    const auto answer = withCancel ? prompter.askYesNoCancel(u"是否保存？"_s)
                                   : (prompter.askYesNo(u"是否保存？"_s) ? UserPrompter::Answer::Yes
                                                                          : UserPrompter::Answer::No);
    QCOMPARE(int(answer), expected);
    QCOMPARE(seen.caption, u"提示"_s);
    QCOMPARE(seen.text, u"是否保存？"_s);
    // The default button is No when there are two buttons and Cancel when there are three.
    QCOMPARE(seen.defaultButton, withCancel ? QMessageBox::Cancel : QMessageBox::No);
}

void TestWidgetPrompter::waitWindowStepsAsideWhileAsking_data()
{
    QTest::addColumn<bool>("question");
    QTest::newRow("question") << true;
    QTest::newRow("message") << false;
}

// The stay-on-top wait window would cover the box and its buttons.
void TestWidgetPrompter::waitWindowStepsAsideWhileAsking()
{
    QFETCH(bool, question);
    WidgetNotifier notifier;
    WidgetPrompter prompter(notifier);
    notifier.showWait(u"正在打开工程，请稍候..."_s);
    // QPointer turns null if the wait window is deleted, so a deleted window fails the check
    // instead of being dereferenced.
    const QPointer<TfrmWait> wait = notifier.waitWindow();
    QVERIFY(!wait.isNull());
    QVERIFY(wait->isVisible());
    SeenBox seen;
    if (question) {
        answerNextBox(QMessageBox::Yes, notifier, &seen);
        QVERIFY(prompter.askYesNo(u"是否打开上次未保存的工程？"_s));
    } else {
        answerNextBox(QMessageBox::Ok, notifier, &seen);
        notifier.showMessage(u"其他费用的行“工程静态投资”的公式不能计算"_s, u"提示"_s);
        QCOMPARE(seen.text, u"其他费用的行“工程静态投资”的公式不能计算"_s);
    }
    // The wait window is hidden while the box is up.
    QVERIFY(!seen.waitVisible);
    // Afterwards the same wait window, not a new one, is showing again with its text unchanged.
    QCOMPARE(notifier.waitWindow(), wait.data());
    QVERIFY(wait->isVisible());
    QCOMPARE(wait->text(), u"正在打开工程，请稍候..."_s);
    notifier.closeWait();
}

// A frameless wait window has no place of its own: it stands in the middle of the window it
// waits for, wide enough for its whole text.
void TestWidgetPrompter::waitWindowStandsInTheMiddleOfItsWindow()
{
    QWidget owner;
    owner.setGeometry(120, 80, 700, 500);
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    WidgetNotifier notifier;
    notifier.showWait(u"正在保存工程，请稍候..."_s);
    const TfrmWait *wait = notifier.waitWindow();
    if (wait == nullptr)
        QFAIL("no wait window");
    QVERIFY(wait->isVisible());
    // Centres are compared, so the check holds whatever size the wait window takes for its text.
    QCOMPARE(wait->geometry().center(), owner.frameGeometry().center());

    const QString longText = u"正在生成统计分析，请稍候，共有二十个工程，正在处理第十九个工程..."_s;
    notifier.showWait(longText);
    // Every label must be at least as wide as its size hint, which means the long text is not cut.
    for (const QLabel *label : wait->findChildren<QLabel *>())
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    // Growing for the longer text must keep the window centred on its owner.
    QCOMPARE(wait->geometry().center(), owner.frameGeometry().center());
    notifier.closeWait();
}

// A question and a message show the caption they are given, alone, over the modal window that
// waits for them, also while no window is active (a window manager has not activated it yet).
void TestWidgetPrompter::boxesAreCaptionedAndCentredOverTheirWindow()
{
    WidgetNotifier notifier;
    WidgetPrompter prompter(notifier);
    QDialog owner;
    owner.setGeometry(420, 320, 360, 260);
    QList<SeenBox> seen(3);
    // A zero-delay shot runs inside owner.exec's loop, so owner is the modal window when each box
    // comes up.
    QTimer::singleShot(0, &owner, [&] {
        // Clearing the active window before each box means the box cannot find its owner through
        // the active window.
        QApplication::setActiveWindow(nullptr);
        answerNextBox(QMessageBox::No, notifier, &seen[0]);
        prompter.askYesNo(u"确实要删除选择的工程吗？"_s, {u"警告信息"_s});
        QApplication::setActiveWindow(nullptr);
        answerNextBox(QMessageBox::No, notifier, &seen[1]);
        // The second field, true, asks for the exclamation sign, which is expected to show as
        // QMessageBox::Warning.
        prompter.askYesNo(u"确实要转换工程管理库吗？"_s, {u"提示信息"_s, true});
        QApplication::setActiveWindow(nullptr);
        answerNextBox(QMessageBox::Ok, notifier, &seen[2]);
        notifier.showMessage(u"密码不对。"_s, u"提示"_s);
        owner.accept();
    });
    owner.exec();

    const QList<std::pair<QString, QMessageBox::Icon>> expected = {
        {u"警告信息"_s, QMessageBox::Question}, {u"提示信息"_s, QMessageBox::Warning}, {u"提示"_s, QMessageBox::Information}};
    for (qsizetype i = 0; i < seen.size(); ++i) {
        QCOMPARE(seen.at(i).caption, expected.at(i).first);
        QCOMPARE(seen.at(i).icon, expected.at(i).second);
        QCOMPARE(seen.at(i).owner, &owner);
        // A box counts as centred if its centre lies within 20 pixels, measured as the Manhattan
        // length, of the owner's frame centre.
        QVERIFY((seen.at(i).centre - owner.frameGeometry().center()).manhattanLength() <= 20);
    }
}

void TestWidgetPrompter::saveDialogTakesTheTypedNameWhole_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    // These are the answers given, in order, to the questions the dialog asks. An empty list means
    // no question is expected.
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("leftInBox");
    QTest::addColumn<QStringList>("questions");
    const QString project = u"Ostrel技改检修工程文件(*.kova)"_s;
    const QString workbook = u"Microsoft Excel 文件(*.xlsx)"_s;
    // %1 is filled with the name that will actually be saved, such as safe below.
    const QString renamed = u"文件名中的 \" / \\ : * ? < > | 和控制字符已换成“_”。\n将保存为［%1］，是否继续？"_s;
    const QString quoted = u"城北\"改造\"工程's副本"_s;
    // The quote characters in quoted become "_" and the filter adds .kova, giving this name.
    const QString safe = u"城北_改造_工程's副本.kova"_s;
    const QString replace = u"已有文件［材料.xlsx］，是否进行覆盖？"_s;
    // "改造.kova" and "材料.xlsx" exist in the folder.
    QTest::newRow("quotes become _ once the user agrees")
        << project << quoted << false << QList<bool>{true} << safe << QString() << QStringList{renamed.arg(safe)};
    QTest::newRow("the renamed name stays in the box for another try")
        << project << quoted << false << QList<bool>{false} << QString() << safe << QStringList{renamed.arg(safe)};
    QTest::newRow("a typed path names its folder")
        << project << u"子目录/副本"_s << false << QList<bool>{} << u"子目录/副本.kova"_s << QString() << QStringList{};
    // The typed %1 is replaced with the temporary folder before typing, so the test sees an
    // absolute path.
    QTest::newRow("an absolute path names its folder") // %1 stands for the folder shown
        << project << u"%1/子目录/副本"_s << false << QList<bool>{} << u"子目录/副本.kova"_s << QString()
        << QStringList{};
    QTest::newRow("the save-name rule applies to the last part of a path")
        << project << u"子目录/城北\"改造\"工程's副本"_s << false << QList<bool>{true} << u"子目录/"_s + safe
        << QString() << QStringList{renamed.arg(safe)};
    QTest::newRow("the extension comes before the question about replacing")
        << workbook << u"材料"_s << true << QList<bool>{true} << u"材料.xlsx"_s << QString() << QStringList{replace};
    QTest::newRow("not replacing keeps the dialog up")
        << workbook << u"材料"_s << true << QList<bool>{false} << QString() << u"材料.xlsx"_s << QStringList{replace};
    QTest::newRow("the caller asks about replacing itself")
        << workbook << u"材料.XLSX"_s << false << QList<bool>{} << u"材料.XLSX"_s << QString() << QStringList{};
    QTest::newRow("a filter without an extension adds none")
        << u"所有文件(*)"_s << u"附件"_s << true << QList<bool>{} << u"附件"_s << QString() << QStringList{};
}

void TestWidgetPrompter::saveDialogTakesTheTypedNameWhole()
{
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(QList<bool>, answers);
    QFETCH(QString, chosen);
    QFETCH(QString, leftInBox);
    QFETCH(QStringList, questions);
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath(u"改造.kova"_s), "another project"));
    QVERIFY(writeFile(folder.filePath(u"材料.xlsx"_s), "earlier export"));
    // The subfolder is needed by the rows that type a path.
    QVERIFY(QDir().mkpath(folder.filePath(u"子目录"_s)));
    WidgetNotifier notifier;
    DialogsAndRecordedQuestions prompter(notifier);
    prompter.answers = answers;
    DialogLeftUp left;
    // Only the rows whose typed value contains %1 are given the folder path.
    typeIntoNextSaveDialog(typed.contains(u"%1"_s) ? typed.arg(folder.path()) : typed, &left);
    const QString path = prompter.chooseFileToSave(
        u"另存为工程"_s, folder.filePath(u"proposed"_s), filter,
        confirm ? UserPrompter::Overwrite::Confirm : UserPrompter::Overwrite::CallerAsks);
    // An empty chosen column means the dialog returned no path.
    QCOMPARE(path, chosen.isEmpty() ? QString() : folder.filePath(chosen));
    QCOMPARE(left.nameBox, leftInBox);
    QCOMPARE(prompter.questions, questions);
}

void TestWidgetPrompter::typedFolderNameOpensTheFolder()
{
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.filePath(u"子目录"_s)));
    WidgetNotifier notifier;
    DialogsAndRecordedQuestions prompter(notifier);
    DialogLeftUp left;
    typeIntoNextSaveDialog(u"子目录"_s, &left);
    // Typing the name of an existing folder opens that folder instead of returning a path. The
    // dialog is left there with an empty name box and nothing asked.
    const QString path = prompter.chooseFileToSave(u"导出Excel"_s, folder.filePath(u"预算报表.xlsx"_s),
                                                   u"Excel工作簿(*.xlsx)"_s, UserPrompter::Overwrite::Confirm);
    QVERIFY(path.isEmpty());
    QCOMPARE(left.folder, folder.filePath(u"子目录"_s));
    QVERIFY(left.nameBox.isEmpty());
    QVERIFY(prompter.questions.isEmpty());
}

void TestWidgetPrompter::typedPathToAMissingFolderKeepsTheDialogUp()
{
    QTemporaryDir folder;
    WidgetNotifier notifier;
    DialogsAndRecordedQuestions prompter(notifier);
    SeenBox seen;
    // The missing folder is reported in a message box, which is answered with Ok.
    answerNextBox(QMessageBox::Ok, notifier, &seen);
    DialogLeftUp left;
    typeIntoNextSaveDialog(u"无此目录/明细.xlsx"_s, &left);
    const QString path = prompter.chooseFileToSave(u"导出Excel"_s, folder.filePath(u"预算报表.xlsx"_s),
                                                   u"Excel工作簿(*.xlsx)"_s, UserPrompter::Overwrite::Confirm);
    QVERIFY(path.isEmpty());
    QCOMPARE(seen.text, u"找不到文件夹［"_s + folder.filePath(u"无此目录"_s) + u"］，请检查路径。"_s);
    // The dialog stays in its starting folder with the typed text still in the name box, and the
    // folder is not created.
    QCOMPARE(left.folder, folder.path());
    QCOMPARE(left.nameBox, u"无此目录/明细.xlsx"_s);
    QVERIFY(!QFileInfo::exists(folder.filePath(u"无此目录"_s)));
}

namespace {

// What the next file dialog's list shows of file: its type and date columns, and the title of
// its size column; the dialog is cancelled afterwards.
void readNextFileDialog(const QString &file, QString *type, QString *date, QString *sizeTitle = nullptr)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Each step tolerates null, so the poll just waits until a file dialog with a
        // QFileSystemModel behind its proxy is up.
        const QAbstractProxyModel *proxy = dialog != nullptr ? dialog->proxyModel() : nullptr;
        const auto *files = proxy != nullptr ? qobject_cast<const QFileSystemModel *>(proxy->sourceModel()) : nullptr;
        const QModelIndex name = files != nullptr ? proxy->mapFromSource(files->index(file)) : QModelIndex();
        // QFileSystemModel fills in file details on its own thread, so the poll waits until the
        // date column, column 3, has text.
        if (!name.isValid() || name.siblingAtColumn(3).data().toString().isEmpty())
            return;
        poll->stop();
        poll->deleteLater();
        *type = name.siblingAtColumn(2).data().toString();
        *date = name.siblingAtColumn(3).data().toString();
        if (sizeTitle != nullptr)
            *sizeTitle = proxy->headerData(1, Qt::Horizontal).toString();
        // Rejecting the dialog makes the chooser return an empty path, which the caller checks.
        dialog->reject();
    });
    poll->start(10);
}

} // namespace

void TestWidgetPrompter::fileDialogsNameTheProgramsFileTypesInChinese()
{
    QTemporaryDir folder;
    const QString quotas = folder.filePath(u"ZBDEK20261213164631000.mdb"_s);
    QVERIFY(writeFile(quotas, "custom quotas"));
    // The dialogs are expected to show dates in this format, taken from the file itself.
    const QString dated = QFileInfo(quotas).lastModified().toString(u"yyyy/MM/dd HH:mm"_s);
    WidgetNotifier notifier;
    DialogsAndRecordedQuestions prompter(notifier);
    QString type;
    QString date;
    QString sizeTitle;
    readNextFileDialog(quotas, &type, &date, &sizeTitle);
    QVERIFY(prompter.chooseFileToOpen(u"导入自编定额"_s, folder.path(), u"自编定额(*.mdb)"_s).isEmpty());
    QCOMPARE(type, u"自编定额"_s);
    QCOMPARE(date, dated);
    QCOMPARE(sizeTitle, u"大小"_s);

    readNextFileDialog(quotas, &type, &date);
    // Both an all-files entry and an upper-case *.MDB still name the type in Chinese.
    prompter.chooseFileToSave(u"导出自编定额"_s, folder.filePath(u"新.mdb"_s), u"所有文件(*);;自编定额(*.MDB)"_s,
                              UserPrompter::Overwrite::Confirm);
    QCOMPARE(type, u"自编定额"_s);
    QCOMPARE(date, dated);

    const QString folderShown = folder.filePath(u"子目录"_s);
    QVERIFY(QDir().mkpath(folderShown));
    readNextFileDialog(folderShown, &type, &date);
    QVERIFY(prompter.chooseFileToOpen(u"导入自编定额"_s, folder.path(), u"自编定额(*.mdb)"_s).isEmpty());
    // A folder row shows 文件夹 as its type.
    QCOMPARE(type, u"文件夹"_s);
}

namespace {

// What the next file or folder dialog showed: its column titles, the size, type and date of each
// watched path, and the cells and titles its columns cut short; the dialog is cancelled once
// every watched path is listed with its date.
struct DialogColumns {
    QStringList titles;
    // Keyed by file name. Each value holds that path's size, type and date, in the order of
    // columns 1 to 3.
    QMap<QString, QStringList> rows;
    // Lists every header or cell text that is wider than the room its column gives it.
    QStringList cut;
};

void readColumnsOfNextDialog(const QStringList &paths, DialogColumns *seen)
{
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    // The elapsed timer lives on the heap for as long as the poll timer does and is freed when the
    // poll timer is destroyed.
    QObject::connect(poll, &QTimer::destroyed, poll, [waited] { delete waited; });
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The model is found as a child, so the lookup still works when the dialog has no proxy.
        const auto *files = dialog != nullptr ? dialog->findChild<QFileSystemModel *>() : nullptr;
        auto *list = dialog != nullptr ? dialog->findChild<QTreeView *>(u"treeView"_s) : nullptr;
        if (files == nullptr || list == nullptr)
            return;
        const QAbstractProxyModel *proxy = dialog->proxyModel();
        // A path never listed leaves the dialog as it was after ten seconds, without rows.
        const bool givenUp = waited->hasExpired(10'000);
        QMap<QString, QStringList> rows;
        for (const QString &path : paths) {
            const QModelIndex name =
                proxy != nullptr ? proxy->mapFromSource(files->index(path)) : files->index(path);
            if (!givenUp && (!name.isValid() || name.siblingAtColumn(3).data().toString().isEmpty()))
                return;
            rows.insert(QFileInfo(path).fileName(), {name.siblingAtColumn(1).data().toString(),
                                                     name.siblingAtColumn(2).data().toString(),
                                                     name.siblingAtColumn(3).data().toString()});
        }
        poll->stop();
        poll->deleteLater();
        seen->rows = rows;
        const QFontMetrics metrics = list->fontMetrics();
        // Column 0 is checked against the row names (the map keys). Columns 1 to 3 are checked
        // against the stored size, type and date.
        for (int column = 0; column < 4; ++column) {
            QStringList texts = {list->model()->headerData(column, Qt::Horizontal).toString()};
            seen->titles.append(texts.first());
            for (auto row = rows.cbegin(); row != rows.cend(); ++row)
                texts.append(column > 0 ? row.value().at(column - 1) : row.key());
            // A name has its icon before it.
            const int room = list->header()->sectionSize(column) - (column == 0 ? list->iconSize().width() + 12 : 0);
            for (const QString &text : std::as_const(texts)) {
                if (metrics.horizontalAdvance(text) + 8 > room)
                    seen->cut.append(text);
            }
        }
        dialog->reject();
    });
    poll->start(10);
}

} // namespace

// The folder chooser shows the columns of the file dialogs; sizes read in whole kilobytes, and
// no column cuts a size, a type, a date or its title.
void TestWidgetPrompter::fileAndFolderDialogsShowTheSameColumnsWhole()
{
    QTemporaryDir folder;
    const QString subfolder = folder.filePath(u"子目录"_s);
    QVERIFY(QDir().mkpath(subfolder));
    // Sizes are rounded up to whole kilobytes: 1 byte reads as 1 KB, 1025 bytes (just over 1024)
    // as 2 KB, and 10,500,000 bytes (10,253.9 KB) as 10,254 KB.
    const QList<std::pair<QString, qint64>> sizes = {{u"一字节.mdb"_s, 1}, {u"两千字节.mdb"_s, 1025}, {u"十兆.mdb"_s, 10'500'000}};
    QStringList paths = {subfolder};
    for (const auto &[name, size] : sizes) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        paths.append(file.fileName());
    }
    // The expected date is taken from the subfolder, whose row the folder chooser shows.
    const QString dated = QFileInfo(subfolder).lastModified().toString(u"yyyy/MM/dd HH:mm"_s);
    const QStringList titles = {u"名称"_s, u"大小"_s, u"类型"_s, u"修改日期"_s};
    WidgetNotifier notifier;
    WidgetPrompter prompter(notifier);

    DialogColumns chooser;
    readColumnsOfNextDialog({subfolder}, &chooser);
    QVERIFY(prompter.chooseFolder(u"选择文件目录"_s, folder.path()).isEmpty());
    QCOMPARE(chooser.titles, titles);
    // A folder row has an empty size.
    QCOMPARE(chooser.rows.value(u"子目录"_s), (QStringList{QString(), u"文件夹"_s, dated}));
    QCOMPARE(chooser.cut, QStringList());

    DialogColumns opener;
    readColumnsOfNextDialog(paths, &opener);
    QVERIFY(prompter.chooseFileToOpen(u"导入自编定额"_s, folder.path(), u"自编定额(*.mdb)"_s).isEmpty());
    QCOMPARE(opener.titles, titles);
    QCOMPARE(opener.rows.value(u"一字节.mdb"_s).value(0), u"1 KB"_s);
    QCOMPARE(opener.rows.value(u"两千字节.mdb"_s).value(0), u"2 KB"_s);
    QCOMPARE(opener.rows.value(u"十兆.mdb"_s).value(0), u"10,254 KB"_s);
    QCOMPARE(opener.cut, QStringList());

    // A type the filters do not name reads in Chinese whatever the locale, and a long name is
    // shown whole while the dialog has room for it.
    const QString notes = folder.filePath(u"变电站检修工程预算编制说明（含设备材料清单）.txt"_s);
    QVERIFY(writeFile(notes, QByteArray("说明")));
    DialogColumns all;
    readColumnsOfNextDialog({notes}, &all);
    QVERIFY(prompter.chooseFileToOpen(u"导入工程附件"_s, folder.path(), u"所有文件(*)"_s).isEmpty());
    // Value 1 is the type, read for a .txt file that no filter names.
    QCOMPARE(all.rows.value(QFileInfo(notes).fileName()).value(1), u"纯文本文档"_s);
    QVERIFY2(all.cut.isEmpty(), qPrintable(all.cut.join(u", "_s)));
}

void TestWidgetPrompter::printDialogAnswers_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("printed") << true;
    QTest::newRow("cancelled") << false;
}

void TestWidgetPrompter::printDialogAnswers()
{
    QFETCH(bool, accept);
    WidgetNotifier notifier;
    WidgetPrompter prompter(notifier);
    QString title;
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, accept, &title] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll->deleteLater();
        poll->stop();
        title = dialog->windowTitle();
        // A range of any pages can be asked for: the documents' pages are not known yet.
        QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
        // The maximum page must be above 1 so that a range of more than one page can be entered.
        QVERIFY(dialog->maxPage() > 1);
        accept ? dialog->accept() : dialog->reject();
    });
    poll->start(10);
    QTemporaryDir folder;
    QPrinter printer;
    printer.setOutputFileName(folder.filePath(u"打印.pdf"_s));
    QCOMPARE(prompter.choosePrinter(u"打印工程"_s, printer), accept);
    // The dialog shows the caption passed to choosePrinter as its window title.
    QCOMPARE(title, u"打印工程"_s);
}

QTEST_MAIN(TestWidgetPrompter)
#include "test_widget_prompter.moc"
