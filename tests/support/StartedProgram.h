#pragma once

// A started program with its main window shown offscreen, for window tests that go through the
// frame's own commands.
#include "core/data/uDM.h"
#include "app/frame/FrameTabBar.h"
#include "app/frame/Main.h"
#include "workbench/project/uDGXM.h"

#include "TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QDir>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// Runs a menu command of the frame as a click on its menu entry does.
inline void triggerFrameCommand(const TfrmMain &frame, const QString &caption)
{
    for (QAction *action : frame.menuBar()->findChildren<QAction *>()) {
        if (action->text() == caption && action->isEnabled()) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no enabled command ") + caption));
}

// Whether a status-bar panel shows its whole text: a framed label keeps half an "x" from its left
// edge, and the online upgrade's picture is 12 pixels wide.
inline bool showsWholeText(const QLabel *panel)
{
    const QFontMetrics metrics = panel->fontMetrics();
    const bool picture = panel->text().startsWith(QStringLiteral("<img"));
    const QString text = picture ? QStringLiteral("在线升级") : panel->text();
    return metrics.horizontalAdvance(text) + (picture ? 12 : metrics.horizontalAdvance(u'x') / 2) <= panel->contentsRect().width();
}

// A started program whose frame is shown offscreen; every question is answered by the test's
// prompter: Yes, and the file it names.
struct StartedProgram {
    StartedProgram()
    {
        CurUserName = QStringLiteral("张工");
        started = fixture.start();
        frame = std::make_unique<TfrmMain>();
        QDir().mkpath(TDM::XDToZD(DefWorkPath));
        frame->show();
    }

    void trigger(const QString &caption) const { triggerFrameCommand(*frame, caption); }

    QAction *recentEntry(int position) const
    {
        for (const QAction *action : frame->menuBar()->findChildren<QAction *>()) {
            if (action->text() == QStringLiteral("最近打开的工程") && action->menu() != nullptr)
                return action->menu()->actions().value(position);
        }
        return nullptr;
    }

    TfrmDGXM *activeProject() const
    {
        const int index = frame->tcMain()->currentIndex();
        QMdiSubWindow *subWindow = index >= 0 ? frame->childOfTab(index) : nullptr;
        return subWindow != nullptr ? qobject_cast<TfrmDGXM *>(subWindow->widget()) : nullptr;
    }

    // A new project saved as the given file of the work folder, in its window.
    TfrmDGXM *newProject(const QString &fileName)
    {
        prompter.standingPath = TDM::XDToZD(DefWorkPath) + QLatin1Char('/') + fileName;
        trigger(QStringLiteral("新建工程..."));
        return activeProject();
    }

    QStringList subProjects() const
    {
        const QTreeWidgetItem *root =
            activeProject()->findChild<QTreeWidget *>(QStringLiteral("tvGCGL"))->topLevelItem(0);
        QStringList texts;
        for (int i = 0; root != nullptr && i < root->childCount(); ++i)
            texts.append(root->child(i)->text(0));
        return texts;
    }

    ProgramFolderFixture fixture;
    RecordingPrompter &prompter = fixture.prompter();
    bool started = false;
    std::unique_ptr<TfrmMain> frame;
};
