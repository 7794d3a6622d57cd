/*
 * Builds the quota-book editor dialog and ties its grids to the open book. The constructor creates
 * the widgets, lays them out, adds the quota context actions, wires the signals and starts with
 * editing off; Open fills the book box from glDEBB and opens its first entry. showBook creates the
 * edits object and the chapter and quota models on the book's connection. closeBook posts the
 * memos, tears all of these down before the book is packed, and builds them again when packing
 * fails. The quota grid writes code changes through QuotaBookEdits and colours cells whose costs
 * differ from the standard values.
 */
#include "libraries/quotabook/uWHDE.h"

#include "core/data/AttachedWorkingCopy.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Fixed connection name handed to m_book; every model below reaches that connection through
// m_book.database().
const QString ConnectionName = u"quota-book-editor"_s;

// The quota grid: a typed code goes through QuotaBookEdits, so that the quota's components
// follow it and no two quotas share a code; the other cells are written as typed.
class QuotaGridModel : public GridTableModel
{
public:
    // Shows table deB with seven columns in this order; the seven widths passed to bindGridView in
    // showBook follow the same order.
    QuotaGridModel(const QSqlDatabase &database, QuotaBookEdits &edits)
        : GridTableModel(database,
                         {GridColumn::code(u"BH"_s, u"编号"_s, true), GridColumn::text(u"XM"_s, u"项目"_s, true),
                          GridColumn::text(u"DW"_s, u"单位"_s, true),
                          GridColumn::number(u"JJ"_s, u"基价"_s, u"0.00;;  "_s),
                          GridColumn::number(u"RG"_s, u"人工费"_s, u"0.00;;  "_s),
                          GridColumn::number(u"CL"_s, u"材料费"_s, u"0.00;;  "_s),
                          GridColumn::number(u"JX"_s, u"机械费"_s, u"0.00;;  "_s)},
                         u"deB"_s)
        , m_edits(edits)
    {
        // Only DW is centred; data consults m_alignments before falling back to the base model.
        m_alignments[columnOf(u"DW"_s)] = Qt::AlignCenter;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole && m_alignments.contains(index.column()))
            return QVariant::fromValue(m_alignments.value(index.column()));
        return GridTableModel::data(index, role);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Edits to any column but BH, and any role other than EditRole, are written by the base
        // model as typed.
        if (role != Qt::EditRole || column(index.column()).field != u"BH"_s)
            return GridTableModel::setData(index, value, role);
        QString error;
        // The quota is identified by the row's key as a qint64. On failure the reason goes out
        // through writeFailed and false is returned, so the view keeps showing the old code.
        if (!m_edits.changeCode(key(index.row()).toLongLong(), value.toString(), &error)) {
            emit writeFailed(error);
            return false;
        }
        // The key is read before reselect so that the quota can be found again by key afterwards
        // rather than by its old row number.
        const QVariant id = key(index.row());
        reselect();
        // onCodeChanged is optional; showBook sets it to select the quota's new row.
        if (onCodeChanged)
            onCodeChanged(rowOfKey(id));
        return true;
    }

    // Told the row of the quota whose code changed, after the grid read its rows again.
    std::function<void(int)> onCodeChanged;

private:
    // Held by reference: QuotaBookEdits must outlive this model, which showBook and closeBook
    // ensure by creating m_edits first and resetting it last.
    QuotaBookEdits &m_edits;
    QHash<int, Qt::Alignment> m_alignments;
};

// The standard value of each cost column.
const QList<std::pair<QString, QString>> StandardColumns = {
    {u"JJ"_s, u"bzJJ"_s}, {u"RG"_s, u"bzRG"_s}, {u"CL"_s, u"bzCL"_s}, {u"JX"_s, u"bzJX"_s}};

// Background for the name of a non-standard quota and for any cost of a standard quota that
// differs from its standard value.
const QColor NonStandardColour(0xFF, 0xFF, 0x9D);

// Starting sizes of the panes: on a 1024×768 screen the quota grid shows all its columns, the
// component grid its kinds, codes and quantities, and both grids several rows.
const int ChapterTreeWidth = 180;
const int QuotaGridWidth = 800;
const int QuotaGridHeight = 330;
const int ComponentPagesHeight = 300;
const int ComponentGridWidth = 620;

// The notes take a wide panel only where the screen leaves room for it.
int notesPanelWidth()
{
    // Only the primary screen is checked, and without one the narrow width is used. The test is
    // strictly greater: a 1280-wide screen gives 438, a 1024-wide one gives 160.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen != nullptr && screen->size().width() > 1024 ? 438 : 160;
}

} // namespace

// m_book is built from *DM, so DM must already be set when the dialog is created.
TfrmWHDE::TfrmWHDE(QWidget *parent)
    : QDialog(parent)
    , m_book(*DM, ConnectionName)
{
    setWindowTitle(u"维护定额库"_s);
    // The order matters: buildLayout places the widgets made here, connectControls needs the
    // actions from buildQuotaMenu, and AllowChanges runs last because it touches those actions and
    // the memos.
    buildControls();
    buildLayout();
    buildQuotaMenu();
    connectControls();
    buildSimilarPanel();
    AllowChanges(false);
}

TfrmWHDE::~TfrmWHDE()
{
    // The models are released in the body, before any member is destroyed: the quota model goes
    // first, then the chapter model. Both therefore go before m_edits, which the quota model
    // refers to, and before the base class deletes the views.
    m_quotas.reset();
    m_chapters.reset();
}

void TfrmWHDE::buildControls()
{
    cbDEBB = new QComboBox(this);
    cbDEBB->setMinimumWidth(200);
    beTXBH = new QLineEdit(this);
    beTXBH->setPlaceholderText(u"输入编号"_s);
    beTXXM = new QLineEdit(this);
    beTXXM->setPlaceholderText(u"输入名称或字母关键字"_s);
    btTXXM = new QToolButton(this);
    btTXXM->setText(u"查找"_s);
    ckYXXG = new QCheckBox(u"允许修改"_s, this);
    btClose = new QPushButton(u"关 闭"_s, this);
    btClose->setAutoDefault(false);
    dtZJMC = new QTreeView(this);
    dtZJMC->setHeaderHidden(false);
    ehWHDE = new QTableView(this);
    // One whole row at a time is selected, which keeps the current row and the selected quota the
    // same.
    ehWHDE->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehWHDE->setSelectionMode(QAbstractItemView::SingleSelection);
    ehWHDE->setWordWrap(false);
    ehWHDE->verticalHeader()->hide();
    pcBottom = new QTabWidget(this);
    mmDEZS = new QPlainTextEdit(this);
    mmGZNR = new QPlainTextEdit(this);
    mmZJSM = new QPlainTextEdit(this);
    // Creates ehZMCJ, which buildLayout places beside the notes.
    buildComponentGrid();
    // The array order is relied on elsewhere: index 0 and 1 follow the current quota's code, and
    // index 2 follows the current chapter.
    m_memos = {MemoState{mmDEZS, BookTextTable::Notes}, MemoState{mmGZNR, BookTextTable::WorkContent},
               MemoState{mmZJSM, BookTextTable::ChapterExplanation}};
}

void TfrmWHDE::buildLayout()
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"定额版本"_s, this));
    top->addWidget(cbDEBB);
    top->addWidget(new QLabel(u"查找编号"_s, this));
    top->addWidget(beTXBH);
    top->addWidget(new QLabel(u"查找子目"_s, this));
    top->addWidget(beTXXM);
    top->addWidget(btTXXM);
    top->addWidget(ckYXXG);
    top->addStretch(1);
    top->addWidget(btClose);

    // The notes sit beside the components, so that a small screen still shows several rows of each.
    auto *notes = new QWidget(this);
    auto *notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->addWidget(new QLabel(u"【定额注释】"_s, notes));
    notesLayout->addWidget(mmDEZS);
    notesLayout->addWidget(new QLabel(u"【工作内容】"_s, notes));
    notesLayout->addWidget(mmGZNR);
    // The component grid takes any extra width (stretch 1), and the notes panel starts at
    // notesPanelWidth.
    auto *components = new QSplitter(Qt::Horizontal, this);
    components->addWidget(ehZMCJ);
    components->addWidget(notes);
    components->setStretchFactor(0, 1);
    components->setSizes({ComponentGridWidth, notesPanelWidth()});
    pcBottom->addTab(components, u"子目材机"_s);
    pcBottom->addTab(mmZJSM, u"章节说明"_s);

    // Quota grid above, component and chapter-explanation tabs below, with their starting heights.
    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(ehWHDE);
    right->addWidget(pcBottom);
    right->setSizes({QuotaGridHeight, ComponentPagesHeight});
    auto *main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(dtZJMC);
    main->addWidget(right);
    // The chapter tree keeps its width, and the right side takes what the window gains.
    main->setStretchFactor(1, 1);
    main->setSizes({ChapterTreeWidth, QuotaGridWidth});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(main, 1);
    resize(1000, 700);
}

void TfrmWHDE::buildQuotaMenu()
{
    // The actions are added to ehWHDE and appear as its context menu only while AllowChanges has
    // set ActionsContextMenu.
    acInsert = new QAction(u"插入"_s, ehWHDE);
    acDelete = new QAction(u"删除"_s, ehWHDE);
    acSimilar = new QAction(u"借相似定额材机"_s, ehWHDE);
    acImportCustom = new QAction(u"导入自编定额"_s, ehWHDE);
    acExportCustom = new QAction(u"导出自编定额"_s, ehWHDE);
    acTidy = new QAction(u"整理拼音助记符"_s, ehWHDE);
    ehWHDE->addActions({acInsert, acDelete, acSimilar, acImportCustom, acExportCustom, acTidy});
}

void TfrmWHDE::connectControls()
{
    // activated fires only on a user choice, so the setCurrentIndex calls in ChangeBook and Open
    // do not call ChangeBook again.
    connect(cbDEBB, &QComboBox::activated, this, &TfrmWHDE::ChangeBook);
    connect(ckYXXG, &QCheckBox::toggled, this, &TfrmWHDE::AllowChanges);
    // reject ends in done, which packs the book before the dialog closes.
    connect(btClose, &QPushButton::clicked, this, &TfrmWHDE::reject);
    connect(btTXXM, &QToolButton::clicked, this, &TfrmWHDE::Search);
    connect(beTXXM, &QLineEdit::returnPressed, this, &TfrmWHDE::Search);
    connect(beTXBH, &QLineEdit::returnPressed, this, &TfrmWHDE::Search);
    // textEdited is not emitted by setText, so upper-casing here does not loop. Clearing the words
    // box makes Search use the code, because Search tries the words first.
    connect(beTXBH, &QLineEdit::textEdited, this, [this](const QString &text) {
        beTXBH->setText(text.toUpper());
        beTXXM->clear();
    });
    // Typing words clears the code box, so only one search criterion is ever filled in.
    connect(beTXXM, &QLineEdit::textEdited, beTXBH, &QLineEdit::clear);
    connect(acInsert, &QAction::triggered, this, &TfrmWHDE::Insert);
    connect(acDelete, &QAction::triggered, this, &TfrmWHDE::Delete);
    connect(acTidy, &QAction::triggered, this, &TfrmWHDE::TidyInitials);
    connect(acExportCustom, &QAction::triggered, this, &TfrmWHDE::ExportCustom);
    connect(acImportCustom, &QAction::triggered, this, &TfrmWHDE::ImportCustom);
    // Each lambda captures a reference to its own element of the fixed array, which stays valid
    // for the dialog's life. loadMemo resets dirty after its own setPlainText, since that also
    // emits textChanged.
    for (MemoState &state : m_memos)
        connect(state.memo, &QPlainTextEdit::textChanged, this, [&state] { state.dirty = true; });
    // Lets eventFilter catch a double-click in the words box.
    beTXXM->installEventFilter(this);
    setTabOrder(beTXXM, ehWHDE);
}

bool TfrmWHDE::Open()
{
    QSqlQuery query(DM->acSys());
    QString error;
    // Column BB is the text shown, LJ the book path stored as item data, and GJZ is kept in
    // m_keywords at the same index as its box entry.
    if (!runStatement(query, u"select BB, LJ, GJZ from glDEBB"_s, {}, &error)) {
        showError(error);
        return false;
    }
    while (query.next()) {
        cbDEBB->addItem(query.value(0).toString(), query.value(1));
        m_keywords.append(query.value(2).toString());
    }
    // With no registered books nothing is opened, and Open still returns true; a failed openBook
    // is only shown to the user.
    if (cbDEBB->count() > 0) {
        cbDEBB->setCurrentIndex(0);
        openBook(0);
    }
    return true;
}

void TfrmWHDE::ChangeBook(int index)
{
    // Re-choosing the current entry, which also fires activated, does nothing.
    if (index == m_bookIndex)
        return;
    // When the open book cannot be packed it stays open, and the box is set back to its entry.
    if (!closeBook()) {
        cbDEBB->setCurrentIndex(m_bookIndex);
        return;
    }
    openBook(index);
}

bool TfrmWHDE::openBook(int index)
{
    // m_bookIndex is recorded before the open attempt, so it names the chosen entry even when
    // opening fails.
    m_bookIndex = index;
    QString error;
    if (!m_book.open(cbDEBB->itemData(index).toString(), &error)) {
        DM->ShowMessage(u"连接定额库失败，请检查。"_s);
        return false;
    }
    showBook();
    return true;
}

void TfrmWHDE::showBook()
{
    // m_edits is created before the quota model, which keeps a reference to it.
    m_edits = std::make_unique<QuotaBookEdits>(m_book.database());
    // A tree over deBM built from the fields FLID, ZLID and PX.
    m_chapters = std::make_unique<GridTreeModel>(m_book.database(),
                                                 QList<GridColumn>{GridColumn::text(u"XM"_s, u"章节名称"_s)},
                                                 u"deBM"_s, GridTreeModel::Fields{u"FLID"_s, u"ZLID"_s, u"PX"_s});
    auto quotas = std::make_unique<QuotaGridModel>(m_book.database(), *m_edits);
    quotas->onCodeChanged = [this](int row) { ehWHDE->selectRow(row); };
    // Every cell's background and tooltip pass through markNonStandard.
    quotas->setRoleHook([this](const QModelIndex &cell, int role) { return markNonStandard(cell, role); });
    connect(quotas.get(), &GridModel::writeFailed, this, &TfrmWHDE::showError);
    dtZJMC->setModel(m_chapters.get());
    bindGridView(ehWHDE, quotas.get(), {.columnWidths = {70, 370, 65, 68, 68, 68, 68}});
    // The model is moved into m_quotas only after the view is bound; the raw pointer used above
    // stays valid because the object itself does not move.
    m_quotas = std::move(quotas);
    // The views create a new selection model for each model they are given, so these connections
    // must follow setModel and be made again on every showBook.
    connect(dtZJMC->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmWHDE::chapterChanged);
    connect(ehWHDE->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmWHDE::quotaChanged);
    if (!m_chapters->select(QuotaBookEdits::chapters().sql))
        showError(m_chapters->lastError());
    openComponents();
    dtZJMC->collapseAll();
    // Setting the first chapter current emits currentChanged, so chapterChanged loads that
    // chapter's quotas and explanation.
    if (m_chapters->rowCount() > 0)
        dtZJMC->setCurrentIndex(m_chapters->index(0, 0));
}

bool TfrmWHDE::closeBook()
{
    if (!m_book.isOpen())
        return true;
    // Typed notes are written while m_edits still exists.
    postMemos();
    // The chapter and quota are remembered so they can be shown again if the save fails.
    const QString chapter = currentChapterField(u"FLID"_s);
    const qint64 quota = currentQuotaId();
    // Nothing may hold the connection while the copy is packed.
    closeComponents();
    // The views let go of the models before the models are deleted, and the quota model goes
    // before m_edits, which it refers to.
    dtZJMC->setModel(nullptr);
    ehWHDE->setModel(nullptr);
    m_quotas.reset();
    m_chapters.reset();
    m_edits.reset();
    QString error;
    // A failed close leaves the book open on its reopened connection, so the models are rebuilt
    // and the previous chapter and quota are selected again; setting the chapter reloads its
    // quotas before selectQuota looks up the ID.
    if (!m_book.close(&error)) {
        showError(u"定额库保存失败："_s + error);
        showBook();
        dtZJMC->setCurrentIndex(m_chapters->indexOfKey(chapter));
        selectQuota(u"ID"_s, quota);
        return false;
    }
    return true;
}

void TfrmWHDE::done(int result)
{
    // Moving the focus away closes an open cell editor, which writes what was typed.
    beTXBH->setFocus();
    // When the book cannot be saved the dialog stays open.
    if (!closeBook())
        return;
    QDialog::done(result);
}

void TfrmWHDE::showError(const QString &text)
{
    DM->ShowMessage(text);
}

QVariant TfrmWHDE::markNonStandard(const QModelIndex &index, int role) const
{
    // Every other role, and every cell that is not marked, gets an empty value.
    if (role != Qt::BackgroundRole && role != Qt::ToolTipRole)
        return {};
    // A nonzero BZ marks a standard quota.
    const bool standard = m_quotas->value(index, u"BZ"_s).toInt() != 0;
    const QString field = m_quotas->column(index.column()).field;
    if (field == u"XM"_s && !standard)
        return role == Qt::BackgroundRole ? QVariant(NonStandardColour) : QVariant(u"非标准项目"_s);
    // A cost of a standard quota is compared exactly with its standard column. For example, RG
    // 120.5 against bzRG 118 gives the colour and the tooltip "标准：118", since the shortest form of
    // 118.0 is "118"; equal values get no mark.
    for (const auto &[amount, standardField] : StandardColumns) {
        if (field != amount || !standard)
            continue;
        const double value = m_quotas->value(index, standardField).toDouble();
        if (m_quotas->value(index, amount).toDouble() == value)
            return {};
        if (role == Qt::BackgroundRole)
            return QVariant(NonStandardColour);
        return QVariant(u"标准："_s + QString::number(value, 'g', QLocale::FloatingPointShortest));
    }
    return {};
}
