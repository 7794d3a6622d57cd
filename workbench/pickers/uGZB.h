#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>

#include <optional>
#include <utility>

class QLabel;
class QTableWidget;
class QToolButton;

// A small borderless dialog that lists names and returns the key of the one the user
// double-clicks; the close button cancels. Dragging the prompt panel moves the dialog.
class TfrmGZB : public QDialog
{
    Q_OBJECT

public:
    static inline const QString defaultPrompt = QStringLiteral("请选择工作表(双击进行选择)....");

    explicit TfrmGZB(QWidget *parent = nullptr);

    // The entries as key (XH) and name (MC), in the order shown; the first becomes current.
    void setEntries(const QList<std::pair<int, QString>> &entries);
    // The key of the current entry; nothing with an empty list.
    std::optional<int> currentKey() const;

    // Shows the dialog modally; the key chosen by a double click, nothing when it was closed.
    static std::optional<int> pick(QWidget *parent, const QList<std::pair<int, QString>> &entries,
                                   const QString &prompt = defaultPrompt);

    QLabel *suiPanel1;
    QToolButton *SpeedButton1;
    QTableWidget *ehGZB;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<int> m_keys;
    QPoint m_dragOffset;
};
