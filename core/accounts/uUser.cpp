/*
 * Runs the user management dialog with a list page and an edit page on one tab widget.
 * UserListModel holds a copy of the rows reloadList reads; the dialog moves between browsing,
 * adding and changing through m_mode, with startEditing and finishEditing switching pages, tab
 * texts and the Modify button, which saves while editing. Every save and delete goes through
 * UserAccounts, whose lastError is shown after each call, and a successful one reloads the list
 * and picks a row.
 */
#include "core/accounts/uUser.h"

#include "core/data/uDM.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Tab indexes, in the order the constructor adds the pages.
constexpr int ListPage = 0;
constexpr int EditPage = 1;

} // namespace

// The users as the list shows them: name, creation date and the default mark; no password.
class UserListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A full reset suffices since the whole list is replaced at every reload.
    void setUsers(QList<UserRow> users)
    {
        beginResetModel();
        m_users = std::move(users);
        endResetModel();
    }
    const QList<UserRow> &users() const { return m_users; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_users.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The view only asks for indexes inside rowCount, so the row is in range.
        const UserRow &user = m_users.at(index.row());
        if (role == Qt::DisplayRole && index.column() == 0)
            return user.name;
        if (role == Qt::DisplayRole && index.column() == 1)
            return user.created;
        // Column 2 shows only a check mark; the inherited flags lack ItemIsUserCheckable, so it
        // cannot be toggled.
        if (role == Qt::CheckStateRole && index.column() == 2)
            return user.isDefault ? Qt::Checked : Qt::Unchecked;
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList titles = {u"用户名"_s, u"创建日期"_s, u"默认用户"_s};
        // value returns an empty string for a section outside the three titles.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return titles.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QList<UserRow> m_users;
};

TfrmUser::TfrmUser(QWidget *parent)
    : QDialog(parent)
    , m_model(new UserListModel(this))
    , pcUser(new QTabWidget(this))
    , grdUser(new QTableView(this))
    , edYHM(new QLineEdit(this))
    , edYSMM(new QLineEdit(this))
    , edMM(new QLineEdit(this))
    , edQRMM(new QLineEdit(this))
    , chkMRYH(new QCheckBox(u"默认用户"_s, this))
    , btnClose(new QPushButton(u"关 闭"_s, this))
    , btnAdd(new QPushButton(u"添 加"_s, this))
    , btnDelete(new QPushButton(u"删 除"_s, this))
    , btnModify(new QPushButton(u"修 改"_s, this))
{
    setWindowTitle(u"用户管理"_s);
    pcUser->addTab(createListPage(), u" 用户列表 "_s);
    pcUser->addTab(createEditPage(), u" 编辑用户 "_s);
    // The edit page opens only through startEditing.
    pcUser->setTabEnabled(EditPage, false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // No button is pressed by Enter, so that Enter in a box neither closes nor saves.
    for (QPushButton *button : {btnAdd, btnModify, btnDelete, btnClose}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcUser);
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmUser::addClicked);
    connect(btnModify, &QPushButton::clicked, this, &TfrmUser::modifyClicked);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmUser::deleteClicked);
    btnClose->setObjectName(u"btnClose"_s);
    btnAdd->setObjectName(u"btnAdd"_s);
    btnDelete->setObjectName(u"btnDelete"_s);
    btnModify->setObjectName(u"btnModify"_s);
    resize(520, 360);
    // Row 0 is selected when any user exists.
    reloadList(0);
}

TfrmUser::~TfrmUser() = default;

QWidget *TfrmUser::createListPage()
{
    grdUser->setObjectName(u"grdUser"_s);
    grdUser->setModel(m_model);
    grdUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUser->setSelectionMode(QAbstractItemView::SingleSelection);
    grdUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUser->horizontalHeader()->setStretchLastSection(true);
    grdUser->verticalHeader()->hide();
    grdUser->setColumnWidth(0, 160);
    grdUser->setColumnWidth(1, 180);
    return grdUser;
}

QWidget *TfrmUser::createEditPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    const QList<std::pair<QLineEdit *, QString>> boxes = {
        {edYHM, u"edYHM"_s}, {edYSMM, u"edYSMM"_s}, {edMM, u"edMM"_s}, {edQRMM, u"edQRMM"_s}};
    for (const auto &[box, name] : boxes)
        box->setObjectName(name);
    for (QLineEdit *box : {edYSMM, edMM, edQRMM})
        box->setEchoMode(QLineEdit::Password);
    chkMRYH->setObjectName(u"chkMRYH"_s);
    form->addRow(u"用户名："_s, edYHM);
    form->addRow(u"原始密码："_s, edYSMM);
    form->addRow(u"密码："_s, edMM);
    form->addRow(u"确认密码："_s, edQRMM);
    // An empty label puts the check box in the field column.
    form->addRow(QString(), chkMRYH);
    return page;
}

// Reads the list again and makes row current; a row past the end means the last.
void TfrmUser::reloadList(int row)
{
    try {
        m_model->setUsers(UserAccounts(*DM).users());
    } catch (const DatabaseError &error) {
        showMessage(error.text());
    }
    const int count = m_model->rowCount();
    // selectRow also makes the row current, which currentRow reads; with no users nothing is
    // selected and currentRow gives -1.
    if (count > 0)
        grdUser->selectRow(std::clamp(row, 0, count - 1));
    updateButtons();
}

int TfrmUser::currentRow() const
{
    const QModelIndex index = grdUser->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TfrmUser::updateButtons()
{
    // Browsing allows Add, Delete with users and Modify with users; while editing only Modify, now
    // Save, is enabled.
    const bool browsing = m_mode == Mode::Browsing;
    const bool hasUsers = m_model->rowCount() > 0;
    btnAdd->setEnabled(browsing);
    btnDelete->setEnabled(browsing && hasUsers);
    btnModify->setEnabled(!browsing || hasUsers);
}

void TfrmUser::addClicked()
{
    startEditing(Mode::Adding);
}

void TfrmUser::modifyClicked()
{
    // In browsing Modify opens the selected user; while editing it saves and leaves the edit page
    // only when the save succeeded.
    if (m_mode == Mode::Browsing) {
        if (currentRow() >= 0)
            startEditing(Mode::Changing);
        return;
    }
    if (m_mode == Mode::Adding ? saveAdded() : saveChanged())
        finishEditing();
}

void TfrmUser::startEditing(Mode mode)
{
    m_mode = mode;
    const bool adding = mode == Mode::Adding;
    // Changing copies the current row, so saveChanged keeps its ID and row; adding starts from the
    // boxes finishEditing emptied.
    if (!adding) {
        m_editedRow = currentRow();
        m_editedUser = m_model->users().at(m_editedRow);
        edYHM->setText(m_editedUser.name);
        edYHM->setCursorPosition(static_cast<int>(m_editedUser.name.size()));
        chkMRYH->setChecked(m_editedUser.isDefault);
    }
    // A new user has no old password to check.
    edYSMM->setEnabled(!adding);
    pcUser->setTabText(EditPage, adding ? u" 添加用户 "_s : u" 修改用户 "_s);
    pcUser->setTabEnabled(EditPage, true);
    pcUser->setCurrentIndex(EditPage);
    // Disabling the list page keeps the selection fixed while a user is edited.
    pcUser->setTabEnabled(ListPage, false);
    btnModify->setText(u"保 存"_s);
    updateButtons();
    edYHM->setFocus();
}

void TfrmUser::finishEditing()
{
    m_mode = Mode::Browsing;
    pcUser->setTabEnabled(ListPage, true);
    pcUser->setCurrentIndex(ListPage);
    pcUser->setTabText(EditPage, u" 编辑用户 "_s);
    pcUser->setTabEnabled(EditPage, false);
    btnModify->setText(u"修 改"_s);
    // Every box is emptied, so the next add or change starts blank.
    for (QLineEdit *box : {edYHM, edYSMM, edMM, edQRMM})
        box->clear();
    chkMRYH->setChecked(false);
    updateButtons();
}

// The name must not be empty and the two new passwords must agree.
bool TfrmUser::checkNewPassword()
{
    if (edYHM->text().trimmed().isEmpty()) {
        showMessage(u"用户名不能为空。"_s);
        return false;
    }
    // Both boxes left empty pass this check.
    if (edMM->text() != edQRMM->text()) {
        showMessage(u"两次密码不一致。"_s);
        return false;
    }
    return true;
}

bool TfrmUser::saveAdded()
{
    if (!checkNewPassword())
        return false;
    UserAccounts accounts(*DM);
    // addUser trims the name and hashes the password; with isDefault it clears the other marks in
    // the same transaction.
    const auto id = accounts.addUser(edYHM->text(), edMM->text(), chkMRYH->isChecked());
    showFailure(accounts);
    if (!id)
        return false;
    // The old row count is the index of the new last row: with 3 users, row 3 of the 4 reloaded
    // rows is selected.
    reloadList(m_model->rowCount());
    return true;
}

bool TfrmUser::saveChanged()
{
    // The name is checked before verify, so an empty name never reaches the plain-text password
    // replacement inside verify.
    if (edYHM->text().trimmed().isEmpty()) {
        showMessage(u"用户名不能为空。"_s);
        return false;
    }
    UserAccounts accounts(*DM);
    try {
        // verify reads with firstValueOrThrow, so its DatabaseError is caught here rather than
        // escaping the dialog.
        const bool verified = accounts.verify(m_editedUser.id, edYSMM->text());
        showFailure(accounts);
        if (!verified) {
            showMessage(u"原始密码不对。"_s);
            return false;
        }
    } catch (const DatabaseError &error) {
        showMessage(error.text());
        return false;
    }
    if (!checkNewPassword())
        return false;
    const bool changed = accounts.changeUser(m_editedUser.id, edYHM->text(), edMM->text(), chkMRYH->isChecked());
    showFailure(accounts);
    if (!changed)
        return false;
    // The edited row is reselected; a change keeps the ID the list is ordered by, so the row stays
    // in place.
    reloadList(m_editedRow);
    return true;
}

void TfrmUser::deleteClicked()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const UserRow user = m_model->users().at(row);
    // Refusing to delete the default user keeps the login's preselected user from being removed
    // here.
    if (user.isDefault) {
        showMessage(u"不能删除默认用户。"_s);
        return;
    }
    // Declining leaves the table unchanged.
    if (!DM->prompter().askYesNo(u"确实要删除用户“"_s + user.name + u"”吗？"_s))
        return;
    UserAccounts accounts(*DM);
    const bool deleted = accounts.deleteUser(user.id);
    showFailure(accounts);
    // Reloading at the same row selects the following user, or the new last one when the deleted
    // row was last.
    if (deleted)
        reloadList(row);
}

void TfrmUser::showMessage(const QString &text)
{
    DM->ShowMessage(text, u"提示"_s);
}

void TfrmUser::showFailure(const UserAccounts &accounts)
{
    if (!accounts.lastError().isEmpty())
        showMessage(accounts.lastError());
}
