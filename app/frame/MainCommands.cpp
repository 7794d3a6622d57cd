/*
 * Builds the main window's menus and its hidden tool bar, and holds most of the commands they run.
 * addCommand stores each menu action in m_commands under its caption. The tool bar finds its
 * actions there by caption and mirrors their enabled state and tool tip, so the menus must be
 * built first; updateProjectCommands also finds its actions by caption. Commands are opened as
 * modal dialogs or act on the MDI children. Repairing and converting are refused while any child
 * other than the project manager is open.
 */
#include "core/frame/DesktopPrograms.h"
#include "core/frame/FrameChild.h"
#include "app/frame/FrameTabBar.h"
#include "core/frame/FrameTags.h"
#include "app/frame/Main.h"
#include "app/frame/uAbout.h"
#include "app/register/uXMGL.h"
#include "app/settings/uConfig.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "core/accounts/uUser.h"
#include "core/store/uXFXM.h"
#include "core/store/uZHXM.h"
#include "libraries/equipment/uWHSBCL.h"
#include "libraries/feetemplates/uWHQF.h"
#include "libraries/quotabook/uWHDE.h"
#include "libraries/resources/uWHRCJ.h"
#include "workbench/project/uDGXM.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QUrl SupportMail(QStringLiteral("mailto:support@example.com"));
const QUrl SupportSite(QStringLiteral("https://www.example.com/"));

// With no DM the message is not shown at all.
void showInformation(const QString &text)
{
    if (DM != nullptr)
        DM->ShowMessage(text);
}

} // namespace

// A command with no slot stays disabled and shows NotProvidedHint as its tool tip. A second
// command with the same caption replaces the first in m_commands.
QAction *TfrmMain::addCommand(QMenu *menu, const QString &caption, void (TfrmMain::*slot)(),
                              const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(caption);
    action->setShortcut(shortcut);
    if (slot != nullptr) {
        connect(action, &QAction::triggered, this, slot);
    } else {
        action->setEnabled(false);
        action->setToolTip(NotProvidedHint);
        menu->setToolTipsVisible(true);
    }
    m_commands.insert(caption, action);
    return action;
}

void TfrmMain::createMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->setToolTipsVisible(true);
    addCommand(file, QStringLiteral("新建工程..."), &TfrmMain::newProject, QKeySequence(QStringLiteral("Ctrl+N")));
    addCommand(file, QStringLiteral("打开工程..."), &TfrmMain::openProject, QKeySequence(QStringLiteral("Ctrl+O")));
    addCommand(file, QStringLiteral("关闭工程"), &TfrmMain::closeActiveProject);
    addCommand(file, QStringLiteral("关闭所有工程"), &TfrmMain::closeAllProjects);
    file->addSeparator();
    addCommand(file, QStringLiteral("保存"), &TfrmMain::saveActiveProject, QKeySequence(QStringLiteral("Ctrl+S")));
    addCommand(file, QStringLiteral("另存为..."), &TfrmMain::saveActiveProjectAs);
    file->addSeparator();
    addCommand(file, QStringLiteral("工程管理"), &TfrmMain::showProjectManager);
    m_recentMenu = file->addMenu(QStringLiteral("最近打开的工程"));
    // The file menu's own entry: the tool bar's 打开 takes the menu's action over below.
    m_recentEntry = m_recentMenu->menuAction();
    file->addSeparator();
    addCommand(file, QStringLiteral("退出"), &TfrmMain::exitProgram);

    QMenu *tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    addCommand(tools, QStringLiteral("系统计算器"), &TfrmMain::runCalculator);
    addCommand(tools, QStringLiteral("文件汇编"), &TfrmMain::openDocumentCollection);
    addCommand(tools, QStringLiteral("修复工程文件"), &TfrmMain::showRepairDialog);

    QMenu *maintenance = menuBar()->addMenu(QStringLiteral("数据维护(&D)"));
    addCommand(maintenance, QStringLiteral("维护设备材料库"), &TfrmMain::showEquipmentLibraryEditor);
    addCommand(maintenance, QStringLiteral("维护定额库"), &TfrmMain::showQuotaBookEditor);
    addCommand(maintenance, QStringLiteral("维护材机库"), &TfrmMain::showResourceLibraryEditor);
    addCommand(maintenance, QStringLiteral("维护取费表"), &TfrmMain::showFeeTemplateEditor);
    addCommand(maintenance, QStringLiteral("维护其他费"), &TfrmMain::showOtherCostTemplateEditor);

    QMenu *system = menuBar()->addMenu(QStringLiteral("系统维护(&S)"));
    addCommand(system, QStringLiteral("参数设置"), &TfrmMain::showSettings);
    addCommand(system, QStringLiteral("用户管理"), &TfrmMain::showUsers);
    addCommand(system, QStringLiteral("转换低版本工程"), &TfrmMain::showConversionDialog);

    QMenu *window = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    // Each action's handler captures the arrangement by value, so all three actions share the one
    // arrangeChildren.
    const auto arrange = [this, window](const QString &caption, ChildArrangement arrangement) {
        connect(window->addAction(caption), &QAction::triggered, this, [this, arrangement] { arrangeChildren(arrangement); });
    };
    arrange(QStringLiteral("层叠窗口"), ChildArrangement::Cascade);
    arrange(QStringLiteral("水平平铺"), ChildArrangement::OneAboveTheOther);
    arrange(QStringLiteral("垂直平铺"), ChildArrangement::SideBySide);

    createHelpMenu();
    // Runs last, so the project commands start disabled with their reasons. It reads m_tcMain,
    // which the constructor creates in createTabStrip before calling createMenus.
    updateProjectCommands();
}

void TfrmMain::createHelpMenu()
{
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    addCommand(help, QStringLiteral("使用帮助"), &TfrmMain::showHelp, QKeySequence(Qt::Key_F1));
    addCommand(help, QStringLiteral("教学演示"), &TfrmMain::showTeachingDemo);
    addCommand(help, QStringLiteral("升级说明"), &TfrmMain::showReleaseNotes);
    // Has no slot, so it is shown disabled with NotProvidedHint.
    addCommand(help, QStringLiteral("在线升级"));
    help->addSeparator();
    connect(help->addAction(QStringLiteral("技术支持邮件")), &QAction::triggered, this, [] {
        // The path of a mailto URL is the address alone, so the message gives the user just the
        // address to write to.
        if (!DesktopPrograms::openLink(SupportMail))
            showInformation(QStringLiteral("本机没有设置邮件程序。请将邮件发送到：") + SupportMail.path());
    });
    // This command's handler is a lambda, which addCommand cannot take, so it is stored by hand;
    // that lets the tool bar's 公司网站 button find it.
    m_commands.insert(QStringLiteral("公司网站"), help->addAction(QStringLiteral("公司网站")));
    connect(m_commands.value(QStringLiteral("公司网站")), &QAction::triggered, this, [] {
        if (!DesktopPrograms::openLink(SupportSite))
            showInformation(QStringLiteral("本机没有设置浏览器。请在浏览器中打开：") + SupportSite.toString());
    });
    help->addSeparator();
    addCommand(help, QStringLiteral("关于本系统"), &TfrmMain::showAbout);
}

void TfrmMain::createToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("工具栏"));
    m_toolBar->setObjectName(QStringLiteral("tbMain"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A tool bar button with a matching menu command copies its enabled state and tool tip now and
    // again on every change, and a click triggers the menu action, so the same slot runs. A
    // caption that matches no command leaves the button disabled with NotProvidedHint.
    const auto add = [this](const QString &text, QStyle::StandardPixmap icon, const QString &command) {
        QAction *action = m_toolBar->addAction(style()->standardIcon(icon), text);
        if (QAction *menuAction = m_commands.value(command)) {
            action->setEnabled(menuAction->isEnabled());
            action->setToolTip(menuAction->toolTip());
            connect(menuAction, &QAction::changed, action, [action, menuAction] {
                action->setEnabled(menuAction->isEnabled());
                action->setToolTip(menuAction->toolTip());
            });
            connect(action, &QAction::triggered, menuAction, &QAction::trigger);
        } else {
            action->setEnabled(false);
            action->setToolTip(NotProvidedHint);
        }
        return action;
    };
    add(QStringLiteral("新建"), QStyle::SP_FileIcon, QStringLiteral("新建工程..."));
    QAction *open = add(QStringLiteral("打开"), QStyle::SP_DialogOpenButton, QStringLiteral("打开工程..."));
    open->setMenu(m_recentMenu);
    add(QStringLiteral("保存"), QStyle::SP_DialogSaveButton, QStringLiteral("保存"));
    add(QStringLiteral("工程管理"), QStyle::SP_DirHomeIcon, QStringLiteral("工程管理"));
    add(QStringLiteral("关闭工程"), QStyle::SP_DialogCloseButton, QStringLiteral("关闭工程"));
    m_toolBar->addSeparator();
    add(QStringLiteral("计算器"), QStyle::SP_ComputerIcon, QStringLiteral("系统计算器"));
    add(QStringLiteral("文件汇编"), QStyle::SP_FileDialogContentsView, QStringLiteral("文件汇编"));
    add(QStringLiteral("参数设置"), QStyle::SP_FileDialogDetailedView, QStringLiteral("参数设置"));
    add(QStringLiteral("使用帮助"), QStyle::SP_DialogHelpButton, QStringLiteral("使用帮助"));
    // The empty caption matches no command, so this button stays disabled even though the help
    // menu has 教学演示.
    add(QStringLiteral("教学演示"), QStyle::SP_MediaPlay, {});
    add(QStringLiteral("公司网站"), QStyle::SP_DriveNetIcon, QStringLiteral("公司网站"));
    m_toolBar->addSeparator();
    add(QStringLiteral("退出系统"), QStyle::SP_BrowserStop, QStringLiteral("退出"));
    m_toolBar->hide();
}

// The commands on the active project window are enabled only while a project window is the
// active child; with the manager (or nothing) in front they say why they are unavailable.
void TfrmMain::updateProjectCommands()
{
    // Returns before createMenus has filled the map, when the lookups below would find no actions.
    if (m_commands.isEmpty())
        return;
    const auto enable = [this](const QString &caption, bool enabled, const QString &reason) {
        QAction *action = m_commands.value(caption);
        action->setEnabled(enabled);
        // An enabled command's tool tip is just its own text; a disabled one gives the reason.
        action->setToolTip(enabled ? action->text() : reason);
    };
    const int index = m_tcMain->currentIndex();
    // True only when a tab is selected and it is not the project manager's.
    const bool onProject = index >= 0 && m_tcMain->tag(index) != TabTag::Manager;
    for (const QString &caption : {QStringLiteral("保存"), QStringLiteral("另存为..."), QStringLiteral("关闭工程")})
        enable(caption, onProject, QStringLiteral("当前没有选中的工程窗口。"));
    enable(QStringLiteral("关闭所有工程"), hasProjectWindows(), QStringLiteral("没有打开的工程窗口。"));
}

void TfrmMain::exitProgram()
{
    close();
}

void TfrmMain::closeActiveProject()
{
    const int index = m_tcMain->currentIndex();
    // The project manager's tab is never closed by this command.
    if (index >= 0 && m_tcMain->tag(index) != TabTag::Manager)
        closeActiveChild();
}

// From the last tab to the first, each project window closes (one that stays open stays).
void TfrmMain::closeAllProjects()
{
    // Walking backwards keeps the lower indices valid if closing a window drops its tab while the
    // loop is still running.
    for (int index = m_tcMain->count() - 1; index >= 0; --index) {
        if (m_tcMain->tag(index) == TabTag::Manager)
            continue;
        if (QMdiSubWindow *subWindow = childOfTab(index))
            subWindow->close();
    }
}

// Every child lies inside the area: a child narrower than its contents scrolls them.
void TfrmMain::arrangeChildren(ChildArrangement arrangement)
{
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int count = int(windows.size());
    // The cascade step is one title bar's height, as the first window's style reports it.
    const int step = windows.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.first());
    for (int i = 0; i < count; ++i) {
        QRect tile;
        // Each edge is computed from the same integer division, so the tiles meet without gaps.
        // For example, a width of 1000 split 3 ways gives tiles at x 0, 333 and 666, with widths
        // 333, 333 and 334.
        if (arrangement == ChildArrangement::SideBySide)
            tile = QRect(i * area.width() / count, 0, (i + 1) * area.width() / count - i * area.width() / count, area.height());
        else if (arrangement == ChildArrangement::OneAboveTheOther)
            tile = QRect(0, i * area.height() / count, area.width(), (i + 1) * area.height() / count - i * area.height() / count);
        else // cascaded, each a title bar's height down and to the right of the one before
            tile = QRect(i * step, i * step, area.width() - (count - 1) * step, area.height() - (count - 1) * step);
        // A maximised or minimised child is first returned to its normal state, so that the new
        // geometry applies to it.
        windows.at(i)->showNormal();
        windows.at(i)->setGeometry(tile);
    }
}

void TfrmMain::runCalculator()
{
    // The first entry is the program and the rest are its arguments; an empty list means no
    // calculator was found.
    const QStringList calculator = DesktopPrograms::calculatorCommand();
    if (calculator.isEmpty() || !TDM::AppRunExe(calculator.first(), calculator.mid(1)))
        showInformation(QStringLiteral("系统计算器不存在！"));
}

void TfrmMain::openDocumentCollection()
{
    if (QFileInfo::exists(DocFileName))
        help::showFile(this, DocFileName);
    else
        showInformation(QStringLiteral("未安装文件汇编：找不到文件［") + DocFileName + QStringLiteral("］。"));
}

void TfrmMain::showHelp()
{
    help::showTopic(this, helpTopic());
}

QString TfrmMain::helpTopic() const
{
    const int index = m_tcMain->currentIndex();
    if (QMdiSubWindow *subWindow = index >= 0 ? childOfTab(index) : nullptr) {
        if (const auto *child = dynamic_cast<FrameChild *>(subWindow->widget()))
            return child->helpTopic();
    }
    return {};
}

void TfrmMain::showTeachingDemo()
{
    const QString name = QStringLiteral("技改检修教学.mp4");
    const QString demo = TDM::UserFile(name);
    // A missing file and a missing player get separate messages: the first says where to copy the
    // video, the second asks for a player.
    if (QFileInfo::exists(demo)) {
        if (!DesktopPrograms::openFile(demo))
            showInformation(QStringLiteral("没有可以播放教学演示［%1］的视频播放器，请先安装一个视频播放器。")
                                .arg(QDir::toNativeSeparators(demo)));
    } else {
        showInformation(QStringLiteral("请将教学软件“%1”复制到文件夹［%2］下！")
                            .arg(name, QDir::toNativeSeparators(QFileInfo(demo).absolutePath())));
    }
}

void TfrmMain::showReleaseNotes()
{
    const QString notes = AppPath + QStringLiteral("升级说明.TXT");
    if (!QFileInfo::exists(notes))
        showInformation(QStringLiteral("找不到升级说明［") + notes + QStringLiteral("］。"));
    else if (!DesktopPrograms::openFile(notes))
        help::showFile(this, notes, true); // no text editor here; the notes are plain Markdown
}

// From a project window the dialog works on the window's current sub-project and opens on the
// page that matches the window's page.
void TfrmMain::showSettings()
{
    TfrmConfig dialog(DM->acSys(), DM->prompter());
    // A QPointer becomes null if the project window is destroyed while the modal dialog runs,
    // which then skips ApplyConfig.
    const QPointer<TfrmDGXM> project = activeProjectWindow();
    dialog.ProjectsOpen = hasProjectWindows();
    if (project) {
        dialog.HasItem = true;
        dialog.GCID = project->GCID.toInt();
        dialog.setProjectConnection(project->acPub());
        dialog.showPage(TfrmConfig::PageOfProjectPage(project->currentPage()));
    }
    // Loaded after the project fields and connection are set, so the settings are read with the
    // sub-project in view.
    dialog.LoadSettings();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Runs only when the dialog is accepted. The region panel is refreshed because the settings
    // may have changed the region.
    DM->SaveSystemDatabaseIfChanged();
    refreshRegionPanel();
    if (project)
        project->ApplyConfig(dialog.projectOptionChanged());
}

void TfrmMain::showUsers()
{
    TfrmUser dialog;
    dialog.exec();
}

void TfrmMain::showRepairDialog()
{
    if (!checkProjectsClosed())
        return;
    TfrmXFXM dialog;
    dialog.exec();
}

// Converting and repairing rewrite project files, so no project may be open but the manager;
// false, having said so, otherwise.
bool TfrmMain::checkProjectsClosed() const
{
    // Only the project manager's window, a TfrmXMGL, may stay open; the first other child stops
    // the check.
    for (const QMdiSubWindow *child : m_mdiArea->subWindowList()) {
        if (qobject_cast<TfrmXMGL *>(child->widget()) == nullptr) {
            showInformation(QStringLiteral("请先关闭所有项目。"));
            return false;
        }
    }
    return true;
}

void TfrmMain::showConversionDialog()
{
    if (!checkProjectsClosed())
        return;
    TfrmZHXM dialog;
    // Conversion changes the project register, so the manager's register view is refreshed if the
    // manager exists.
    dialog.setRegisterReopen([] {
        if (frmXMGL != nullptr)
            frmXMGL->RefreshRegister();
    });
    dialog.exec();
}

void TfrmMain::showFeeTemplateEditor()
{
    TfrmWHQF window(this);
    window.exec();
}

void TfrmMain::showOtherCostTemplateEditor()
{
    TfrmWHQTF window(this);
    window.exec();
}

void TfrmMain::showQuotaBookEditor()
{
    TfrmWHDE dialog(this);
    // When Open fails, the editor is not shown.
    if (!dialog.Open())
        return;
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.exec();
}

void TfrmMain::showEquipmentLibraryEditor()
{
    TfrmWHSBCL dialog(this);
    dialog.exec();
}

void TfrmMain::showResourceLibraryEditor()
{
    TfrmWHRCJ dialog(this);
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.exec();
}

void TfrmMain::showAbout()
{
    TfrmAbout dialog;
    dialog.exec();
}
