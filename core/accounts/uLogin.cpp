/*
 * Runs the frameless login dialog: the constructor fills the name box from the users table and
 * preselects the default user, and okClicked checks an existing user or creates the first one,
 * depending on whether any users were read. Both paths end in logIn, which marks the user as
 * default, disables the controls and runs checkRelease before accepting. Database errors thrown by
 * reads are caught and shown, and errors UserAccounts only reports are shown through showFailure.
 */
#include "core/accounts/uLogin.h"

#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Tag value that marks the name box as still holding NameHint rather than a typed name.
constexpr int HintTag = 9;
const QString NameHint = u"请设定用户名"_s;

} // namespace

TfrmLogin::TfrmLogin(SystemConversion convertSystemDatabase, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
    , m_convertSystemDatabase(std::move(convertSystemDatabase))
    , m_picture(nullptr)
    , cbYHM(new QComboBox(this))
    , edMM(new QLineEdit(this))
    , lbLogin(new QLabel(u"正在登录，请稍候..."_s, this))
    , btnOK(new QPushButton(u"确 定"_s, this))
    , btnCancel(new QPushButton(u"取 消"_s, this))
{
    m_picture = createPicture();
    cbYHM->setObjectName(u"cbYHM"_s);
    cbYHM->setEditable(true);
    // Typed names are never added to the list; a name is only looked up.
    cbYHM->setInsertPolicy(QComboBox::NoInsert);
    // Both the combo box and its line edit are filtered, so a key reaching either one first goes
    // through EnterEditText.
    cbYHM->installEventFilter(this);
    cbYHM->lineEdit()->installEventFilter(this);
    edMM->setObjectName(u"edMM"_s);
    edMM->setEchoMode(QLineEdit::Password);
    lbLogin->setObjectName(u"lbLogin"_s);
    lbLogin->hide();
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setDefault(true);
    btnCancel->setObjectName(u"btnCancel"_s);
    connect(btnOK, &QPushButton::clicked, this, &TfrmLogin::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(u"用户名："_s, cbYHM);
    form->addRow(u"密  码："_s, edMM);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lbLogin);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(24, 16, 24, 16);
    inner->addLayout(form);
    inner->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_picture);
    layout->addLayout(inner);
    setStyleSheet(u"TfrmLogin { border: 1px solid #4a6f9c; }"_s);
    setFixedWidth(380);
    loadUsers();
    // Placed by the program rather than left to a window manager, so that its messages are
    // centred over it.
    adjustSize();
    // The available screen's centre minus the dialog's own centre is the top-left that centres it.
    move(screen()->availableGeometry().center() - rect().center());
}

TfrmLogin::~TfrmLogin() = default;

// The dialog has no frame: its picture is the handle to drag it by.
QWidget *TfrmLogin::createPicture()
{
    auto *picture = new QLabel(AppTitle, this);
    picture->setObjectName(u"imgLogin"_s);
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumHeight(90);
    picture->setStyleSheet(u"QLabel { color: white; font-size: 20px; font-weight: bold; "
                           "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1f4e8c, stop:1 #3f8fd2); }"_s);
    picture->installEventFilter(this);
    return picture;
}

void TfrmLogin::loadUsers()
{
    edMM->clear();
    cbYHM->clear();
    try {
        UserAccounts accounts(*DM);
        const QList<UserRow> users = accounts.users();
        for (const UserRow &user : users)
            cbYHM->addItem(user.name, user.id);
        // m_hasUsers decides both the focus in showEvent and which path okClicked takes.
        m_hasUsers = !users.isEmpty();
        const auto preselected = accounts.defaultUser();
        // findData returns -1 when the default user's ID is not in the box, which leaves no entry
        // selected.
        cbYHM->setCurrentIndex(preselected ? cbYHM->findData(preselected->id) : -1);
    } catch (const DatabaseError &error) {
        showMessage(error.text());
    }
    // With no users, or when reading failed before any was found, the name box gets the hint.
    if (!m_hasUsers) {
        QLineEdit *edit = cbYHM->lineEdit();
        edit->clear();
        ExitEditText(edit, NameHint);
    }
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_hasUsers) {
        edMM->setFocus();
        return;
    }
    cbYHM->setFocus();
    // Gaining the focus moves the caret, so it goes after the hint's first character later.
    QTimer::singleShot(0, this, [this] {
        if (widgetTag(cbYHM->lineEdit()) == HintTag)
            cbYHM->lineEdit()->setCursorPosition(1);
    });
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // Keys reach the box through the combo box, which hands them to its line edit directly.
    const bool typing = event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod;
    if ((watched == cbYHM || watched == cbYHM->lineEdit()) && typing)
        EnterEditText(cbYHM->lineEdit());
    if (watched == m_picture && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        // The press stores the cursor's offset from the frame's top-left and each move keeps it:
        // pressing at (500,300) with the frame at (400,250) stores (100,50), and a move to
        // (520,310) places the dialog at (420,260).
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            m_dragOffset = global - frameGeometry().topLeft();
        else if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton))
            move(global - m_dragOffset);
    }
    // Events are passed on, not consumed, so keys still reach the name box after EnterEditText.
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::okClicked()
{
    try {
        if (m_hasUsers)
            logInExistingUser();
        else
            logInFirstUser();
    } catch (const DatabaseError &error) {
        showMessage(error.text());
    }
}

void TfrmLogin::logInExistingUser()
{
    UserAccounts accounts(*DM);
    const QString typed = cbYHM->currentText();
    const auto user = accounts.findByName(typed);
    if (!user) {
        showMessage(u"系统中无［"_s + typed + u"］用户名。"_s);
        return;
    }
    const bool verified = accounts.verify(user->id, edMM->text());
    // Shown even after a successful check, since a failed replacement of a plain-text password
    // leaves verified true with an error.
    showFailure(accounts);
    if (!verified) {
        showMessage(u"密码不对。"_s);
        return;
    }
    logIn(user->id, typed.trimmed());
}

void TfrmLogin::logInFirstUser()
{
    QLineEdit *edit = cbYHM->lineEdit();
    if (widgetTag(edit) == HintTag || edit->text().trimmed().isEmpty()) {
        showMessage(u"用户名不能为空。"_s);
        return;
    }
    UserAccounts accounts(*DM);
    const auto id = accounts.createFirstUser(edit->text(), edMM->text());
    // createFirstUser returns nullopt with no error when the table already holds a user, so the
    // dialog then just stays open.
    showFailure(accounts);
    if (id)
        logIn(*id, edit->text().trimmed());
}

void TfrmLogin::logIn(qint64 id, const QString &name)
{
    CurUserName = name;
    UserAccounts accounts(*DM);
    // Marking the user as default makes it the preselected name at the next start.
    accounts.setDefaultUser(id);
    showFailure(accounts);
    for (QWidget *control : std::initializer_list<QWidget *>{cbYHM, edMM, btnOK, btnCancel})
        control->setEnabled(false);
    lbLogin->show();
    // repaint paints the label at once; show alone would wait for the event loop, which
    // checkRelease blocks.
    lbLogin->repaint();
    // checkRelease catches its own DatabaseError, and the dialog is accepted whatever state it
    // reports, a Failed entry being retried at the next login.
    const ReleaseCheckResult check = checkRelease(*DM, AppVersion, m_convertSystemDatabase);
    if (!check.error.isEmpty())
        showMessage(check.error);
    accept();
}

void TfrmLogin::showMessage(const QString &text)
{
    DM->ShowMessage(text, u"提示"_s);
}

void TfrmLogin::showFailure(const UserAccounts &accounts)
{
    if (!accounts.lastError().isEmpty())
        showMessage(accounts.lastError());
}
