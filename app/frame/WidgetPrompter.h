#pragma once

#include "core/data/UserPrompter.h"

class WidgetNotifier;

// Asks the program's questions in message boxes and file dialogs over the active window. The
// wait window steps aside while a question is up: it stays on top and would hide the question.
// A file chosen to save is the name typed taken whole, by the save-name rule, and ends with the
// extension the filter names (SaveFileDialog).
class WidgetPrompter : public UserPrompter
{
public:
    explicit WidgetPrompter(const WidgetNotifier &notifier);

    using UserPrompter::askYesNo;
    bool askYesNo(const QString &question, const Asking &asking) override;
    Answer askYesNoCancel(const QString &question) override;
    QString chooseFileToOpen(const QString &title, const QString &folder, const QString &filter) override;
    QStringList chooseFilesToOpen(const QString &title, const QString &folder, const QString &filter) override;
    QString chooseFileToSave(const QString &title, const QString &proposed, const QString &filter,
                             Overwrite overwrite) override;
    QString chooseFolder(const QString &title, const QString &folder) override;
    bool choosePrinter(const QString &title, QPrinter &printer) override;

private:
    const WidgetNotifier &m_notifier;
};
