// Every page of the project window at the commonest small screen and at the frame's minimum:
// the commands and fields the user needs are in sight, in a tool bar's overflow menu or behind
// a scroll bar, never cut off.
#include "costing/summary/uGCHZ.h"

#include "StartedProgram.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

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

} // namespace

class TestPageFit : public QObject
{
    Q_OBJECT

private slots:
    void everyPageIsWithinReach_data();
    void everyPageIsWithinReach();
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
    program.frame->resize(size);
    QTRY_COMPARE(program.frame->size(), size);
    auto *pages = window->findChild<QTabWidget *>(u"pcDGXM"_s);
    const QWidget *frame = program.frame.get();
    for (const PageNeeds &needs : Needs) {
        const QString page = pages->tabText(needs.page);
        pages->setCurrentIndex(needs.page);
        QTRY_COMPARE(window->parentWidget()->size(), program.frame->mdiArea()->viewport()->size());
        for (const QString &name : needs.widgets) {
            const auto *widget = window->findChild<QWidget *>(name);
            QVERIFY2(widget != nullptr, qPrintable(page + u' ' + name));
            QTRY_VERIFY2(withinReach(widget, frame, sideways), qPrintable(page + u' ' + name));
        }
        for (const QString &name : needs.commands) {
            auto *command = window->findChild<QAction *>(name);
            QVERIFY2(command != nullptr, qPrintable(page + u' ' + name));
            QTRY_VERIFY2(commandWithinReach(command, frame, sideways), qPrintable(page + u' ' + name));
        }
        // The cost summary's total is in sight, its ratio within reach and titled in full.
        if (needs.page == TfrmDGXM::PageGCHZ) {
            const auto *grid = window->findChild<QTableView *>(u"ehGCHZ"_s);
            QVERIFY(columnWithinReach(grid, TfrmGCHZ::ColHJ, sideways));
            QVERIFY(columnWithinReach(grid, TfrmGCHZ::ColBL, true));
            QVERIFY(grid->columnWidth(TfrmGCHZ::ColBL) >= grid->horizontalHeader()->sectionSizeHint(TfrmGCHZ::ColBL));
        }
    }
}

QTEST_MAIN(TestPageFit)
#include "test_page_fit.moc"
