#pragma once

#include "core/data/SqlStatement.h"
#include "core/data/WorkingCopySession.h"
#include "core/gridkit/GridTableModel.h"

#include <QDialog>

class GridTreeModel;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class FrozenFirstColumn;
class QTreeView;

// The rows of deRCJ in the editor: the market price and the remark can be changed, and only
// while changes are allowed.
class ResourceGridModel : public GridTableModel
{
    Q_OBJECT

public:
    ResourceGridModel(const QSqlDatabase &database, QObject *parent);

    void allowChanges(bool allowed);
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool m_changesAllowed = false;
};

// The labour/material/machine library editor: the library is extracted to a working copy when
// the window opens; the resources one quota book uses are listed by category or search, their
// market prices and remarks edited while "允许修改" is ticked, and the copy is packed back when
// the window closes.
class TfrmWHRCJ : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmWHRCJ(QWidget *parent = nullptr);

    QComboBox *cbDEBB;
    QLineEdit *beTXBH;
    QLineEdit *beTXXM;
    QCheckBox *ckYXXG;
    QToolButton *btnClose;
    QTreeView *dtBM;
    QTreeView *ehRCJ;
    QMenu *pmRCJ;
    QAction *acFilterPrices;
    QAction *acExcelPrices;

    bool isLibraryOpen() const { return m_library.isOpen(); }
    ResourceGridModel *resources() const { return m_resources; }

    // The search of both boxes: by name words first, else by code.
    void search();
    void filterDifferingPrices();
    void allowChanges(bool allowed);
    // "根据Excel文件更新市场价": market prices of the library from a workbook, matched by name,
    // model and unit (match mode 1) or by code (2).
    void importMarketPrices(int matchMode);

    // Posts a pending edit and packs the library back; stays open when that fails.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createMenu();
    void marketPricesImported();
    void openLibrary();
    void fillVersions();
    QString keyword() const;
    void loadCategory();
    void showRows(const BoundStatement &statement);
    void findCode(const QString &text);
    void showAll();

    WorkingCopySession m_library;
    GridTreeModel *m_categories = nullptr;
    ResourceGridModel *m_resources = nullptr;
    FrozenFirstColumn *m_frozen = nullptr;
};
