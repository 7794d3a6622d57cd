#pragma once

#include "core/data/WorkingCopySession.h"
#include "libraries/quotabook/BookComponents.h"
#include "libraries/quotabook/QuotaBookEdits.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <memory>

class AttachedWorkingCopy;
class GridTableModel;
class GridTreeModel;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTabWidget;
class QToolButton;
class QTreeView;

// The quota-book editor "维护定额库": chooses a registered book, browses its chapters, finds
// quotas by code or words, and, while "允许修改" is ticked, edits codes, names and units,
// inserts and deletes non-standard quotas, edits the notes, tidies the initials and maintains the
// components of the current quota, whose prices make the quota's costs. The book is
// edited in a working copy and packed back when another book is chosen or the window closes.
class TfrmWHDE : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmWHDE(QWidget *parent = nullptr);
    ~TfrmWHDE() override;

    // Lists the registered books and opens the first; false when none could be listed.
    bool Open();
    // Packs the open book and opens the one chosen in the book box; on a failed save the open
    // book stays chosen.
    void ChangeBook(int index);
    void Search();
    void Insert();
    void Delete();
    void TidyInitials();
    void AllowChanges(bool allow);
    // The component commands "添加人材机", "替换人材机" and "删除人材机".
    void AddResource();
    void ReplaceResource();
    void DeleteResource();
    // "借相似定额材机": the panel for the code of the quota to copy, and copying it.
    void ShowSimilar();
    void CopySimilar();
    // "导出自编定额" and "导入自编定额": the book's non-standard quotas to and from a custom-quota file.
    void ExportCustom();
    void ImportCustom();
    void done(int result) override;

    QComboBox *cbDEBB;
    QLineEdit *beTXBH;
    QLineEdit *beTXXM;
    QToolButton *btTXXM;
    QCheckBox *ckYXXG;
    QPushButton *btClose;
    QTreeView *dtZJMC;
    QTableView *ehWHDE;
    QTableView *ehZMCJ;
    QTabWidget *pcBottom;
    QPlainTextEdit *mmDEZS;
    QPlainTextEdit *mmGZNR;
    QPlainTextEdit *mmZJSM;
    QAction *acInsert;
    QAction *acDelete;
    QAction *acSimilar;
    QAction *acImportCustom;
    QAction *acExportCustom;
    QAction *acTidy;
    QFrame *pnSimilar;
    QLineEdit *edSimilar;
    QPushButton *btSimilarOK;
    QPushButton *btSimilarCancel;
    QAction *acAddResource;
    QAction *acDeleteResource;
    QAction *acReplaceResource;

    GridTreeModel *chapters() const { return m_chapters.get(); }
    GridTableModel *quotas() const { return m_quotas.get(); }
    GridTableModel *components() const { return m_componentRows.get(); }
    const WorkingCopySession &book() const { return m_book; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A memo with the row its text belongs to; dirty when the user typed since it was loaded.
    struct MemoState {
        QPlainTextEdit *memo = nullptr;
        BookTextTable table = BookTextTable::Notes;
        qint64 rowId = 0;
        QString code = {}; // the quota shown, for a note of its own
        bool dirty = false;
    };

    void buildControls();
    void buildLayout();
    void buildQuotaMenu();
    void connectControls();
    bool openBook(int index);
    void showBook();
    bool closeBook();
    void chapterChanged();
    void quotaChanged();
    void openQuotas(const BoundStatement &statement);
    void selectQuota(const QString &field, const QVariant &value);
    void showAllQuotas();
    void searchCode();
    void loadMemo(MemoState &state, const QString &codeOrChapter);
    void postMemo(MemoState &state);
    bool memoWritable(const MemoState &state) const;
    void postMemos();
    void updateCommands();
    qint64 currentQuotaId() const;
    QString currentChapterField(const QString &field) const;
    QVariant markNonStandard(const QModelIndex &index, int role) const;
    void showError(const QString &text);
    void buildComponentGrid();
    void buildSimilarPanel();
    void openComponents();
    void closeComponents();
    void loadComponents(qint64 currentId);
    void componentDoubleClicked(const QModelIndex &index);
    void pickResource(bool replace);
    void afterConsumptionChange(const BookComponentOutcome &outcome);
    void afterComponentChange(const BookComponentOutcome &outcome);
    bool consumptionChanged(const QModelIndex &index) const;
    void updateComponentCommands();
    QVariant markComponent(const QModelIndex &index, int role) const;

    WorkingCopySession m_book;
    std::unique_ptr<QuotaBookEdits> m_edits;
    std::unique_ptr<GridTreeModel> m_chapters;
    std::unique_ptr<GridTableModel> m_quotas;
    std::unique_ptr<AttachedWorkingCopy> m_resources;
    std::unique_ptr<BookComponents> m_components;
    std::unique_ptr<GridTableModel> m_componentRows;
    QStringList m_keywords;
    int m_bookIndex = -1;
    std::array<MemoState, 3> m_memos;
};
