#pragma once

#include "core/data/LibrarySearch.h"

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class GridTableModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Picks another quota of the book in use (deB, linked into the project connection) to replace
// the quota of a quantity-sheet row; finds quotas by code or by words and marks the amounts
// that differ from the book's standard values.
class TfrmTHDE : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTHDE(QSqlDatabase connection, QWidget *parent = nullptr);

    QString BH;  // code of the quota being replaced

    // Lists every quota of the book; false with the reason shown.
    bool OpenQuotas();
    // What showing the dialog does: empties both searches, positions on BH and sets the caption.
    void Prepare();
    void Search();
    void ShowAll();
    // The code of the current quota; empty with an empty list.
    QString SelectedCode() const;
    // Closes with OK, or shows "没有要替换的定额。" and stays when the list is empty.
    void accept() override;

    // The quantity sheet's calling sequence: the chosen code after OK, nothing otherwise.
    static std::optional<QString> pick(QWidget *parent, const QSqlDatabase &connection, const QString &bookName,
                                       const QString &code);

    QLabel *lbHint;
    QLineEdit *beTXBH;
    QLineEdit *beTXXM;
    QPushButton *btTXBH;
    QPushButton *btTXXM;
    QTableView *ehTHDE;
    QPushButton *btOK;
    QPushButton *btCancel;
    GridTableModel *quotas() const { return m_quotas; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    bool openList(const BoundStatement &statement);
    void selectCode(const QString &code);
    void searchCode();
    QVariant markChanged(const QModelIndex &index, int role) const;
    bool handleKey(QObject *watched, int key);

    QSqlDatabase m_connection;
    GridTableModel *m_quotas;
};
