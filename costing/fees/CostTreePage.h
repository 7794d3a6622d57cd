#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class CostLineEditor;
struct CostLineOutcome;
class CostTemplateFile;
class QAction;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class QTreeView;
class SheetGridModel;

// A tree of cost lines (序号, 费用名称, 依据及计算式, 合价, 备注) with a toolbar above and, for
// fee and other-cost lines, the explanation of the current line beside it: the body of the
// fee, other-cost and price-difference pages. A formula that differs from its standard is
// drawn on light yellow with the standard as its hint; a double click on it asks to restore it,
// a double click on another editable cell (but a remark) edits it in place.
// Edits are handed to the form: formulas through formulaEdited, other fields are written here.
class CostTreePage : public QWidget
{
    Q_OBJECT

public:
    struct Options {
        QString table;               // QFB, QTF or BZJC
        bool explanation = true;     // the 说明 panel over SM
        bool standardFlagged = true; // only lines with bzFY on have a standard formula
        bool amounts = true;         // the 合价 column over FY
        bool automaticColumn = false;   // the 自动 check column over ZD
        bool explanationColumn = false; // 说明 edited in the tree
        QString formulaTitle = QStringLiteral("依据及计算式");
    };

    CostTreePage(const Options &options, QWidget *parent = nullptr);
    ~CostTreePage() override;

    // Builds the model over the connection (again when it is another one) and reads the lines.
    bool open(const QSqlDatabase &project, const QString &sql, const QVariantList &values);
    // Reads again and comes back to the line with this ID (the current one without).
    void requery(std::optional<int> id = std::nullopt);
    // Reads again and goes to the line at this position PX (the last line past the end).
    void requeryAtOrder(int order);
    void clear();
    // Drops the model, so that its connection can be closed.
    void release();

    QTreeView *tree() const { return m_tree; }
    SheetGridModel *model() const { return m_model; }
    QHBoxLayout *toolbar() const { return m_toolbar; }
    bool hasLines() const;
    // A field of the current line; invalid without one.
    QVariant current(const QString &field) const;
    std::optional<int> currentId() const;
    bool currentHasSubLines() const;

    // A command on the toolbar and/or the tree's popup menu.
    QToolButton *addToolButton(const QString &objectName, const QString &text);
    QAction *addMenuAction(const QString &text, const QKeySequence &shortcut = {});
    // Lines with SJLB 1 are not edited.
    void lockHeaderLines() { m_headerLocked = true; }
    // Closes an open editor, writing what it holds.
    void postPendingEdit();
    // Goes to the line an insertion or deletion leaves current and shows its notice; shows
    // the error of one that failed and gives false.
    bool showOutcome(const CostLineOutcome &outcome);
    // Asks before deleting the current line (one with sub-lines is refused) and deletes it;
    // the outcome when it is gone, nothing when refused, declined or failed (which is shown).
    std::optional<CostLineOutcome> deleteCurrentLine(CostLineEditor &editor);
    // Shows the policy document that the remark of the current line (with this ID) names, when
    // the help folder has it.
    void showPolicyDocument(int id);

signals:
    void formulaEdited(int id, const QString &formula);
    void fieldEdited();
    void restoreRequested(int id);
    void remarkDoubleClicked(int id);
    void editFailed(const QString &error);

private:
    void createModel(const QSqlDatabase &project);
    void edited(const QModelIndex &index, const QVariant &value);
    void doubleClicked(const QModelIndex &index);
    void currentChanged();
    void readDeferred();
    bool standardChanged(const QModelIndex &index) const;
    QString fieldOf(const QModelIndex &index) const;
    QVariant cellRole(const QModelIndex &index, int role) const;

    Options m_options;
    QSqlDatabase m_project;
    SheetGridModel *m_model = nullptr;
    QTreeView *m_tree = nullptr;
    QHBoxLayout *m_toolbar = nullptr;
    QLabel *m_caption = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QSplitter *m_splitter = nullptr;
    bool m_headerLocked = false;
    // A reading asked for while an editor was open, made when it has closed unless another came first.
    bool m_deferredReading = false;
    std::optional<int> m_deferredId;
};

// Stores a typed formula of a line, or restores its standard without one; false after
// showing why it failed.
bool writeFormula(CostLineEditor editor, int id, const std::optional<QString> &typed);

// The words of the template commands of a page: "取费文件" or "其他费文件", and what importing
// throws away ("取费" or "其他费").
struct TemplateWords {
    QString kind;
    QString replaced;
    QString filter; // "...(*.bqf)"
};

// The folder of a kind of standard template files under the quota folder, with a trailing "/".
QString standardTemplateFolder(const QString &kind);
// Asks for a template file and, confirmed, imports it; the name imported, or nothing when the
// user cancelled or the import failed (which is shown).
std::optional<QString> importTemplateFile(const CostTemplateFile &file, const TemplateWords &words);
// Asks where to export, proposing the template's name (the one the scope names without), and
// exports; the outcome is shown.
void exportTemplateFile(const CostTemplateFile &file, const TemplateWords &words,
                        const std::optional<QString> &templateName = std::nullopt);
