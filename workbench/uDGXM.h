#pragma once

#include "core/FrameChild.h"
#include "workbench/ProjectDocument.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <functional>

class QLabel;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The window of one open project: the tree of its sub-projects on the left, the pages on the
// right. The main window creates it, sets XMID, TabID, XMLJ, JYLJ, StartItem and the caption,
// adds it as a child and calls OpenProject.
class TfrmDGXM : public QWidget, public FrameChild
{
    Q_OBJECT

public:
    // Pages of pcDGXM.
    enum Page { PageJBXX, PageJZGCL, PageAZGCL, PageCCGCL, PageCJHZ, PageQFB, PageQTF, PageGCHZ, PageYLDY };

    // Yes/No question; true for Yes. Replaced by tests.
    using Asker = std::function<bool(const QString &question)>;

    explicit TfrmDGXM(QWidget *parent = nullptr);
    ~TfrmDGXM() override;

    // Register key of the project: -3 a new project, -2 a project file outside the register.
    int XMID = -3;
    QString XMLJ;      // project file; empty for a new project
    QString JYLJ;      // working copy
    QString StartItem; // register code of the sub-project to show first, then the register order
    QString XMKey;     // five-digit register key
    QString RegPX;     // register order of the project
    QString GCID;      // key of the current sub-project, as decimal text
    QStringList GCIDList; // sub-project keys in tree order
    QStringList PXList;   // their orders, by the same positions
    int LastZLB = 0;      // last quantity page left
    bool Busy = true;     // set while code changes pages, nodes or connections

    // The project connection.
    QSqlDatabase acPub() const { return m_document.connection(); }
    ProjectDocument &document() { return m_document; }

    // Connects to the working copy and fills the window; false after telling the user and
    // closing the window when the project database does not open.
    bool OpenProject();
    // Fills the tree from the project and selects the sub-project of StartItem, else the first.
    void LoadTree();
    // Runs one statement on the project connection; a failure is shown and swallowed.
    bool ExecSQL(const QString &sql, const QVariantList &values = {});
    // Called after the settings dialog was confirmed; nothing here depends on the settings.
    void ApplyConfig() {}

    void setAsker(Asker asker) { m_asker = std::move(asker); }

    bool closeForExit() override;
    QString helpTopic() const override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createTreePane(QWidget *pane);
    void createPages();
    QTreeWidgetItem *subProjectNode(qsizetype position) const;
    void fillTree(const QList<SubProjectRow> &rows);
    void reloadTree(const QString &currentId);
    void showCurrentSubProject();
    bool FormClose();

    void RxSpeedButton1Click(int tag);
    void addSubProject();
    void deleteSubProject();
    void moveSubProject(int offset);
    void tvGCGLChange(QTreeWidgetItem *node);

    ProjectDocument m_document;
    Asker m_asker;
    QTreeWidget *m_tvGCGL = nullptr;
    QTabWidget *m_pcDGXM = nullptr;
    QLabel *m_lbCurrent = nullptr;
};
