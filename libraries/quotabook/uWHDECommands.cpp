// The quota-book editor's commands: choosing chapters and quotas, finding, inserting, deleting,
// the notes, the initials and the custom-quota exchange.
#include "libraries/quotabook/uWHDE.h"

#include "core/data/uDM.h"
#include "core/frame/uJDT.h"
#include "core/gridkit/GridKit.h"
#include "libraries/quotabook/CustomQuotaExchange.h"
#include "core/data/LibrarySearch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTreeView>

using namespace Qt::StringLiterals;

// Gives an empty string while no chapter model exists.
QString TfrmWHDE::currentChapterField(const QString &field) const
{
    if (!m_chapters)
        return {};
    return m_chapters->value(dtZJMC->currentIndex(), field).toString();
}

// Returns 0 when there is no quota model or no current row; callers take 0 to mean no quota, so
// Insert appends to the chapter and Delete does nothing.
qint64 TfrmWHDE::currentQuotaId() const
{
    const QModelIndex current = ehWHDE->currentIndex();
    return m_quotas && current.isValid() ? m_quotas->key(current.row()).toLongLong() : 0;
}

void TfrmWHDE::chapterChanged()
{
    // The search boxes are cleared because the grid now shows the chapter rather than a search
    // result.
    beTXBH->clear();
    beTXXM->clear();
    const QString chapter = currentChapterField(u"FLID"_s);
    openQuotas(QuotaBookEdits::quotasOfChapter(chapter));
    // The chapter explanation memo is keyed on the chapter's FLID.
    loadMemo(m_memos[2], chapter);
}

void TfrmWHDE::openQuotas(const BoundStatement &statement)
{
    // Typed notes are posted while the current row they belong to still exists.
    postMemos();
    if (!m_quotas->select(statement.sql, statement.values))
        showError(m_quotas->lastError());
    if (m_quotas->rowCount() > 0)
        ehWHDE->setCurrentIndex(m_quotas->index(0, 0));
    // Called directly because setCurrentIndex emits nothing when the current row does not change,
    // for example when it is already row 0 or the result is empty.
    quotaChanged();
}

void TfrmWHDE::quotaChanged()
{
    const QModelIndex current = ehWHDE->currentIndex();
    // With no current row the code is empty, which clears both quota memos.
    const QString code = current.isValid() ? m_quotas->value(current.row(), u"BH"_s).toString() : QString();
    loadMemo(m_memos[0], code);
    loadMemo(m_memos[1], code);
    // Loads the components of the current quota, which is the same path loadComponents takes at
    // every quota change.
    loadComponents(0);
    updateCommands();
}

void TfrmWHDE::loadMemo(MemoState &state, const QString &codeOrChapter)
{
    // Any unsaved text is written against the old row before the memo is switched.
    postMemo(state);
    QString error;
    // An empty key gives an empty text with row 0, without a query; noteOf returns nothing only on
    // failure, and the memo is then shown empty.
    const std::optional<BookText> text =
        codeOrChapter.isEmpty() ? BookText{} : m_edits->noteOf(state.table, codeOrChapter, &error);
    if (!text)
        showError(error);
    state.rowId = text ? text->rowId : 0;
    // The chapter explanation never keeps a code, so it can be written only to an existing row;
    // quota memos keep the code so that a new note can be added for them.
    state.code = state.table == BookTextTable::ChapterExplanation ? QString() : codeOrChapter;
    state.memo->setPlainText(text ? text->text : QString());
    state.memo->setReadOnly(!memoWritable(state));
    // Reset after setPlainText, whose textChanged has just set dirty.
    state.dirty = false;
}

// A quota that no note covers (a new one) gets a note of its own once something is typed; a
// chapter explanation the book holds no row for cannot be kept, so it is not offered for typing.
bool TfrmWHDE::memoWritable(const MemoState &state) const
{
    return ckYXXG->isChecked() && (state.rowId != 0 || !state.code.isEmpty());
}

void TfrmWHDE::postMemo(MemoState &state)
{
    // Nothing is written without an open book or when nothing was typed since loading.
    if (!m_edits || !state.dirty)
        return;
    const QString text = state.memo->toPlainText();
    QString error;
    if (state.rowId != 0) {
        if (!m_edits->writeText(state.table, state.rowId, text, &error))
            showError(error);
    } else if (!state.code.isEmpty() && !text.isEmpty()) {
        state.rowId = m_edits->addQuotaText(state.table, state.code, text, &error);
        if (state.rowId == 0)
            showError(error);
    }
    // Cleared in every case, so the same text is not written again on the next post.
    state.dirty = false;
}

void TfrmWHDE::postMemos()
{
    for (MemoState &state : m_memos)
        postMemo(state);
}

void TfrmWHDE::selectQuota(const QString &field, const QVariant &value)
{
    // The first matching row is made current. With no match the selection is left as it was, but
    // the focus still moves to the grid.
    for (int row = 0; row < m_quotas->rowCount(); ++row) {
        if (m_quotas->value(row, field) == value) {
            ehWHDE->setCurrentIndex(m_quotas->index(row, 0));
            ehWHDE->selectRow(row);
            break;
        }
    }
    ehWHDE->setFocus();
}

void TfrmWHDE::showAllQuotas()
{
    openQuotas(LibrarySearch::quotas());
}

void TfrmWHDE::Search()
{
    if (!m_edits)
        return;
    // Words take precedence; the code is used only when the words box is blank.
    if (!beTXXM->text().trimmed().isEmpty()) {
        openQuotas(LibrarySearch::quotasMatching(beTXXM->text()));
        ehWHDE->setFocus();
        return;
    }
    if (!beTXBH->text().trimmed().isEmpty())
        searchCode();
}

void TfrmWHDE::searchCode()
{
    QString error;
    // Maps the typed code to the code as stored; an empty result means failure or no such quota,
    // and its reason is shown.
    const std::optional<QString> code = m_edits->storedCode(beTXBH->text().trimmed(), &error);
    if (!code) {
        showError(error);
        return;
    }
    // The whole book is listed, so the quota is found whichever chapter holds it.
    showAllQuotas();
    selectQuota(u"BH"_s, *code);
}

void TfrmWHDE::Insert()
{
    if (!m_edits)
        return;
    QString error;
    const qint64 current = currentQuotaId();
    // Inserts after the current quota, or appends to the current chapter when no quota is current.
    const std::optional<qint64> id = current != 0
        ? m_edits->insertAfter(current, &error)
        : m_edits->appendToChapter(currentChapterField(u"FLID"_s), currentChapterField(u"ZLID"_s), &error);
    if (!id) {
        showError(error);
        return;
    }
    postMemos();
    if (!m_quotas->reselect())
        showError(m_quotas->lastError());
    // The new quota is found by ID after the grid reads its rows again, and quotaChanged is called
    // directly to load its notes.
    selectQuota(u"ID"_s, *id);
    quotaChanged();
}

void TfrmWHDE::Delete()
{
    const qint64 current = currentQuotaId();
    if (current == 0 || !DM->prompter().askYesNo(u"确定要删除当前选定的定额吗？"_s))
        return;
    // The row is remembered so that the selection stays near the same place: deleting row 4 of 5
    // leaves 4 rows and selects row 3.
    const int row = ehWHDE->currentIndex().row();
    QString error;
    if (!m_edits->deleteQuota(current, &error)) {
        showError(error);
        return;
    }
    postMemos();
    if (!m_quotas->reselect())
        showError(m_quotas->lastError());
    if (m_quotas->rowCount() > 0)
        ehWHDE->setCurrentIndex(m_quotas->index(std::min(row, m_quotas->rowCount() - 1), 0));
    quotaChanged();
}

void TfrmWHDE::TidyInitials()
{
    if (!m_edits)
        return;
    // QPointer becomes null if the progress window is deleted while tidying runs, and every use
    // below checks it.
    QPointer<TfrmJDT> progress = new TfrmJDT(this);
    progress->Label1->setText(u"正在整理拼音助记符，请稍等..."_s);
    progress->setPartsComplete(0);
    progress->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool done = m_edits->tidyInitials(
        [&progress](int parts, int total) {
            if (progress) {
                progress->setTotalParts(total);
                progress->setPartsComplete(parts);
            }
        },
        &error);
    // The wait cursor is restored before the window closes, whether or not tidying succeeded.
    QApplication::restoreOverrideCursor();
    if (progress)
        progress->close();
    if (!done)
        showError(error);
}

void TfrmWHDE::AllowChanges(bool allow)
{
    // With editing off, no trigger opens a cell editor and the context menu is hidden.
    ehWHDE->setEditTriggers(allow ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    ehWHDE->setContextMenuPolicy(allow ? Qt::ActionsContextMenu : Qt::NoContextMenu);
    // A memo becomes writable only when editing is on and memoWritable allows it.
    for (MemoState &state : m_memos)
        state.memo->setReadOnly(!memoWritable(state));
    // The header colour shows whether editing is on.
    ehWHDE->horizontalHeader()->setStyleSheet(allow ? u"QHeaderView::section{background-color:#FFAFB0}"_s
                                                    : u"QHeaderView::section{background-color:#E7E7E7}"_s);
    updateCommands();
}

void TfrmWHDE::updateCommands()
{
    // Commands need both editing turned on and an open book.
    const bool allow = ckYXXG->isChecked() && m_edits != nullptr;
    const QModelIndex current = ehWHDE->currentIndex();
    const bool nonStandard = m_quotas && current.isValid() && m_quotas->value(current.row(), u"BZ"_s).toInt() == 0;
    acInsert->setEnabled(allow);
    acTidy->setEnabled(allow);
    acExportCustom->setEnabled(allow);
    acImportCustom->setEnabled(allow);
    // Deleting and borrowing components are offered only for non-standard quotas (BZ 0).
    acDelete->setEnabled(allow && nonStandard);
    acSimilar->setEnabled(allow && nonStandard);
    updateComponentCommands();
}

bool TfrmWHDE::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click in the words box clears it and lists the whole book; the event is consumed.
    if (watched == beTXXM && event->type() == QEvent::MouseButtonDblClick) {
        beTXXM->clear();
        if (m_edits)
            showAllQuotas();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Every non-standard quota of the book is exported, not only those shown.
void TfrmWHDE::ExportCustom()
{
    // The export folder is created even when no book is open.
    const QString folder = AppPath + u"自编定额"_s;
    QDir().mkpath(folder);
    if (!m_edits)
        return;
    // The emptiness test counts the rows shown in the grid.
    if (m_quotas->rowCount() == 0) {
        DM->ShowMessage(u"当前定额库为空！"_s, u"提示信息"_s);
        return;
    }
    const QString emptyTemplate = AppPath + u"BZ/temp.bls"_s;
    if (!QFile::exists(emptyTemplate)) {
        DM->ShowMessage(u"模板文件不存在，导出失败！"_s, u"提示信息"_s);
        return;
    }
    // Notes are posted first so that the export includes what was just typed.
    postMemos();
    QString error;
    const QString file = CustomQuotaExchange::exportFileName(folder);
    if (!CustomQuotaExchange(*DM, m_book.database()).exportTo(emptyTemplate, file, &error)) {
        showError(error);
        DM->ShowMessage(u"导出自编定额失败！"_s, u"提示信息"_s);
        return;
    }
    // The file is named by the time of the export: the user learns its name and folder here.
    DM->ShowMessage(u"导出自编定额完成！\n文件：［"_s + file + u"］"_s, u"提示信息"_s);
}

void TfrmWHDE::ImportCustom()
{
    const QString folder = AppPath + u"自编定额"_s;
    QDir().mkpath(folder);
    if (!m_edits)
        return;
    const QString file = DM->prompter().chooseFileToOpen(u"导入自编定额"_s, folder, u"自编定额(*.mdb)"_s);
    if (file.isEmpty())
        return;
    postMemos();
    // The current quota is remembered so that it can be selected again after the import has added
    // rows.
    const qint64 current = currentQuotaId();
    QString error;
    CustomQuotaExchange::ImportCounts counts;
    if (!CustomQuotaExchange(*DM, m_book.database()).importFrom(file, &counts, &error)) {
        showError(error);
        return;
    }
    if (!m_quotas->reselect())
        showError(m_quotas->lastError());
    selectQuota(u"ID"_s, current);
    quotaChanged();
    // A count is reported only when some quotas were skipped; a full import shows no message.
    if (counts.skipped > 0)
        DM->ShowMessage(u"导入自编定额%1条；另有%2条定额的编号在定额库中已有或在文件中重复，未导入。"_s
                            .arg(counts.imported)
                            .arg(counts.skipped),
                        u"提示信息"_s);
}
