#pragma once

#include "core/accounts/UserAccounts.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class UserListModel;

// The users dialog: a list of the users and a page to add or change one. Only one page can be
// reached at a time: the list while browsing, the edit page while adding or changing.
class TfrmUser : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmUser(QWidget *parent = nullptr);
    ~TfrmUser() override;

private:
    enum class Mode { Browsing, Adding, Changing };

    QWidget *createListPage();
    QWidget *createEditPage();
    void reloadList(int row);
    void addClicked();
    void modifyClicked();
    void deleteClicked();
    bool saveAdded();
    bool saveChanged();
    bool checkNewPassword();
    void startEditing(Mode mode);
    void finishEditing();
    void updateButtons();
    int currentRow() const;
    static void showMessage(const QString &text);
    // Shows what the users table reported, when anything.
    static void showFailure(const UserAccounts &accounts);

    Mode m_mode = Mode::Browsing;
    UserRow m_editedUser;
    int m_editedRow = -1;
    UserListModel *m_model;
    QTabWidget *pcUser;
    QTableView *grdUser;
    QLineEdit *edYHM;
    QLineEdit *edYSMM;
    QLineEdit *edMM;
    QLineEdit *edQRMM;
    QCheckBox *chkMRYH;
    QPushButton *btnClose;
    QPushButton *btnAdd;
    QPushButton *btnDelete;
    QPushButton *btnModify;
};
