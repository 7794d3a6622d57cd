/*
 * Free helpers for widgets. They keep an integer tag in the dynamic "Tag" property, turn
 * repainting off and back on, and show grey hint text in an empty line edit. ExitEditText puts the
 * hint in and tags the edit with HintTag. EnterEditText removes the hint only when that tag is
 * present, so text the user typed is never cleared.
 */
#include "core/uDMWidgets.h"

#include <QLineEdit>
#include <QPalette>
#include <QVariant>

namespace {

constexpr int HintTag = 9;
const char *const TagProperty = "Tag";

} // namespace

int widgetTag(const QWidget *widget)
{
    // A widget never tagged has an invalid property, which toInt turns into 0.
    return widget->property(TagProperty).toInt();
}

void setWidgetTag(QWidget *widget, int tag)
{
    widget->setProperty(TagProperty, tag);
}

void LockUpdate(QWidget *widget)
{
    widget->setUpdatesEnabled(false);
}

void unLockUpdate(QWidget *widget)
{
    widget->setUpdatesEnabled(true);
    // update() asks for a repaint so changes made while updates were off become visible.
    widget->update();
}

void EnterEditText(QLineEdit *edit)
{
    if (widgetTag(edit) != HintTag)
        return;
    edit->clear();
    // A default QPalette drops the grey text colour that ExitEditText set.
    edit->setPalette(QPalette());
    setWidgetTag(edit, 0);
}

void ExitEditText(QLineEdit *edit, const QString &hint)
{
    // Text that is only whitespace counts as empty and is replaced by the hint.
    if (!edit->text().trimmed().isEmpty())
        return;
    edit->setText(hint);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, QColor(0x99, 0x99, 0x99));
    edit->setPalette(palette);
    setWidgetTag(edit, HintTag);
}
