// The quantity sheet's lower panel: the quota book's chapters, quotas, searches and notes.
#include "workbench/quantity/uGCL.h"

#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
#include "core/data/LibrarySearch.h"
#include "workbench/quantity/SheetGridModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A statement that returns no rows. It empties the list when the panel closes, and keepList treats
// it as nothing worth keeping.
const QString Nothing = u"select * from deB where 0"_s;

} // namespace

QWidget *TfrmGCL::createLibraryPanel()
{
    auto *panel = new QWidget(this);
    auto *header = new QHBoxLayout;
    btHotSpot = new QToolButton(panel);
    btHotSpot->setObjectName(u"btHotSpot"_s);
    btHotSpot->setArrowType(Qt::DownArrow);
    btHotSpot->setToolTip(u"关闭或打开定额库"_s);
    cbDEBB = new QComboBox(panel);
    cbDEBB->setObjectName(u"cbDEBB"_s);
    ckAutoGotoDEK = new QCheckBox(u"自动定位定额库"_s, panel);
    ckAutoGotoDEK->setObjectName(u"ckAutoGotoDEK"_s);
    ckAutoGotoDEK->setToolTip(u"当前子目，自动定位到定额库。\n注：启用会影响运算速度。"_s);
    header->addWidget(btHotSpot);
    header->addWidget(new QLabel(u"定额版本"_s, panel));
    header->addWidget(cbDEBB);
    header->addWidget(ckAutoGotoDEK);
    header->addStretch();

    pcDEFS = new QTabWidget(panel);
    pcDEFS->setObjectName(u"pcDEFS"_s);
    // pcDEFSChange compares the tab index with the Tab constants, so the order of these addTab
    // calls decides which loader runs for each tab.
    pcDEFS->addTab(createChapterTab(), u"挑选子目"_s);
    pcDEFS->addTab(createChapterNotesTab(), u"册章说明"_s);
    pcDEFS->addTab(createComponentTab(), u"子目材机"_s);
    pcDEFS->addTab(createAdjustmentTab(), u"定额调整"_s);
    pcDEFS->addTab(createMaterialTab(), u"项目主设"_s);

    // These are connected after the tabs are added, so the currentChanged that the first addTab
    // emits reaches no handler.
    connect(btHotSpot, &QToolButton::clicked, this, &TfrmGCL::toggleLowerPane);
    connect(cbDEBB, &QComboBox::currentIndexChanged, this, &TfrmGCL::cbDEBBChange);
    connect(ckAutoGotoDEK, &QCheckBox::clicked, this, &TfrmGCL::ckAutoGotoDEKClick);
    connect(pcDEFS, &QTabWidget::currentChanged, this, &TfrmGCL::pcDEFSChange);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(pcDEFS);
    return panel;
}

QWidget *TfrmGCL::createChapterTab()
{
    auto *tab = new QSplitter(Qt::Horizontal);
    dtZJMC = new QTreeView(tab);
    dtZJMC->setObjectName(u"dtZJMC"_s);
    dtZJMC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *right = new QWidget(tab);
    auto *search = new QHBoxLayout;
    beTXBH = new QLineEdit(right);
    beTXBH->setObjectName(u"beTXBH"_s);
    beTXBH->setPlaceholderText(u"输入编号"_s);
    beTXBH->setToolTip(u"查找编号"_s);
    beTXXM = new QLineEdit(right);
    beTXXM->setObjectName(u"beTXXM"_s);
    beTXXM->setPlaceholderText(u"输入名称或字母关键字"_s);
    beTXXM->setToolTip(u"查找子目"_s);
    auto *find = new QToolButton(right);
    find->setText(u"查找"_s);
    search->addWidget(beTXBH);
    search->addWidget(beTXXM);
    search->addWidget(find);
    pnDEZS = new QSplitter(Qt::Horizontal, right);
    pnDEZS->setObjectName(u"pnDEZS"_s);
    pnDEZS->setHandleWidth(4);
    ehBZDE = new QTableView(pnDEZS);
    ehBZDE->setObjectName(u"ehBZDE"_s);
    ehBZDE->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehBZDE->setSelectionMode(QAbstractItemView::SingleSelection);
    ehBZDE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ehBZDE->verticalHeader()->hide();
    // The list and both search boxes go through eventFilter, which hands them to libraryListKey
    // and searchBoxEvent.
    ehBZDE->installEventFilter(this);
    beTXBH->installEventFilter(this);
    beTXXM->installEventFilter(this);
    rmZSNR = new QPlainTextEdit(pnDEZS);
    rmZSNR->setObjectName(u"rmZSNR"_s);
    rmZSNR->setReadOnly(true);
    // The quota list takes three parts of the width and the notes one part.
    pnDEZS->setStretchFactor(0, 3);
    pnDEZS->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(search);
    layout->addWidget(pnDEZS);

    // Codes are upper-cased as they are typed. The cursor is put back because setText moves it to
    // the end. setText does not emit textEdited, so this does not loop.
    connect(beTXBH, &QLineEdit::textEdited, beTXBH, [this](const QString &text) {
        const int cursor = beTXBH->cursorPosition();
        beTXBH->setText(text.toUpper());
        beTXBH->setCursorPosition(cursor);
    });
    connect(beTXBH, &QLineEdit::returnPressed, this, &TfrmGCL::beTXBHSearch);
    connect(beTXXM, &QLineEdit::returnPressed, this, &TfrmGCL::beTXXMButtonClick);
    connect(find, &QToolButton::clicked, this, &TfrmGCL::beTXXMButtonClick);
    connect(ehBZDE, &QTableView::doubleClicked, this, &TfrmGCL::ehBZDEDblClick);
    return tab;
}

QWidget *TfrmGCL::createChapterNotesTab()
{
    auto *tab = new QSplitter(Qt::Horizontal);
    dtZJZS = new QTreeView(tab);
    dtZJZS->setObjectName(u"dtZJZS"_s);
    dtZJZS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rmZJZS = new QPlainTextEdit(tab);
    rmZJZS->setObjectName(u"rmZJZS"_s);
    rmZJZS->setReadOnly(true);
    tab->setStretchFactor(1, 2);
    return tab;
}

void TfrmGCL::createLibraryModels()
{
    qrZJMC = new GridTreeModel(m_db, {GridColumn::text(u"XM"_s, u"册章节名称"_s)}, u"deBM"_s,
                               {u"FLID"_s, u"ZLID"_s, u"PX"_s}, this);
    dtZJMC->setModel(qrZJMC);
    // A view's selection model exists only after setModel, so each connect follows its setModel.
    connect(dtZJMC->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmGCL::dtZJMCChangeNode);
    const QString price = u"0.00;;  "_s;
    qrBZDE = new GridTableModel(m_db,
                                {GridColumn::text(u"BH"_s, u"编号"_s), GridColumn::text(u"XM"_s, u"项目"_s),
                                 GridColumn::text(u"DW"_s, u"单位"_s), GridColumn::number(u"JJ"_s, u"基价"_s, price),
                                 GridColumn::number(u"RG"_s, u"人工费"_s, price),
                                 GridColumn::number(u"CL"_s, u"材料费"_s, price),
                                 GridColumn::number(u"JX"_s, u"机械费"_s, price)},
                                u"deB"_s, u"ID"_s, this);
    // Price columns, from column 3 on, are tinted where the value differs from its "bz"
    // counterpart. Adding 1 lets qFuzzyCompare handle zeros: JJ 0 against bzJJ 0 compares 1 with 1
    // and stays untinted.
    qrBZDE->setRoleHook([this](const QModelIndex &index, int role) -> QVariant {
        if (role != Qt::BackgroundRole || index.column() < 3)
            return {};
        const QString field = qrBZDE->column(index.column()).field;
        const double standard = qrBZDE->value(index.row(), u"bz"_s + field).toDouble();
        if (qFuzzyCompare(1 + standard, 1 + qrBZDE->value(index.row(), field).toDouble()))
            return {};
        return QBrush(changedPriceColour());
    });
    ehBZDE->setModel(qrBZDE);
    connect(ehBZDE->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmGCL::qrBZDEAfterScroll);
    qrZJZS = new GridTreeModel(m_db, {GridColumn::text(u"XM"_s, u"册章名称"_s)}, u"deZJZS"_s,
                               {u"FLID"_s, u"ZLID"_s, {}}, this);
    dtZJZS->setModel(qrZJZS);
    connect(dtZJZS->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmGCL::showChapterNote);
}

void TfrmGCL::pcDEFSChange(int tab)
{
    // Nothing loads before the sheet is loaded or while the panel is closed. toggleLowerPane calls
    // this again when the panel opens.
    if (!m_loaded || pcDEFS->isHidden())
        return;
    // Leaving the chapter tab keeps its list, so that loadChapterTab can bring it back on return.
    if (std::exchange(m_shownTab, tab) == TabTXZM && tab != TabTXZM)
        keepList();
    // Each lower list is read afresh when its tab is entered.
    if (tab != TabXMZS)
        m_materialDivision.clear();
    // loadMaterials skips reading when the division has not changed, so the clear above is what
    // makes it read again on entry.
    if (tab == TabZMCJ)
        loadComponents();
    else if (tab == TabDETZ)
        loadAdjustments();
    else if (tab == TabXMZS)
        loadMaterials();
    else if (tab == TabTXZM)
        loadChapterTab();
    else if (tab == TabCZSM) {
        qrZJZS->select(QuotaLibrary::chapterNotes().sql);
        const QString chapter = m_rememberedChapter;
        // The notes tree looks for the first four characters of the remembered chapter, then the
        // first two. Example: "010203" tries "0102", then "01". If neither is found, the invalid
        // index leaves no current node.
        QModelIndex index = qrZJZS->indexOfValue(u"FLID"_s, chapter.left(4));
        if (!index.isValid())
            index = qrZJZS->indexOfValue(u"FLID"_s, chapter.left(2));
        dtZJZS->setCurrentIndex(index);
        dtZJZS->expand(index);
    }
}

void TfrmGCL::loadChapterTab()
{
    // Without a library object or an attached book, the tab keeps what it shows.
    if (!m_libraries || !m_libraries->bookAttached())
        return;
    {
        // The blocker stops the reselect and collapse from calling dtZJMCChangeNode, which would
        // empty the search boxes and list the chapter.
        const QSignalBlocker blocker(dtZJMC->selectionModel());
        qrZJMC->select(QuotaLibrary::chapters().sql);
        dtZJMC->collapseAll();
    }
    // The chapter is looked up before showKeptList, which moves the tree's current node.
    const QModelIndex chapter = qrZJMC->indexOfValue(u"FLID"_s, m_rememberedChapter);
    const bool kept = showKeptList();
    // Without a kept list, the cursor goes to the remembered chapter, or else to the first node.
    // This move is not blocked, so it lists that chapter when the node changes.
    if (!kept)
        dtZJMC->setCurrentIndex(chapter.isValid() ? chapter : qrZJMC->index(0, 0));
    dtZJMC->scrollTo(dtZJMC->currentIndex());
    // When the current node does not change, no list is made above, so the auto-locate and the
    // empty-list check that follow fill the list.
    if (ckAutoGotoDEK->isChecked())
        ckAutoGotoDEKClick();
    // A kept search stays as it was, also when it found nothing.
    if (!kept && qrBZDE->rowCount() == 0 && dtZJMC->currentIndex().isValid())
        dtZJMCChangeNode();
}

void TfrmGCL::keepList()
{
    // The chapter is remembered only when one is current.
    const QString chapter = qrZJMC->value(dtZJMC->currentIndex(), u"FLID"_s).toString();
    if (!chapter.isEmpty())
        m_rememberedChapter = chapter;
    // An empty or Nothing statement is not kept. Any earlier kept list is then left as it was.
    if (qrBZDE->statement().isEmpty() || qrBZDE->statement() == Nothing)
        return;
    m_keptList = KeptList{{qrBZDE->statement(), qrBZDE->statementValues()}, m_searching,
                          qrBZDE->value(ehBZDE->currentIndex().row(), u"ID"_s)};
}

// The list kept as the tab was left comes back, on the quota that was current, with the chapter
// tree on the remembered chapter.
bool TfrmGCL::showKeptList()
{
    // The kept list is taken out as it is used, so it comes back only once.
    const std::optional<KeptList> kept = std::exchange(m_keptList, std::nullopt);
    if (!kept)
        return false;
    {
        const QSignalBlocker blocker(dtZJMC->selectionModel());
        // Blocked, so that moving the tree does not list the chapter over the kept list.
        dtZJMC->setCurrentIndex(qrZJMC->indexOfValue(u"FLID"_s, m_rememberedChapter));
    }
    listQuotas(kept->statement, kept->search);
    // rowOfKey gives -1 when the quota is no longer listed. The cursor then stays on the first row
    // where listQuotas put it.
    const int row = qrBZDE->rowOfKey(kept->quotaId);
    if (row >= 0)
        ehBZDE->setCurrentIndex(qrBZDE->index(row, 0));
    return true;
}

void TfrmGCL::dtZJMCChangeNode()
{
    // The boxes are emptied because the list now shows a chapter, not a search.
    beTXBH->clear();
    beTXXM->clear();
    m_rememberedChapter = qrZJMC->value(dtZJMC->currentIndex(), u"FLID"_s).toString();
    listQuotas(QuotaLibrary::quotasOfChapter(m_rememberedChapter), false);
}

void TfrmGCL::listQuotas(const BoundStatement &statement, bool search)
{
    if (!qrBZDE->select(statement.sql, statement.values))
        showMessage(qrBZDE->lastError());
    // m_searching tells qrBZDEAfterScroll whether the tree follows the quota. The code filter flag
    // is reset here, and dtDEBHChange sets it again afterwards.
    m_searching = search;
    m_listFilteredByCode = false;
    ehBZDE->resizeColumnsToContents();
    if (qrBZDE->rowCount() > 0)
        ehBZDE->setCurrentIndex(qrBZDE->index(0, 0));
}

// The notes of the quota under the cursor, while the notes panel is open; in a search the
// chapter tree follows the quota.
void TfrmGCL::qrBZDEAfterScroll()
{
    const int row = ehBZDE->currentIndex().row();
    const QString code = qrBZDE->value(row, u"BH"_s).toString();
    // Notes are read only while the notes pane is wider than 10 pixels, which saves the lookup
    // while it is collapsed.
    if (pnDEZS->sizes().value(1) > 10)
        rmZSNR->setPlainText(QuotaLibrary(m_db).quotaNotes(code));
    if (!m_searching)
        return;
    const QString chapter = qrBZDE->value(row, u"FLID"_s).toString();
    if (chapter == qrZJMC->value(dtZJMC->currentIndex(), u"FLID"_s).toString())
        return;
    // Blocked, otherwise moving the tree would run dtZJMCChangeNode and replace the search list
    // with the chapter.
    const QSignalBlocker blocker(dtZJMC->selectionModel());
    dtZJMC->setCurrentIndex(qrZJMC->indexOfValue(u"FLID"_s, chapter));
    dtZJMC->scrollTo(dtZJMC->currentIndex());
}

void TfrmGCL::beTXBHSearch()
{
    const QString typed = beTXBH->text().trimmed();
    if (typed.isEmpty())
        return;
    QString code = typed;
    // The typed text is turned into the book's code. A DatabaseError is shown and the search is
    // dropped.
    try {
        code = LibrarySearch::bookQuotaCode(m_db, typed);
    } catch (const DatabaseError &error) {
        showMessage(error.text());
        return;
    }
    listBookAt(code);
    ehBZDE->setFocus();
}

void TfrmGCL::listBookAt(const QString &code)
{
    // The whole book is listed, and the cursor then goes to the code if it is there.
    listQuotas(LibrarySearch::quotas(), true);
    goToListedCode(code);
}

bool TfrmGCL::goToListedCode(const QString &code)
{
    // Linear scan for the first row whose BH equals the code exactly. When there is no match, it
    // returns false and leaves the cursor alone.
    for (int row = 0; row < qrBZDE->rowCount(); ++row) {
        if (qrBZDE->value(row, u"BH"_s).toString() == code) {
            ehBZDE->setCurrentIndex(qrBZDE->index(row, 0));
            return true;
        }
    }
    return false;
}

void TfrmGCL::beTXXMButtonClick()
{
    // An empty word box falls back to the code search, which does nothing when the code box is
    // empty too.
    if (beTXXM->text().trimmed().isEmpty()) {
        beTXBHSearch();
        return;
    }
    listQuotas(LibrarySearch::quotasMatching(beTXXM->text()), true);
    ehBZDE->setFocus();
}

// Puts the quota under the cursor of the list into the sheet and opens its formula.
bool TfrmGCL::ehBZDEDblClick()
{
    const int row = ehBZDE->currentIndex().row();
    // Nothing goes in when no quota is current or N15 is disabled. The bool result tells
    // libraryListKey whether an editor was opened.
    if (row < 0 || !N15->isEnabled())
        return false;
    const RowOutcome outcome = m_rows->putLibraryQuota(currentRowId(), qrBZDE->value(row, u"ID"_s).toInt(), &m_prefix);
    showOutcome(outcome);
    if (!outcome.ok)
        return false;
    // The grid is requeried onto the new row at the formula column, and its editor is opened
    // there.
    requeryGrid(outcome.rowId, ColJSS);
    dtDE->setFocus();
    dtDE->edit(dtDE->currentIndex());
    return true;
}

bool TfrmGCL::eventFilter(QObject *watched, QEvent *event)
{
    // The code cell's editor filters the library list while a code is typed.
    const bool gridViewport =
        m_frozen != nullptr && (watched == dtDE->viewport() || watched == m_frozen->frozenView()->viewport());
    // ChildPolished arrives when a delegate editor is created in the grid. UniqueConnection keeps
    // a repeated polish from connecting twice. The event is still passed on.
    if (gridViewport && event->type() == QEvent::ChildPolished) {
        auto *editor = qobject_cast<QLineEdit *>(static_cast<QChildEvent *>(event)->child());
        if (editor != nullptr && dtDE->currentIndex().column() == ColBH)
            connect(editor, &QLineEdit::textChanged, this, &TfrmGCL::dtDEBHChange, Qt::UniqueConnection);
        return false;
    }
    if (watched == beTXBH || watched == beTXXM)
        return searchBoxEvent(static_cast<QLineEdit *>(watched), event);
    if (watched == dtDE && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Escape drops an untouched row and still passes the key on. Enter is consumed only when
        // enterStartsEdit returns true.
        if (key == Qt::Key_Escape) {
            dropUntouchedRow();
            return false;
        }
        return (key == Qt::Key_Return || key == Qt::Key_Enter) && enterStartsEdit();
    }
    if (watched != ehBZDE || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    return libraryListKey(static_cast<QKeyEvent *>(event));
}

// Entering a search box clears the other; a double click on the code box shows the list's
// statement, on the word box it lists the whole book; Tab goes from the word box to the list.
bool TfrmGCL::searchBoxEvent(QLineEdit *box, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus coming back through window activation or a closed popup clears nothing, so both
        // boxes survive a window switch.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            (box == beTXBH ? beTXXM : beTXBH)->clear();
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (box == beTXBH) {
            QStringList values;
            for (const QVariant &value : qrBZDE->statementValues())
                values.append(value.toString());
            // The statement is shown with its bound values, separated by commas.
            showMessage(values.isEmpty() ? qrBZDE->statement() : qrBZDE->statement() + u"\n"_s + values.join(u", "_s));
        } else {
            beTXXM->clear();
            listQuotas(LibrarySearch::quotas(), true);
        }
        return true;
    }
    // Tab in the code box is not consumed and follows the normal focus chain.
    const bool tab = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab;
    if (box == beTXXM && tab) {
        ehBZDE->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

// In the library list Tab goes back to an emptied word box, Enter moves one quota on, and a
// digit, "." or "-" puts the quota into the sheet with that key typed into its formula.
bool TfrmGCL::libraryListKey(const QKeyEvent *key)
{
    if (key->key() == Qt::Key_Tab) {
        beTXXM->clear();
        beTXXM->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Enter on the last row leaves the cursor there, and the key is consumed either way.
        const int next = ehBZDE->currentIndex().row() + 1;
        if (next < qrBZDE->rowCount())
            ehBZDE->setCurrentIndex(qrBZDE->index(next, 0));
        return true;
    }
    const QString text = key->text();
    // Any other key, such as an arrow or a letter, goes on to the view.
    if (text.size() != 1 || !(text.at(0).isDigit() || text == u"."_s || text == u"-"_s))
        return false;
    // The key typed goes on into the formula cell; Enter there comes back to the list.
    if (auto *editor = ehBZDEDblClick() ? dtDE->viewport()->findChild<QLineEdit *>() : nullptr; editor != nullptr) {
        editor->setText(text);
        m_listInsertion = true;
    }
    return true;
}

void TfrmGCL::dtDEBHChange(const QString &typed)
{
    // This runs only with auto-locate on, the panel open and the chapter tab current.
    if (!ckAutoGotoDEK->isChecked() || pcDEFS->isHidden() || pcDEFS->currentIndex() != TabTXZM)
        return;
    const QString code = typed.trimmed();
    listQuotas(code.isEmpty() ? LibrarySearch::quotas() : QuotaLibrary::quotasWithCodeContaining(code), true);
    // The flag is set after listQuotas, because listQuotas clears it.
    m_listFilteredByCode = !code.isEmpty();
}

// After a quota went in from a key typed in the list, the list takes the cursor one quota on.
bool TfrmGCL::returnToLibraryList()
{
    // std::exchange clears the flag whichever way this returns, so one insertion leads back at
    // most once.
    if (!std::exchange(m_listInsertion, false) || pcDEFS->isHidden() || pcDEFS->currentIndex() != TabTXZM)
        return false;
    // std::min keeps the cursor on the last row: row 4 of 5 rows stays at 4. On an empty list the
    // row is -1 and the index is invalid.
    const int next = std::min(ehBZDE->currentIndex().row() + 1, qrBZDE->rowCount() - 1);
    ehBZDE->setCurrentIndex(qrBZDE->index(next, 0));
    ehBZDE->setFocus();
    return true;
}

// With "自动定位定额库" the list follows the quota row under the cursor of the grid.
void TfrmGCL::ckAutoGotoDEKClick()
{
    if (!m_loaded || !ckAutoGotoDEK->isChecked() || pcDEFS->isHidden())
        return;
    const QString code = currentField(u"BH"_s).toString();
    // Only a row with SJLB 33 and a ZLID not starting with "LS" is followed.
    if (currentField(u"SJLB"_s).toInt() != 33 || currentField(u"ZLID"_s).toString().startsWith(u"LS"_s))
        return;
    if (pcDEFS->currentIndex() == TabCZSM) {
        m_rememberedChapter = QuotaLibrary(m_db).chapterOfQuota(code);
        // On the notes tab, the remembered chapter becomes the quota's chapter and the tab is
        // reloaded.
        pcDEFSChange(TabCZSM);
        return;
    }
    if (pcDEFS->currentIndex() != TabTXZM)
        return;
    // A list that holds the quota stays; otherwise the whole book, with both boxes emptied.
    m_searching = true;
    if (goToListedCode(code))
        return;
    beTXBH->clear();
    beTXXM->clear();
    listBookAt(code);
}

void TfrmGCL::showChapterNote()
{
    rmZJZS->setPlainText(qrZJZS->value(dtZJZS->currentIndex(), u"ZS"_s).toString());
}

void TfrmGCL::toggleLowerPane()
{
    // The panel opens when it is hidden and closes when it is shown.
    const bool open = pcDEFS->isHidden();
    // A closed panel keeps only its header row; the grid above takes the height.
    if (!open) {
        // The sizes are saved before hiding, so reopening restores them. A list on the chapter tab
        // is kept as well.
        m_openPaneSizes = RzSplitter1->sizes();
        if (pcDEFS->currentIndex() == TabTXZM)
            keepList();
    }
    pcDEFS->setVisible(open);
    btHotSpot->setArrowType(open ? Qt::DownArrow : Qt::UpArrow);
    if (open && !m_openPaneSizes.isEmpty())
        RzSplitter1->setSizes(m_openPaneSizes);
    else if (!open) {
        const int header = RzSplitter1->widget(1)->minimumSizeHint().height();
        // Closing gives the grid the whole height minus the header. Example: sizes 500 and 300
        // with a 30-pixel header become 770 and 30.
        RzSplitter1->setSizes({m_openPaneSizes.value(0) + m_openPaneSizes.value(1) - header, header});
    }
    // pcDEFSChange returns while pcDEFS is hidden, so setVisible must come first for the reload to
    // happen.
    if (open)
        pcDEFSChange(pcDEFS->currentIndex());
    else {
        // Closing empties both lists. They are read again when the panel reopens.
        qrBZDE->select(Nothing);
        qrZJMC->select(u"select * from deBM where 0"_s);
    }
}
