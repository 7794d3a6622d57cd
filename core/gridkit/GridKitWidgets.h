#pragma once

// The widget half of the grid kit (see GridKit.h for the models).

#include <QHeaderView>
#include <QStyledItemDelegate>

#include <utility>

// A horizontal header whose titles "A|B" draw group A over sub-title B; neighbouring sections
// of the same group share one group cell; titles without "|" fill both rows.
class TwoRowHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit TwoRowHeaderView(QWidget *parent = nullptr);

    // The first and last visual positions of the group cell over this section; the section's
    // own visual position twice when its title has no group.
    std::pair<int, int> groupSpan(int logicalIndex) const;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QString titleOf(int logicalIndex) const;
    bool hasGroups() const;
    void paintCell(QPainter *painter, const QRect &rect, const QString &text, int logicalIndex) const;
};

// Edits a column with a lookup or pick list in a combo box of its texts; the stored value of
// the chosen text is written.
class PickListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Draws a check column as a centred check box and toggles it with a click or the space key.
class CheckBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
