// Every page of the project window at the commonest small screen and at the frame's minimum:
// the commands and fields the user needs are in sight, in a tool bar's overflow menu or behind
// a scroll bar, never cut off. Every window of its own fits a 1024×768 screen, frame included
// (the test runs on a screen of that size, with window frames).
#include "core/store/uZHXM.h"
#include "costing/designer/DesignerModel.h"
#include "costing/designer/MemoPropertyPanel.h"
#include "costing/designer/ReportDesignerWindow.h"
#include "costing/print/uPrint.h"
#include "costing/summary/uGCHZ.h"

#include "StartedProgram.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QMdiArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// Whether the user can bring the widget into sight: every ancestor up to the frame shows all of
// it, except that what lies inside a scroll area scrolls into its viewport (up and down only,
// unless sideways is allowed too).
bool withinReach(const QWidget *widget, const QWidget *frame, bool sideways)
{
    if (!widget->isVisibleTo(frame))
        return false;
    QRect area = widget->rect();
    const QWidget *child = widget;
    for (const QWidget *parent = widget->parentWidget(); parent != nullptr;
         child = parent, parent = parent->parentWidget()) {
        area.translate(child->pos());
        const auto *scroll = qobject_cast<const QScrollArea *>(parent->parentWidget());
        if (scroll != nullptr && scroll->viewport() == parent) {
            if (!sideways && (area.left() < 0 || area.right() >= parent->width()))
                return false;
            area = parent->rect();
        } else if (!parent->rect().contains(area)) {
            return false;
        }
        if (parent == frame)
            return true;
    }
    return false;
}

// Whether a command is on a button in reach, or an entry of the overflow menu of a tool bar
// whose overflow button is in reach.
bool commandWithinReach(QAction *action, const QWidget *frame, bool sideways)
{
    for (QObject *owner : action->associatedObjects()) {
        if (const auto *bar = qobject_cast<const QToolBar *>(owner)) {
            const QWidget *button = bar->widgetForAction(action);
            if (button != nullptr && button->isVisible() && withinReach(button, frame, sideways))
                return true;
            const auto *more = bar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s);
            if (more != nullptr && more->isVisible() && withinReach(more, frame, sideways) && more->menu() != nullptr
                && more->menu()->actions().contains(action))
                return true;
        } else if (const auto *button = qobject_cast<const QToolButton *>(owner)) {
            if (button->defaultAction() == action && withinReach(button, frame, sideways))
                return true;
        }
    }
    return false;
}

// Whether a column of a grid is shown and its right edge in sight when the grid is scrolled to
// its left end (or, sideways, whether the grid's own scroll bar can bring it there).
bool columnWithinReach(const QTableView *grid, int column, bool sideways)
{
    const int right = grid->horizontalHeader()->sectionPosition(column) + grid->columnWidth(column);
    return !grid->isColumnHidden(column)
           && (right <= grid->viewport()->width() || (sideways && grid->horizontalScrollBar()->maximum() > 0));
}

// The commands of the window's shown tool bars that are not a button in sight, such as those
// behind a bar's overflow button.
QStringList commandsOutOfSight(const QWidget *window)
{
    QStringList names;
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        if (!bar->isVisibleTo(window))
            continue; // on a page not shown
        for (QAction *action : bar->actions()) {
            if (action->isSeparator() || action->text().isEmpty())
                continue;
            const QWidget *button = bar->widgetForAction(action);
            if (button == nullptr || !button->isVisible() || !withinReach(button, window, false))
                names.append(action->text());
        }
    }
    return names;
}

// What the item names for each page: widgets that must be in reach, and tool-bar commands.
struct PageNeeds {
    int page;
    QStringList widgets;
    QStringList commands;
};

const PageNeeds Needs[] = {
    {TfrmDGXM::PageJBXX,
     {u"edGCMC"_s, u"cbGCLX"_s, u"cbSGDW"_s, u"cbSJDW"_s, u"cbSJZH"_s, u"cbSHZH"_s, u"cbBZZH"_s, u"cbSBCLK"_s,
      u"cbJGTZ"_s, u"cbDQLB"_s, u"cbTSDQ"_s, u"ysSD"_s, u"blSM"_s},
     {}},
    {TfrmDGXM::PageAZGCL, {u"dtDE"_s, u"dtXMHF"_s}, {u"N15"_s, u"N18"_s, u"N25"_s, u"tbCKJG"_s}},
    {TfrmDGXM::PageCJHZ,
     {u"dtXMHF"_s, u"dtZCHZ"_s, u"ckShowCJ"_s, u"ckJGYG"_s, u"ckJQJGC"_s, u"ckZSAutoFind"_s},
     {u"btAddItem"_s, u"btCollapse"_s, u"btInsertZC"_s, u"btDownZC"_s}},
    {TfrmDGXM::PageQFB, {u"dtQFB"_s, u"btVariables"_s}, {}},
    {TfrmDGXM::PageGCHZ, {u"ehGCHZ"_s}, {}},
    {TfrmDGXM::PageYLDY,
     {u"lvRepList"_s, u"RMPreview"_s, u"cbZoom"_s, u"cbRepName"_s, u"lbPageNo"_s},
     {u"sbCBFM"_s, u"sbPrint"_s, u"sbExcel"_s, u"RzToolButton1"_s, u"RzToolButton7"_s, u"tbSaveRep"_s,
      u"RzToolButton5"_s, u"RzToolButton6"_s}},
};

// Whether a window, its frame included, lies inside the free area of its screen and can be
// maximised.
bool fitsTheScreen(const QWidget *window)
{
    return window->screen()->availableGeometry().contains(window->frameGeometry())
           && window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

// What the named widgets and commands of a window that are out of reach are.
QStringList outOfReach(const QWidget *window, const PageNeeds &needs, bool sideways)
{
    QStringList names;
    for (const QString &name : needs.widgets) {
        const auto *widget = window->findChild<QWidget *>(name);
        if (widget == nullptr || !withinReach(widget, window, sideways))
            names.append(name);
    }
    for (const QString &name : needs.commands) {
        auto *command = window->findChild<QAction *>(name);
        if (command == nullptr || !commandWithinReach(command, window, sideways))
            names.append(name);
    }
    return names;
}

// The report window opens modally over the project window; what it showed is checked while it
// is up, and it is closed in any case.
void checkReportWindow(QTabWidget *pages, const PageNeeds &needs, bool sideways)
{
    bool opened = false;
    bool fits = false;
    QStringList unreachable;
    QTimer::singleShot(0, [&] {
        auto *print = qobject_cast<TfrmPrint *>(QApplication::activeModalWidget());
        if (print == nullptr)
            return;
        opened = true;
        QTest::qWait(200); // the window settles at its size
        fits = fitsTheScreen(print);
        unreachable = outOfReach(print, needs, sideways);
        if (!sideways) {
            // Every command is a button in sight, also with the pages of every report shown.
            print->ckSelAllClick(true);
            print->sbMultiPreviewClick();
            unreachable += commandsOutOfSight(print);
        }
        print->reject();
    });
    pages->setCurrentIndex(needs.page);
    QVERIFY(opened);
    QVERIFY(fits);
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(u", "_s)));
}

} // namespace

class TestPageFit : public QObject
{
    Q_OBJECT

private slots:
    void everyPageIsWithinReach_data();
    void everyPageIsWithinReach();
    void theMainWindowFitsAndNamesTheProject();
    void theDesignerAndItsPreviewFit();
    void everyCommandAndFieldOfTheDesignerIsInSight();
    void theConversionDialogShowsEveryButtonWhole();
};

void TestPageFit::everyPageIsWithinReach_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("sideways");
    // At the commonest small screen nothing needs scrolling sideways; at the frame's minimum a
    // scroll bar may take the user there.
    QTest::newRow("1024x768") << QSize(1024, 768) << false;
    QTest::newRow("640x480") << QSize(640, 480) << true;
}

void TestPageFit::everyPageIsWithinReach()
{
    QFETCH(QSize, size);
    QFETCH(bool, sideways);
    StartedProgram program;
    QVERIFY(program.started);
    TfrmDGXM *window = program.newProject(u"小屏幕.kova"_s);
    QVERIFY(window != nullptr);
    program.frame->showNormal(); // it opens maximised on this screen
    program.frame->resize(size);
    QTRY_COMPARE(program.frame->size(), size);
    auto *pages = window->findChild<QTabWidget *>(u"pcDGXM"_s);
    const QWidget *frame = program.frame.get();
    for (const PageNeeds &needs : Needs) {
        const QString page = pages->tabText(needs.page);
        if (needs.page == TfrmDGXM::PageYLDY) {
            checkReportWindow(pages, needs, sideways);
            continue;
        }
        pages->setCurrentIndex(needs.page);
        QTRY_COMPARE(window->parentWidget()->size(), program.frame->mdiArea()->viewport()->size());
        // The forms of quantity pages left stay on their pages, with widgets of the same names.
        const QWidget *shown = pages->currentWidget();
        for (const QString &name : needs.widgets) {
            const auto *widget = shown->findChild<QWidget *>(name);
            QVERIFY2(widget != nullptr, qPrintable(page + u' ' + name));
            QTRY_VERIFY2(withinReach(widget, frame, sideways), qPrintable(page + u' ' + name));
        }
        for (const QString &name : needs.commands) {
            auto *command = shown->findChild<QAction *>(name);
            QVERIFY2(command != nullptr, qPrintable(page + u' ' + name));
            QTRY_VERIFY2(commandWithinReach(command, frame, sideways), qPrintable(page + u' ' + name));
        }
        // At the common screen every command of the page's bars is a button in sight.
        if (!sideways)
            QTRY_COMPARE(commandsOutOfSight(pages->currentWidget()), QStringList());
        // The cost summary's total is in sight, its ratio within reach and titled in full.
        if (needs.page == TfrmDGXM::PageGCHZ) {
            const auto *grid = window->findChild<QTableView *>(u"ehGCHZ"_s);
            QVERIFY(columnWithinReach(grid, TfrmGCHZ::ColHJ, sideways));
            QVERIFY(columnWithinReach(grid, TfrmGCHZ::ColBL, true));
            QVERIFY(grid->columnWidth(TfrmGCHZ::ColBL) >= grid->horizontalHeader()->sectionSizeHint(TfrmGCHZ::ColBL));
        }
    }
}

// The frame opens inside the screen with its status bar in sight; at 1024 pixels its status panels
// show their whole texts, and on a narrower frame they give way in a fixed order.
void TestPageFit::theMainWindowFitsAndNamesTheProject()
{
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(program.newProject(u"状态栏显示工程名称.kova"_s) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(program.frame.get()));
    QTRY_VERIFY(fitsTheScreen(program.frame.get()));
    const QStatusBar *bar = program.frame->statusBar();
    QVERIFY(withinReach(bar, program.frame.get(), false));
    QVERIFY(!program.frame->statusPanel(6)->text().trimmed().isEmpty());
    for (int panel = 1; panel <= 5; ++panel)
        QVERIFY(withinReach(program.frame->statusPanel(panel), program.frame.get(), false));

    // As wide as the common screen, every panel shows its whole text, the project's name too.
    // Narrower, the panels give way one after the other: the version, the support contact, the
    // edition, the online upgrade, the caption down to the start of the name; the region last.
    struct FrameWidth {
        int width;
        QList<int> whole;
    };
    const FrameWidth frames[] = {{1024, {1, 2, 3, 4, 5, 6}}, {900, {1, 2, 4, 5, 6}}, {700, {1, 2, 4, 6}}, {640, {1, 4, 6}}};
    program.frame->showNormal();
    for (const FrameWidth &frame : frames) {
        program.frame->resize(frame.width, 600);
        QTRY_COMPARE(program.frame->width(), frame.width);
        QTest::qWait(50); // the status bar lays its panels out again
        QList<int> whole;
        for (int number = 1; number <= 6; ++number) {
            if (showsWholeText(program.frame->statusPanel(number)))
                whole.append(number);
        }
        QCOMPARE(whole, frame.whole);
    }
    // A panel that gave way shows its whole text when the mouse rests on it.
    QLabel *version = program.frame->statusPanel(3);
    QHelpEvent rest(QEvent::ToolTip, version->rect().center(), version->mapToGlobal(version->rect().center()));
    QApplication::sendEvent(version, &rest);
    QTRY_COMPARE(QToolTip::text(), version->text());
}

void TestPageFit::theDesignerAndItsPreviewFit()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    designer::ReportDesignerWindow window(fixture.prompter());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(fitsTheScreen(&window));
    const auto *panel = window.findChild<designer::MemoPropertyPanel *>();
    QVERIFY(panel != nullptr);
    QVERIFY(withinReach(panel->parentWidget(), &window, false)); // the panel's scroll area's viewport
    window.preview();
    QDialog *preview = nullptr;
    for (QDialog *dialog : window.findChildren<QDialog *>()) {
        if (dialog->isVisible())
            preview = dialog;
    }
    QVERIFY(preview != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QTRY_VERIFY(fitsTheScreen(preview));
}

// On a 1024×768 screen every command of the designer is a button in sight and every field of
// its property panel shows without scrolling, with a text box chosen.
void TestPageFit::everyCommandAndFieldOfTheDesignerIsInSight()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    QTemporaryDir folder;
    designer::ReportDesignerWindow window(fixture.prompter());
    window.startNew(folder.filePath(u"新报表.rmf"_s), {});
    const QString memo = window.model()->addMemo(0, QRectF(10, 2, 30, 7), u"标题"_s);
    window.model()->select({memo});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(fitsTheScreen(&window));
    QTest::qWait(100); // the bars lay out their buttons
    QCOMPARE(commandsOutOfSight(&window), QStringList());
    const auto *panel = window.findChild<designer::MemoPropertyPanel *>();
    QVERIFY(panel != nullptr);
    // The panel's own scroll area needs no scrolling for it, also with the longest sample of a
    // format being typed.
    panel->findChild<QLineEdit *>(u"format"_s)->setText(u"0#,##0.000"_s);
    const auto *scroll = qobject_cast<const QScrollArea *>(panel->parentWidget()->parentWidget());
    QVERIFY(scroll != nullptr);
    QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
    QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QVERIFY(withinReach(scroll->viewport(), &window, false));
}

void TestPageFit::theConversionDialogShowsEveryButtonWhole()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    TfrmZHXM dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    for (const QString &caption : {u"转 换"_s, u"选择文件转换"_s, u"管理库结构转换"_s, u"关 闭"_s}) {
        const QPushButton *button = nullptr;
        for (const QPushButton *candidate : dialog.findChildren<QPushButton *>()) {
            if (candidate->text() == caption)
                button = candidate;
        }
        QVERIFY2(button != nullptr, qPrintable(caption));
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(caption));
        QVERIFY2(withinReach(button, &dialog, false), qPrintable(caption));
    }
}

QTEST_MAIN(TestPageFit)
#include "test_page_fit.moc"
