/*
 * Puts each of the program's questions in a Qt message box, file dialog or print dialog owned by
 * messageOwner(). Every method first builds a WaitWindowAside, so the wait window is hidden while
 * the dialog runs and is shown again when the method returns. A question asked from inside another
 * one finds the window already hidden and leaves it to the outer one. The three file and folder
 * choosers share chooseExisting, and an empty result from any of them means the user cancelled.
 */
#include "app/frame/WidgetPrompter.h"

#include "app/frame/FileDialogColumns.h"
#include "app/frame/SaveFileDialog.h"
#include "app/frame/uWait.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>

namespace {

// The caption of the yes/no/cancel box, whose callers pass no caption of their own.
const QString Caption = QStringLiteral("提示");

// The highest page a print dialog offers when the pages are not known yet.
constexpr int MaxPageAsked = 9999;

// The existing files or the folder chosen in Qt's own dialog; empty when the user cancelled.
QStringList chooseExisting(const QString &title, const QString &folder, const QString &filter,
                           QFileDialog::FileMode mode)
{
    QFileDialog dialog(messageOwner(), title, folder, filter);
    dialog.setFileMode(mode);
    // In folder mode the dialog lists folders alone.
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    showFileColumnsInChinese(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

WidgetPrompter::WidgetPrompter(const WidgetNotifier &notifier)
    : m_notifier(notifier)
{
}

bool WidgetPrompter::askYesNo(const QString &question, const Asking &asking)
{
    const WaitWindowAside aside(m_notifier.waitWindow());
    QMessageBox box(asking.exclamation ? QMessageBox::Warning : QMessageBox::Question, asking.caption, question,
                    QMessageBox::Yes | QMessageBox::No, messageOwner());
    // No is the default button, so pressing Enter on the box does not agree.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

UserPrompter::Answer WidgetPrompter::askYesNoCancel(const QString &question)
{
    const WaitWindowAside aside(m_notifier.waitWindow());
    const auto answer = QMessageBox::question(messageOwner(), Caption, question,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::Cancel);
    // Anything other than Yes or No counts as Cancel, including closing the box with Escape.
    return answer == QMessageBox::Yes ? Answer::Yes : answer == QMessageBox::No ? Answer::No : Answer::Cancel;
}

QString WidgetPrompter::chooseFileToOpen(const QString &title, const QString &folder, const QString &filter)
{
    const WaitWindowAside aside(m_notifier.waitWindow());
    // value(0) gives an empty string when the list is empty, that is when the user cancelled.
    return chooseExisting(title, folder, filter, QFileDialog::ExistingFile).value(0);
}

QStringList WidgetPrompter::chooseFilesToOpen(const QString &title, const QString &folder, const QString &filter)
{
    const WaitWindowAside aside(m_notifier.waitWindow());
    return chooseExisting(title, folder, filter, QFileDialog::ExistingFiles);
}

QString WidgetPrompter::chooseFileToSave(const QString &title, const QString &proposed, const QString &filter,
                                         Overwrite overwrite)
{
    const WaitWindowAside aside(m_notifier.waitWindow());
    SaveFileDialog dialog(messageOwner(), title, proposed, filter, *this, overwrite == Overwrite::Confirm);
    // Whether an existing file needs confirming is passed on as a flag. A cancelled dialog gives
    // an empty string.
    return dialog.exec() == QDialog::Accepted ? dialog.chosenFile() : QString();
}

QString WidgetPrompter::chooseFolder(const QString &title, const QString &folder)
{
    const WaitWindowAside aside(m_notifier.waitWindow());
    return chooseExisting(title, folder, {}, QFileDialog::Directory).value(0);
}

bool WidgetPrompter::choosePrinter(const QString &title, QPrinter &printer)
{
    const WaitWindowAside aside(m_notifier.waitWindow());
    QPrintDialog dialog(&printer, messageOwner());
    dialog.setWindowTitle(title);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintPageRange);
    // The documents' pages are not known yet: any range may be asked for, and the caller takes it
    // from each document.
    dialog.setMinMax(1, MaxPageAsked);
    return dialog.exec() == QDialog::Accepted;
}
