/*
 * Keeps the frame's tab strip and its MDI children in step. Each child is a FrameChild with a
 * unique TabID, wrapped in a FrameSubWindow and matched to a tab that carries the same id.
 * Selecting a tab shows and activates its child through tabChanged, activating a child selects its
 * tab through childActivated, and a child that really closes removes its tab through childClosed.
 * Ids rather than indices link the two sides, because indices shift as tabs go. The strip is shown
 * when a child is added and hidden when no tab remains.
 */
#include "core/frame/FrameChild.h"
#include "app/frame/FrameTabBar.h"
#include "core/frame/FrameTags.h"
#include "app/frame/Main.h"
#include "core/data/uDMWidgets.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>

namespace {

// Compared with tab text so that the manager's tab leaves the status panel unchanged.
const QString ManagerCaption = QStringLiteral("工程管理");

// A sub-window that tells the frame when it really closed, so that its tab goes at once.
class FrameSubWindow : public QMdiSubWindow
{
public:
    // closed receives tabId after an accepted close.
    FrameSubWindow(int tabId, std::function<void(int)> closed)
        : m_tabId(tabId)
        , m_closed(std::move(closed))
    {
        // Once closed, the sub-window, and with it the child widget, is deleted.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        {
            // The area activates some other child as this one goes; the tab strip chooses
            // which one instead.
            const QSignalBlocker blocker(mdiArea());
            QMdiSubWindow::closeEvent(event);
        }
        // A child that refuses to close keeps its tab; clearing m_closed means a second accepted
        // close cannot remove a tab again.
        if (event->isAccepted() && m_closed) {
            m_closed(m_tabId);
            m_closed = nullptr;
        }
    }

private:
    int m_tabId;
    std::function<void(int)> m_closed;
};

} // namespace

QWidget *TfrmMain::createTabStrip()
{
    // Hidden below until the first child is added.
    m_tabStrip = new QWidget(this);
    m_tabStrip->setAutoFillBackground(true);
    QPalette palette = m_tabStrip->palette();
    palette.setColor(QPalette::Window, FrameTabBar::StripColour);
    m_tabStrip->setPalette(palette);
    m_tcMain = new FrameTabBar(m_tabStrip);
    auto *closeCurrent = new QAction(QStringLiteral("关闭当前工程"), m_tcMain);
    m_tcMain->addAction(closeCurrent);
    connect(closeCurrent, &QAction::triggered, this, &TfrmMain::closeActiveChild);
    connect(m_tcMain, &FrameTabBar::closeRequested, this, &TfrmMain::closeActiveChild);
    connect(m_tcMain, &QTabBar::currentChanged, this, &TfrmMain::tabChanged);
    // A click on any tab, the selected one included, maximizes its child again, so a child the
    // user cascaded or tiled fills the frame once more.
    connect(m_tcMain, &QTabBar::tabBarClicked, this, &TfrmMain::bringBackMaximised);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &TfrmMain::childActivated);

    auto *list = new QToolButton(m_tabStrip);
    list->setObjectName(QStringLiteral("btnTabList"));
    list->setArrowType(Qt::DownArrow);
    list->setAutoRaise(true);
    list->setToolTip(QStringLiteral("打开的窗口"));
    connect(list, &QToolButton::clicked, this, &TfrmMain::showTabList);
    auto *close = new QToolButton(m_tabStrip);
    close->setObjectName(QStringLiteral("btnTabClose"));
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("关闭当前工程"));
    connect(close, &QToolButton::clicked, this, &TfrmMain::closeActiveChild);

    auto *layout = new QHBoxLayout(m_tabStrip);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tcMain, 1);
    layout->addWidget(list);
    layout->addWidget(close);
    m_tabStrip->setFixedHeight(21);
    m_tabStrip->hide();
    return m_tabStrip;
}

QMdiSubWindow *TfrmMain::AddChildWindow(QWidget *window, const QString &caption, int tag)
{
    // Precondition: window is a FrameChild. The assert checks this only in debug builds; otherwise
    // childOfTab would never find it.
    auto *child = dynamic_cast<FrameChild *>(window);
    Q_ASSERT(child != nullptr);
    // Ids only increase, so the id of a closed tab is never handed out again.
    const int tabId = m_nextTabId++;
    child->TabID = tabId;
    auto *subWindow = new FrameSubWindow(tabId, [this](int id) { childClosed(id); });
    subWindow->setWidget(window);
    // The child's own title wins, and caption is used only when the child has none.
    subWindow->setWindowTitle(window->windowTitle().isEmpty() ? caption : window->windowTitle());
    m_mdiArea->addSubWindow(subWindow);
    // Children fill the frame; the 窗口 menu can still cascade or tile them.
    subWindow->showMaximized();
    m_tabStrip->show();
    // Adding and selecting the tab would emit currentChanged; with it blocked, tabChanged runs
    // exactly once, just below.
    const QSignalBlocker blocker(m_tcMain);
    const int index = m_tcMain->addFrameTab(caption, tabId, tag);
    m_tcMain->setCurrentIndex(index);
    tabChanged(index);
    return subWindow;
}

int TfrmMain::FindTabIndex(int tabId) const
{
    return m_tcMain->indexOfTabId(tabId);
}

int TfrmMain::tabTag(int index) const
{
    return m_tcMain->tag(index);
}

QMdiSubWindow *TfrmMain::childOfTab(int index) const
{
    // Maps the tab index to its id, then searches the sub-windows in turn for the child holding
    // that id; null when none does.
    const int tabId = m_tcMain->tabId(index);
    for (QMdiSubWindow *subWindow : m_mdiArea->subWindowList()) {
        const auto *child = dynamic_cast<FrameChild *>(subWindow->widget());
        if (child != nullptr && child->TabID == tabId)
            return subWindow;
    }
    return nullptr;
}

bool TfrmMain::hasProjectWindows() const
{
    for (int index = 0; index < m_tcMain->count(); ++index) {
        // Any tab not tagged Manager counts as a project window.
        if (m_tcMain->tag(index) != TabTag::Manager)
            return true;
    }
    return false;
}

bool TfrmMain::closeActiveChild()
{
    QMdiSubWindow *subWindow = m_tcMain->currentIndex() >= 0 ? childOfTab(m_tcMain->currentIndex()) : nullptr;
    // True when there is nothing to close; otherwise false when the child refused to close.
    return subWindow == nullptr || subWindow->close();
}

// Shows the child of the selected tab; with no tab left the strip hides.
void TfrmMain::tabChanged(int index)
{
    // Commands are refreshed first, even when the last tab has just gone.
    updateProjectCommands();
    if (index < 0 || m_tcMain->count() == 0) {
        m_tabStrip->hide();
        return;
    }
    LockUpdate(this);
    // A tab whose child is already gone is skipped here, but its caption still reaches the status
    // panel.
    if (QMdiSubWindow *subWindow = childOfTab(index)) {
        subWindow->show();
        m_mdiArea->setActiveSubWindow(subWindow);
        if (subWindow->widget() != nullptr)
            subWindow->widget()->setFocus();
    }
    if (m_tcMain->tabText(index) != ManagerCaption)
        statusPanel(6)->setText(QLatin1Char(' ') + m_tcMain->tabText(index));
    unLockUpdate(this);
    m_tcMain->update();
}

// A child the user activated (click, keyboard, arrangement) gets its tab selected, so that the
// frame's commands act on the window the user is in.
void TfrmMain::childActivated(QMdiSubWindow *subWindow)
{
    const auto *child = subWindow != nullptr ? dynamic_cast<FrameChild *>(subWindow->widget()) : nullptr;
    // A sub-window without a FrameChild, or one whose tab is gone, changes nothing.
    const int index = child != nullptr ? m_tcMain->indexOfTabId(child->TabID) : -1;
    if (index >= 0)
        m_tcMain->setCurrentIndex(index);
}

// A child closed: its tab goes, and the selection moves one tab back when it was at or after it.
// The manager's tab does not name a project, so the closed one's name leaves the status bar.
void TfrmMain::childClosed(int tabId)
{
    const int index = m_tcMain->indexOfTabId(tabId);
    if (index < 0)
        return;
    {
        // Blocked so that tabChanged runs only once, with the selection left after the removal.
        const QSignalBlocker blocker(m_tcMain);
        m_tcMain->removeTab(index);
    }
    // -1 when the closed tab was the last one.
    const int selected = m_tcMain->currentIndex();
    tabChanged(selected);
    if (selected < 0 || m_tcMain->tag(selected) == TabTag::Manager)
        statusPanel(6)->clear();
}

void TfrmMain::showTabList()
{
    // Rebuilt at each opening, so the index each action captures matches the tabs as they are now;
    // exec blocks until an entry is chosen or the menu is dismissed.
    QMenu menu(this);
    for (int index = 0; index < m_tcMain->count(); ++index) {
        QAction *action = menu.addAction(m_tcMain->tabText(index));
        action->setCheckable(true);
        action->setChecked(index == m_tcMain->currentIndex());
        // The child is maximized first and then selected, so tabChanged shows it already
        // maximized.
        connect(action, &QAction::triggered, m_tcMain, [this, index] {
            bringBackMaximised(index);
            m_tcMain->setCurrentIndex(index);
        });
    }
    // Opens at the strip's bottom-right corner.
    menu.exec(m_tabStrip->mapToGlobal(m_tabStrip->rect().bottomRight()));
}

void TfrmMain::bringBackMaximised(int index)
{
    if (QMdiSubWindow *subWindow = index >= 0 ? childOfTab(index) : nullptr)
        subWindow->showMaximized();
}
