#include "app/frame/uWait.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const int MinimumWidth = 324;

} // namespace

TfrmWait::TfrmWait(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_lbWait(new QLabel(this))
{
    setFixedSize(MinimumWidth, 94);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating); // the window waited for keeps the focus
    setStyleSheet(QStringLiteral("TfrmWait { background: #f4f7fb; border: 1px solid #6d8fb8; }"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("系统等待窗口"), this);
    title->setStyleSheet(QStringLiteral("color: #4a5a70;"));
    m_lbWait->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; font-size: 14px;"));
    m_lbWait->setText(QStringLiteral("正在打开项目，请稍候..."));
    layout->addWidget(title);
    layout->addWidget(m_lbWait, 1, Qt::AlignCenter);
}

void TfrmWait::setText(const QString &text)
{
    m_lbWait->setText(text + QStringLiteral("  "));
    setFixedWidth(qMax(MinimumWidth, layout()->sizeHint().width()));
}

// A frameless window has no place the window manager would choose: it stands in the middle of
// the window it waits for, or of the screen.
void TfrmWait::centre()
{
    QWidget *active = QApplication::activeWindow();
    if (active != nullptr && active != this && active->isVisible())
        m_owner = active;
    const QWidget *owner = m_owner.data();
    const QRect over = owner != nullptr && owner->isVisible() ? owner->frameGeometry() : screen()->availableGeometry();
    move(over.center() - rect().center());
}

QString TfrmWait::text() const
{
    return m_lbWait->text().trimmed();
}

WaitWindowAside::WaitWindowAside(TfrmWait *window)
    : m_window(window)
    , m_hidden(window != nullptr && window->isVisible())
{
    if (m_hidden)
        m_window->hide();
}

WaitWindowAside::~WaitWindowAside()
{
    if (m_hidden && !m_window.isNull()) {
        m_window->show();
        m_window->repaint();
    }
}

QWidget *messageOwner()
{
    // The wait window is no owner: it stays on top and steps aside while a question is up.
    for (QWidget *window : {QApplication::activeWindow(), QApplication::activeModalWidget()}) {
        if (window != nullptr && window->isVisible() && qobject_cast<TfrmWait *>(window) == nullptr)
            return window;
    }
    return nullptr;
}

void WidgetNotifier::showMessage(const QString &text, const QString &caption)
{
    const WaitWindowAside aside(m_frmWait);
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, messageOwner());
    box.setTextInteractionFlags(Qt::TextSelectableByMouse); // an address or a path in it can be copied
    box.exec();
}

void WidgetNotifier::showWait(const QString &text)
{
    if (m_frmWait.isNull())
        m_frmWait = new TfrmWait;
    m_frmWait->setText(text);
    m_frmWait->centre();
    m_frmWait->show();
    m_frmWait->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WidgetNotifier::closeWait()
{
    if (!m_frmWait.isNull())
        m_frmWait->close();
}
