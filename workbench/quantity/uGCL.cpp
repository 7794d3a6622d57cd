// The quantity sheet: layout, set-up with the quota versions and libraries, the division tree
// and closing.
#include "workbench/quantity/uGCL.h"

#include "core/data/KeptStatements.h"
#include "core/data/uDM.h"
#include "core/formula/DisplayFormats.h"
#include "core/gridkit/GridKitWidgets.h"
#include "core/settings/IniFile.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/data/SheetStatements.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString SettingsSection = u"综合设置"_s;

QToolButton *toolButton(QWidget *parent, QAction *action, const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setObjectName(objectName);
    return button;
}

QAction *treeCommand(QWidget *tree, const QString &text, const QString &objectName)
{
    auto *action = new QAction(text, tree);
    action->setObjectName(objectName);
    tree->addAction(action);
    return action;
}

} // namespace

TfrmGCL::TfrmGCL(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"frmGCL"_s);
    setWindowTitle(u"工程量"_s);
    auto *main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(createDivisionPane());
    RzSplitter1 = new QSplitter(Qt::Vertical, main);
    RzSplitter1->setObjectName(u"RzSplitter1"_s);
    RzSplitter1->setHandleWidth(5);
    RzSplitter1->addWidget(createQuotaPane());
    RzSplitter1->addWidget(createLibraryPanel());
    // The grid is where the work is done: the division tree takes a quarter of the width, the
    // library panel about a third of the height (sizes given as proportions).
    RzSplitter1->setStretchFactor(0, 65);
    RzSplitter1->setStretchFactor(1, 35);
    RzSplitter1->setSizes({650, 350});
    main->setStretchFactor(0, 1);
    main->setStretchFactor(1, 3);
    main->setSizes({250, 750});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main);
}

// Hidden while this part of the window still stands: hiding the grids makes them ask their
// models for cells, and the models' hooks call back into the window. A sheet whose page was
// left is hidden already, with its page, and is not hidden a second time.
TfrmGCL::~TfrmGCL()
{
    if (isVisible())
        hide();
}

QWidget *TfrmGCL::createDivisionPane()
{
    auto *pane = new QWidget(this);
    auto *bar = new QHBoxLayout;
    dtXMHF = new QTreeView(pane);
    dtXMHF->setObjectName(u"dtXMHF"_s);
    dtXMHF->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The popup menu and the tool buttons run the same commands.
    dtXMHF->setContextMenuPolicy(Qt::ActionsContextMenu);
    N1 = treeCommand(dtXMHF, u"添加项目"_s, u"N1"_s);
    N2 = treeCommand(dtXMHF, u"删除项目"_s, u"N2"_s);
    QAction *N13 = treeCommand(dtXMHF, u"全部展开"_s, u"N13"_s);
    QAction *N14 = treeCommand(dtXMHF, u"全部折叠"_s, u"N14"_s);
    const std::pair<QAction *, QString> buttons[] = {
        {N1, u"RzToolButton3"_s}, {N2, u"RzToolButton12"_s}, {N13, u"RzToolButton13"_s}, {N14, u"RzToolButton14"_s}};
    for (const auto &[action, name] : buttons)
        bar->addWidget(toolButton(pane, action, name));
    bar->addStretch();
    ckShowDEXM = new QCheckBox(u"显有定额的项目"_s, pane);
    ckShowDEXM->setObjectName(u"ckShowDEXM"_s);
    connect(N1, &QAction::triggered, this, &TfrmGCL::N1Click);
    connect(N2, &QAction::triggered, this, &TfrmGCL::N2Click);
    connect(N13, &QAction::triggered, dtXMHF, &QTreeView::expandAll);
    connect(N14, &QAction::triggered, dtXMHF, &QTreeView::collapseAll);
    connect(ckShowDEXM, &QCheckBox::clicked, this, &TfrmGCL::ckShowDEXMClick);

    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(ckShowDEXM);
    layout->addWidget(dtXMHF);
    return pane;
}

void TfrmGCL::readSettings()
{
    IniFile config(AppPath + u"config.ini"_s);
    config.load();
    ckShowDEXM->setChecked(config.readBool(SettingsSection, u"ShowDEXM"_s, false));
    ckAutoGotoDEK->setChecked(config.readBool(SettingsSection, u"AutoGotoDEK"_s, false));
}

void TfrmGCL::writeSettings() const
{
    IniFile config(AppPath + u"config.ini"_s);
    config.load();
    // Leaving the page writes the file only for a change: it is left after every edit.
    if (config.readBool(SettingsSection, u"ShowDEXM"_s, false) == ckShowDEXM->isChecked()
        && config.readBool(SettingsSection, u"AutoGotoDEK"_s, false) == ckAutoGotoDEK->isChecked())
        return;
    config.writeBool(SettingsSection, u"ShowDEXM"_s, ckShowDEXM->isChecked());
    config.writeBool(SettingsSection, u"AutoGotoDEK"_s, ckAutoGotoDEK->isChecked());
    if (!config.save())
        showMessage(u"无法写入设置文件［%1］。"_s.arg(config.path()));
}

void TfrmGCL::showMessage(const QString &text) const
{
    if (!text.isEmpty())
        DM->ShowMessage(text);
}

void TfrmGCL::markSheetChanged()
{
    Tag = 7;
    m_edits.sheetChanged();
}

void TfrmGCL::load(const PageFormInput &input)
{
    m_db = input.connection;
    ZLB = input.page;
    FXMC = input.projectKind;
    GCLX = input.engineeringKind;
    GCID = input.GCID;
    JYLJ = input.JYLJ;
    SBCLK = input.SBCLK;
    m_runLeavingSteps = input.runLeavingSteps;
    readSettings(); // another sheet's form may have changed them since this one's last visit
    InitSheet();
}

// The models live from the first load on, over the project connection handed over then.
void TfrmGCL::createModels()
{
    auto *divisions = new SheetGridModel(m_db,
                                         {GridColumn::text(u"BH"_s, u"编号"_s), GridColumn::text(u"XM"_s, u"项目名称"_s),
                                          GridColumn::text(u"BeiZhu"_s, u"内容及说明"_s),
                                          GridColumn::text(u"DW"_s, u"指标单位"_s)},
                                         u"GCL"_s, {u"ZLID"_s, u"FLID"_s, u"HFPX"_s}, this);
    divisions->setEditableRule([divisions](const QModelIndex &index) {
        return index.column() == 1 && storedFlag(divisions->value(index, u"HFTJ"_s));
    });
    divisions->setEditHandler([this, divisions](const QModelIndex &index, const QVariant &value) {
        renameDivision(divisions->value(index, u"ID"_s).toInt(), value.toString());
    });
    divisions->setRoleHook([this](const QModelIndex &index, int role) { return divisionCellRole(index, role); });
    qrXMHF = divisions;
    bindGridView(dtXMHF, qrXMHF);
    connect(dtXMHF->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmGCL::dtXMHFChangeNode);
    createQuotaModel();
    createLibraryModels();
}

void TfrmGCL::InitSheet()
{
    WaitScope wait(*DM, u"正在初始窗体，请稍候..."_s);
    if (qrXMHF == nullptr)
        createModels();
    followDecimals();
    const int gcid = GCID.toInt();
    m_tree.emplace(m_db, gcid, ZLB);
    m_rows.emplace(m_db, gcid, ZLB);
    m_operations.emplace(m_db, gcid, ZLB);
    m_components.emplace(m_db, gcid);
    m_components->setAmountDecimals(AmountDecimals);
    m_adjustment.emplace(m_db, gcid, ZLB);
    m_adjustment->setAmountDecimals(AmountDecimals);
    m_conditions.emplace(m_db, gcid, ZLB);
    m_materials.emplace(m_db, gcid, ZLB);
    m_materialDivision.clear();
    m_clipboard.clear();
    m_rows->setAmountDecimals(AmountDecimals);

    QString error;
    if (!readQuotaVersions(DM->acSys(), &m_versions, &error))
        showMessage(error);
    m_libraries = std::make_unique<SheetLibraries>(*DM, m_db);
    for (const QString &message :
         m_libraries->attachLibraries(RCJLibFile, AppPath + u"设备材料库/"_s + SBCLK + u".jgsc"_s))
        showMessage(message);
    const int version = versionIndexOf(m_versions, defaultVersionKeyword(FXMC, ZLB));
    {
        const QSignalBlocker blocker(cbDEBB);
        cbDEBB->clear();
        for (const QuotaVersion &v : m_versions)
            cbDEBB->addItem(v.name, v.file);
        cbDEBB->setCurrentIndex(version);
    }
    if (version < 0)
        showMessage(u"没有找到关键字为［%1］的定额版本。"_s.arg(defaultVersionKeyword(FXMC, ZLB)));
    attachVersion(version);
    SetDefaultChapter();
    const bool maintenance = FXMC == 1;
    pcDEFS->setTabText(TabXMZS, maintenance ? u"项目配件"_s : u"项目主设"_s);
    MenuItem4->setText(maintenance ? u"添加配件"_s : u"添加主材或设备"_s);
    MenuItem5->setText(maintenance ? u"删除配件"_s : u"删除主材或设备"_s);
    MenuItem6->setText(maintenance ? u"替换配件"_s : u"替换主材或设备"_s);
    pcDEFS->setTabVisible(TabXMZS, ZLB != 3);
    m_loaded = true;
    ckShowDEXMClick();
    pcDEFSChange(pcDEFS->currentIndex());
}

// The settings may have changed the decimals since the grids were made, on an earlier visit.
void TfrmGCL::followDecimals()
{
    qrDE->setColumnFormat(ColHJ, blankZeroFormat(AmountDecimals));
    if (qrXMZS != nullptr)
        qrXMZS->setColumnFormat(qrXMZS->columnOf(u"SCJG"_s), blankZeroFormat(PriceDecimals));
}

void TfrmGCL::attachVersion(int index)
{
    const QuotaVersion version = index >= 0 && index < m_versions.size() ? m_versions.at(index) : QuotaVersion();
    m_rows->setVersionKeyword(version.keyword);
    showMessage(m_libraries->attachBook(version.file));
    m_bookCodes.reset();
    if (m_libraries->bookAttached())
        m_bookCodes = QuotaLibrary(m_db).codes();
}

void TfrmGCL::cbDEBBChange(int index)
{
    if (!m_loaded)
        return;
    WaitScope wait(*DM, u"正在切换定额，请稍候..."_s);
    const int division = currentDivisionId();
    m_keptList.reset();
    qrBZDE->select(u"select * from GCL where 0"_s);
    qrZJMC->select(u"select * from GCL where 0"_s);
    qrZJZS->select(u"select * from GCL where 0"_s);
    attachVersion(index);
    ckShowDEXMClick();
    selectDivision(division);
    pcDEFSChange(pcDEFS->currentIndex());
}

void TfrmGCL::SetDefaultChapter()
{
    m_prefix = QuotaLibrary::defaultPrefix(FXMC, GCLX, ZLB);
    m_rememberedChapter = QuotaLibrary(m_db).defaultChapter(m_prefix.chapter);
}

void TfrmGCL::RefreshItemDataFlags(const QString &division)
{
    QString error;
    if (!m_tree->refreshItemDataFlags(division, &error))
        showMessage(error);
    const int current = currentDivisionId();
    const QSignalBlocker blocker(dtXMHF->selectionModel());
    qrXMHF->reselect();
    dtXMHF->expandAll();
    const QModelIndex index = qrXMHF->indexOfValue(u"ID"_s, current);
    dtXMHF->setCurrentIndex(index);
    dtXMHF->scrollTo(index);
}

void TfrmGCL::ckShowDEXMClick()
{
    if (!m_loaded)
        return;
    const int current = currentDivisionId();
    const BoundStatement statement = m_tree->treeStatement(ckShowDEXM->isChecked());
    {
        const QSignalBlocker blocker(dtXMHF->selectionModel());
        if (!qrXMHF->select(statement.sql, statement.values))
            showMessage(qrXMHF->lastError());
        dtXMHF->expandAll();
        for (int column = 0; column < qrXMHF->columnCount(); ++column)
            dtXMHF->resizeColumnToContents(column);
    }
    selectDivision(current);
}

// A division holding rows of this sheet is marked; a division that is not a leaf has the colour
// of its level.
QVariant TfrmGCL::divisionCellRole(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == 0)
        return storedFlag(qrXMHF->value(index, u"HFSJ"_s)) ? QColor(Qt::darkGreen) : QColor(Qt::lightGray);
    if (role == Qt::BackgroundRole && !storedFlag(qrXMHF->value(index, u"HFDC"_s)))
        return QBrush(divisionLevelColour(qrXMHF->value(index, u"SJLB"_s).toInt()));
    return {};
}

int TfrmGCL::currentDivisionId() const
{
    return qrXMHF == nullptr ? 0 : qrXMHF->value(dtXMHF->currentIndex(), u"ID"_s).toInt();
}

// Chooses the division with this ID, else the first; the quota grid follows.
void TfrmGCL::selectDivision(int id)
{
    QModelIndex index = qrXMHF->indexOfValue(u"ID"_s, id);
    if (!index.isValid())
        index = qrXMHF->index(0, 0);
    {
        const QSignalBlocker blocker(dtXMHF->selectionModel());
        dtXMHF->setCurrentIndex(index);
    }
    dtXMHF->scrollTo(index);
    dtXMHFChangeNode();
}

void TfrmGCL::dtXMHFChangeNode()
{
    DivisionRow row;
    const bool found = m_tree->read(currentDivisionId(), &row);
    const QModelIndex index = dtXMHF->currentIndex();
    N1->setEnabled(found && row.HFTJ);
    N2->setEnabled(found && row.HFTJ && index.row() > 0);
    loadGrid();
}

void TfrmGCL::N1Click()
{
    const DivisionChange change = m_tree->duplicate(currentDivisionId());
    afterDivisionChange(change);
}

void TfrmGCL::N2Click()
{
    const DivisionChange change = m_tree->remove(currentDivisionId());
    afterDivisionChange(change);
}

void TfrmGCL::afterDivisionChange(const DivisionChange &change)
{
    if (!change.ok) {
        showMessage(change.message);
        return;
    }
    markSheetChanged();
    ckShowDEXMClick();
    QModelIndex index = qrXMHF->indexOfValue(u"HFPX"_s, change.HFPX);
    if (!index.isValid())
        index = qrXMHF->indexOfValue(u"HFPX"_s, change.HFPX - 1);
    selectDivision(qrXMHF->value(index, u"ID"_s).toInt());
    dtXMHF->setFocus();
}

void TfrmGCL::renameDivision(int id, const QString &name)
{
    QString error;
    if (!m_tree->rename(id, name, &error)) {
        showMessage(error);
        return;
    }
    markSheetChanged();
    QMetaObject::invokeMethod(this, [this, id] {
        ckShowDEXMClick();
        selectDivision(id);
    }, Qt::QueuedConnection);
}

bool TfrmGCL::holdsChanges() const
{
    return Tag == 7 || ZCSBChanged;
}

PageFormChanges TfrmGCL::close()
{
    // Editors still open post what they hold before the sheet goes.
    if (QWidget *focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused))
        setFocus();
    // A move to the next cell that an Enter left waiting belongs to this visit; the form is kept
    // for the next, where it would take the cursor out of a cell being typed into.
    for (EnterMovesToNextCell *moves : findChildren<EnterMovesToNextCell *>())
        moves->forgetPendingMove();
    if (tbCKJG->text() == u"恢复编辑"_s)
        hideResults();
    // The result view is made for a visit: its titles follow the sub-project's kind, its
    // amounts the decimals.
    if (mt_YSB != nullptr) {
        ehYSB->setModel(nullptr);
        delete std::exchange(mt_YSB, nullptr);
    }
    if (m_loaded) {
        QString error;
        // The key range finds the blank rows through the key index, without reading the sheet.
        const std::optional<KeptQuery> deleted = KeptQuery::tryRun(
            m_db, u"delete from GCL where GCID=? and ZLID>='LS' and ZLID<'LT' and substr(ZLID,1,2)='LS' and ZLB=? and SJLB=33"_s,
            {GCID.toInt(), ZLB}, &error);
        if (!deleted)
            showMessage(error);
        else if (deleted->numRowsAffected() > 0)
            m_edits.sheetChanged(); // their components were in the sheet's material summary
        m_libraries.reset();
        writeSettings();
    }
    m_loaded = false;
    // The form stays for the page's next visit, which starts without marks.
    const PageFormChanges changes{Tag, ZCSBChanged, {}, 0, false, m_edits};
    Tag = 0;
    ZCSBChanged = false;
    m_edits.clear();
    m_listInsertion = false;
    m_keptList.reset();
    return changes;
}
