#pragma once

#include "libraries/feetemplates/CostTemplateLibrary.h"

#include <QDialog>

#include <memory>

class CostTreePage;
class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

// The maintenance window of the standard fee or other-cost templates: the templates of the set
// in a list, the lines of the chosen one in a tree, edited in its working copy, which is packed
// back when another template or set is chosen, before a copy or deletion, and on closing.
class CostTemplateWindow : public QDialog
{
    Q_OBJECT

public:
    CostTemplateWindow(CostTemplateLibrary::Kind kind, QWidget *parent);
    ~CostTemplateWindow() override;

    QListWidget *templateList() const { return m_list; }
    CostTreePage *page() const { return m_page; }
    const CostTemplateLibrary &library() const { return *m_library; }

    void chooseSet();
    void copyTemplate();
    void deleteTemplate();
    void insertLine(bool subLine);
    void appendLine();
    void deleteLine();
    void importTemplate();
    void exportTemplate();
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool fees() const { return m_kind == CostTemplateLibrary::Kind::Fees; }
    QString word() const;
    void createTopBar();
    void createList();
    void createTree();
    void chooseTemplate(QListWidgetItem *item);
    void showOpenTemplate();
    void selectName(const QString &name);
    void refreshCommands();
    bool showLineOutcome(const CostLineOutcome &outcome);
    void changeFormula(int id, const std::optional<QString> &typed);
    bool onLastLine() const;

    CostTemplateLibrary::Kind m_kind;
    std::unique_ptr<CostTemplateLibrary> m_library;
    QLabel *m_lbDQMX = nullptr;
    QComboBox *m_cbFYMX = nullptr;
    QListWidget *m_list = nullptr;
    CostTreePage *m_page = nullptr;
    QToolButton *m_btDelete = nullptr;
    QToolButton *m_btExport = nullptr;
    QAction *m_acDelete = nullptr;
    QAction *m_acExport = nullptr;
    QAction *m_acSubLine = nullptr;
    QAction *m_acCopy = nullptr;
    QAction *m_acRemove = nullptr;
};

// 维护取费表: the fee templates.
class TfrmWHQF : public CostTemplateWindow
{
    Q_OBJECT

public:
    explicit TfrmWHQF(QWidget *parent = nullptr);
};

// 维护其他费: the other-cost templates.
class TfrmWHQTF : public CostTemplateWindow
{
    Q_OBJECT

public:
    explicit TfrmWHQTF(QWidget *parent = nullptr);
};
