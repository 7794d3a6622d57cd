#pragma once

// Window tests that go through the program's own save dialog as a user does. Header only: the
// logic tests' support library has no windows.
#include "app/frame/WidgetPrompter.h"
#include "app/frame/uWait.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QTimer>

// The program's own file dialogs; its yes/no questions are recorded and answered in turn from
// answers, then with standingAnswer.
class DialogsAndRecordedQuestions : public WidgetPrompter
{
public:
    using WidgetPrompter::WidgetPrompter;
    using WidgetPrompter::askYesNo;

    bool askYesNo(const QString &question, const Asking &) override
    {
        questions.append(question);
        return answers.isEmpty() ? standingAnswer : answers.takeFirst();
    }

    QList<bool> answers;
    bool standingAnswer = true;
    QStringList questions;
};

// What a save dialog showed when it was still up after a name was typed into it.
struct DialogLeftUp {
    QString nameBox;
    QString folder;
};

// In the next save dialog: opens folder when one is given, types name and presses Enter. When
// the dialog is still up afterwards, what it shows goes to left (when given) and the dialog is
// cancelled.
inline void typeIntoNextSaveDialog(const QString &name, DialogLeftUp *left = nullptr, const QString &folder = {})
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        if (!folder.isEmpty())
            dialog->setDirectory(folder);
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        box->setText(name);
        QTest::keyClick(box, Qt::Key_Return);
        if (!dialog->isVisible())
            return;
        if (left != nullptr)
            *left = {box->text(), dialog->directory().absolutePath()};
        dialog->reject();
    });
    poll->start(10);
}
