/*
 * Shows a frameless modal list of names, each paired with an integer key, and returns the key of
 * the row the user double-clicks. pick builds the dialog on the stack, sets the prompt, fills the
 * table through setEntries and runs exec. A double click accepts and the × button rejects. Row i
 * of the table and m_keys[i] always belong together, which is how currentKey turns the current row
 * back into a key. The dialog has no title bar, so pressing and dragging the prompt label moves
 * the window through the event filter.
 */
#include "workbench/pickers/uGZB.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfrmGZB::TfrmGZB(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      suiPanel1(new QLabel(defaultPrompt, this)),
      SpeedButton1(new QToolButton(this)),
      ehGZB(new QTableWidget(0, 1, this))
{
    SpeedButton1->setText(QStringLiteral("×"));
    SpeedButton1->setToolTip(QStringLiteral("关闭"));
    SpeedButton1->setAutoRaise(true);
    // The label gets the dialog as its filter, so its mouse presses and moves reach eventFilter
    // and drag the window.
    suiPanel1->installEventFilter(this);

    ehGZB->setHorizontalHeaderLabels({QStringLiteral("工作表名")});
    ehGZB->horizontalHeader()->hide();
    ehGZB->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ehGZB->verticalHeader()->hide();
    ehGZB->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehGZB->setSelectionMode(QAbstractItemView::SingleSelection);
    ehGZB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ehGZB->setMinimumWidth(300);

    auto *top = new QHBoxLayout;
    top->addWidget(suiPanel1, 1);
    top->addWidget(SpeedButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ehGZB);

    // A double click on any cell accepts, and currentKey then reads the row that the click made
    // current.
    connect(ehGZB, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    connect(SpeedButton1, &QToolButton::clicked, this, &QDialog::reject);
}

void TfrmGZB::setEntries(const QList<std::pair<int, QString>> &entries)
{
    // The keys and the rows are emptied together so that their indexes stay paired; a second call
    // replaces the list rather than appending to it.
    m_keys.clear();
    ehGZB->setRowCount(0);
    for (const auto &[key, name] : entries) {
        auto *item = new QTableWidgetItem(name);
        item->setTextAlignment(Qt::AlignCenter);
        ehGZB->insertRow(ehGZB->rowCount());
        ehGZB->setItem(ehGZB->rowCount() - 1, 0, item);
        m_keys << key;
    }
    // With at least one entry, row 0 starts current. An empty list leaves the current row at -1,
    // and currentKey returns nothing.
    if (!m_keys.isEmpty())
        ehGZB->selectRow(0);
}

std::optional<int> TfrmGZB::currentKey() const
{
    const int row = ehGZB->currentRow();
    // This catches -1 for no current row and any row beyond m_keys.
    if (row < 0 || row >= m_keys.size())
        return std::nullopt;
    return m_keys.at(row);
}

std::optional<int> TfrmGZB::pick(QWidget *parent, const QList<std::pair<int, QString>> &entries,
                                 const QString &prompt)
{
    TfrmGZB dialog(parent);
    dialog.suiPanel1->setText(prompt);
    dialog.setEntries(entries);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.currentKey();
}

bool TfrmGZB::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == suiPanel1 && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The offset from the frame's top-left corner to the press point is kept so that each
        // later move keeps the same point under the cursor; for example, a press 40 px right of
        // the frame's left edge keeps the frame 40 px left of the cursor while dragging.
        if (mouse->button() == Qt::LeftButton)
            m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
    } else if (watched == suiPanel1 && event->type() == QEvent::MouseMove) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() & Qt::LeftButton)
            move(mouse->globalPosition().toPoint() - m_dragOffset);
    }
    // Nothing is consumed here, so the label still gets its own mouse handling.
    return QDialog::eventFilter(watched, event);
}
