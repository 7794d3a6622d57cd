#pragma once

#include "core/data/LibrarySearch.h"

#include <QDialog>

#include <optional>

class GridTableModel;
class GridTreeModel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeView;

// Picks one labour, material or machine item of the library for the quota book in use, by
// category or by a word search. Opens its own connection to the library file it is given.
class TfrmDERCJ : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDERCJ(QWidget *parent = nullptr);
    ~TfrmDERCJ() override;

    QString LibFile;  // the library working copy
    QString GJZ;      // keyword of the quota book; only items whose LY holds it are offered
    QString CJLB;     // kind to start on, or empty
    QString DH;       // code to select on opening, or empty; after OK the chosen item's code

    // Opens the library and fills the dialog; false with "连接定额库失败，请检查。" shown.
    bool OpenLibrary();
    void Search();
    // Empties the search and lists every item of the book.
    void ShowAll();
    // Takes the current item's code and closes; stays open when the list is empty.
    void accept() override;

    // The calling sequence of the component tab and the quota-book editor: the chosen code
    // after OK, nothing after Cancel or when the library cannot be opened.
    static std::optional<QString> pick(QWidget *parent, const QString &caption, const QString &bookName,
                                       const QString &libFile, const QString &keyword, const QString &kind,
                                       const QString &code);

    QComboBox *cbDE;
    QLineEdit *beCX;
    QPushButton *btCX;
    QTreeView *dtBM;
    QTableView *ehRCJ;
    QPushButton *btOK;
    QPushButton *btCancel;
    GridTreeModel *chapters() const { return m_chapters; }
    GridTableModel *resources() const { return m_resources; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool openConnection();
    void buildModels();
    void chapterChanged();
    void openResources(const BoundStatement &statement);
    void selectCode(const QString &code);
    void nextRow();

    QString m_connectionName;
    GridTreeModel *m_chapters = nullptr;
    GridTableModel *m_resources = nullptr;
    bool m_busy = false;
    bool m_opened = false;
};
