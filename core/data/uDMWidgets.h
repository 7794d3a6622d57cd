#pragma once

#include <QSize>
#include <QString>

class GridTreeModel;
class QLineEdit;
class QTreeView;
class QVariant;
class QWidget;

// The data module's services that act on widgets.

// Stops and restarts the repainting of a window around bulk changes.
void LockUpdate(QWidget *widget);
void unLockUpdate(QWidget *widget);

// Requeries a tree list and comes back to the row whose keyField holds keyValue, keeping the
// list scrolled as it was (moved by scrollAdjust lines when it was scrolled at all).
void RefGridAndQuery(QTreeView *view, GridTreeModel *model, const QString &keyField, int scrollAdjust,
                     const QVariant &keyValue);

// An edit box that shows a grey hint while empty carries the "Tag" 9; code that reads it
// treats that as empty. EnterEditText clears the hint on entering, ExitEditText puts it back.
void EnterEditText(QLineEdit *edit);
void ExitEditText(QLineEdit *edit, const QString &hint);

// The tooltip of a command or option that this release does not provide; it is shown disabled.
inline const QString NotProvidedHint = QStringLiteral("本版本不提供此功能。");

// The "Tag" of a widget: change marks (7), a hint or a control being filled (9), batch mode (999).
int widgetTag(const QWidget *widget);
void setWidgetTag(QWidget *widget, int tag);

// Sizes a top-level window to its preferred size inside the free area of its screen, frame
// included, centred over the window it belongs to; where the preferred size does not fit, the
// window opens maximised (and restores to a size that fits). Called before the window is shown.
void fitToScreen(QWidget *window, QSize preferred);
