#pragma once

#include "core/accounts/UserAccounts.h"

#include <QDialog>
#include <QPoint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog, the last step of the start: checks the user against the users table,
// creates the first user of a new installation and brings the system database up to the running
// release. Accepted after a successful login; the start-up then opens the main window.
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmLogin(SystemConversion convertSystemDatabase, QWidget *parent = nullptr);
    ~TfrmLogin() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createPicture();
    void loadUsers();
    void okClicked();
    void logInExistingUser();
    void logInFirstUser();
    void logIn(qint64 id, const QString &name);
    static void showMessage(const QString &text);
    // Shows what the users table reported, when anything.
    static void showFailure(const UserAccounts &accounts);

    SystemConversion m_convertSystemDatabase;
    bool m_hasUsers = false;
    QPoint m_dragOffset;
    QWidget *m_picture;
    QComboBox *cbYHM;
    QLineEdit *edMM;
    QLabel *lbLogin;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
