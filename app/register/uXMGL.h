#pragma once

#include "core/frame/FrameChild.h"
#include "core/register/ProjectRegister.h"
#include "core/register/RegisterView.h"
#include "core/register/RegisterEntry.h"
#include "core/store/BatchProcessing.h"

#include <QWidget>

#include <functional>

struct BatchOutput;
class GridTableModel;
class GridTreeModel;
class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QTableView;
class QToolBar;
class QTreeView;

// The project manager: the register of projects as a tree of projects and their sub-projects,
// the work folders, the filter bar and the commands that order and open projects. At most one
// exists, `frmXMGL`.
class TfrmXMGL : public QWidget, public FrameChild, public RegisterView
{
    Q_OBJECT

public:
    // The opening of a project file from a register row. Replaced by tests.
    using Opener = std::function<bool(const QString &path, const RegisterEntry &entry)>;

    explicit TfrmXMGL(QWidget *parent = nullptr);
    ~TfrmXMGL() override;

    void RefreshRegister() override;
    void LocateRegisterRow(const QString &zlid) override;

    bool closeForExit() override;
    QString helpTopic() const override;

    void setOpener(Opener opener) { m_opener = std::move(opener); }

    GridTreeModel *registerModel() const { return m_register; }
    GridTableModel *folderModel() const { return m_folders; }

    // Commands.
    bool openFocusedProject();
    void moveProject(bool up);
    void runFilter();
    void selectAllProjects();
    void addFolder();
    void deleteFolder();
    void switchDefaultFolder();
    void copyProject();
    void deleteProject();
    void deleteMarkedProjects();
    void exportProjects();
    void importPackages();
    void importProjectFiles();
    void tidyWorkFolder();
    // "统计分析": the statistics workbook of the marked projects.
    void writeStatistics();
    // Sorts the register by a column's values (the first click ascending, the second
    // descending, the third back to register order); "选择" marks every project instead.
    void sortByColumn(int column);

    // The window's parts, named as the commands and tests refer to them.
    QTreeView *dtXMGL;
    QWidget *pDir;
    QTableView *dtGZML;
    QPushButton *btnAddDir;
    QPushButton *btnDeleteDir;
    QWidget *pFind;
    QComboBox *cbSXLX;
    QComboBox *cbSXZ1;
    QLineEdit *edSXZ2;
    QDateEdit *dpKS;
    QDateEdit *dpJS;
    QPushButton *btnFind;
    QAction *actFolders;
    QAction *actFilter;
    QAction *actMoveUp;
    QAction *actMoveDown;
    QAction *actCopy;
    QAction *actDelete;
    QAction *actImport;
    QAction *actExport;
    QAction *actStatistics;
    QAction *actDeleteMarked;
    QAction *actImportFiles;
    QAction *actTidy;
    QAction *actSelectAll;
    QAction *actExpandAll;
    QAction *actCollapseAll;
    QMenu *pmBatch; // "批量处理选择工程"
    // Opens the written statistics workbook, false when it could not; empty: the desktop's
    // handler.
    std::function<bool(const QString &file)> statisticsOpener;

private:
    // Register tree (uXMGL.cpp).
    QToolBar *createToolBar();
    void createRegisterTree();
    QVariant registerRole(const QModelIndex &index, int role) const;
    void focusLastOpened();
    void openRegister(const BoundStatement &statement, const QVariant &focusId);
    void focusRow(const QModelIndex &index);
    QModelIndex projectIndexOf(const QModelIndex &index) const;
    void focusedRowChanged();
    void selectionChanged();
    void showPopup(const QPoint &position);
    void markFocusedProject(const QModelIndex &index, bool clearOthers);
    void widenColumns();
    int columnWidth(int column) const;
    void showError(const QString &error) const;

    // Batch over the marked projects (uXMGLBatch.cpp).
    QMenu *createBatchMenu();
    void runBatch(BatchProcessing::Operation operation, const QString &caption);
    BatchProcessing::BatchOutcome restoreMarketPrices(const QList<BatchProcessing::MarkedProject> &projects,
                                                      BatchProcessing::Operation match, const QString &caption,
                                                      const BatchOutput &output);
    BatchProcessing::BatchOutcome driveProjectWindows(const QList<BatchProcessing::MarkedProject> &projects,
                                                      BatchProcessing::Operation operation, const QString &caption,
                                                      const BatchOutput &output);
    bool driveProjectWindow(const BatchProcessing::MarkedProject &project, BatchProcessing::Operation operation,
                            const BatchOutput &output, QString *error);

    // Store commands (uXMGLStore.cpp).
    void createStoreActions(QToolBar *bar);
    void connectCommand(QAction *action, void (TfrmXMGL::*command)());
    void enableCommands(bool any);
    int focusedProjectId() const;
    void showOutcome(const QString &message) const;
    void locateMarkedProject();

    // Folder panel (uXMGLFolders.cpp).
    QWidget *createFolderPanel();
    void showFolders(bool visible);
    void reloadFolders(int focusId);
    WorkFolder currentFolder() const;
    void folderClicked(const QModelIndex &index);
    void folderDoubleClicked(const QModelIndex &index);

    // Filter panel (uXMGLFilter.cpp).
    QWidget *createFilterPanel();
    void showFilter(bool visible);
    void filterKindChanged(int kind);
    RegisterFilter currentFilter() const;

    GridTreeModel *m_register = nullptr;
    GridTableModel *m_folders = nullptr;
    BoundStatement m_statement;
    bool m_selecting = false;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    Opener m_opener;
};

// The project manager while it is open.
inline TfrmXMGL *frmXMGL = nullptr;
