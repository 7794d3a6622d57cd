#include "core/frame/HelpViewer.h"

#include "core/data/uDM.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace help {

namespace {

QPointer<QTextBrowser> shownWindow;

// The one help window, a window of asker's window so that it takes input while that one is modal.
QTextBrowser *browserFor(QWidget *asker)
{
    QWidget *owner = asker != nullptr ? asker->window() : nullptr;
    if (QTextBrowser *browser = shownWindow.data()) {
        if (browser->parentWidget() != owner) {
            const QRect where = browser->geometry();
            browser->setParent(owner, Qt::Window);
            browser->setGeometry(where);
        }
        return browser;
    }
    auto *browser = new QTextBrowser(owner);
    browser->setObjectName(QStringLiteral("helpBrowser"));
    browser->setWindowFlag(Qt::Window);
    browser->setOpenExternalLinks(true);
    browser->resize(800, 600);
    // The title names the page shown, also after a link was followed.
    QObject::connect(browser, &QTextBrowser::sourceChanged, browser, [browser](const QUrl &source) {
        const QString title = browser->documentTitle();
        browser->setWindowTitle(title.isEmpty() ? QFileInfo(source.toLocalFile()).completeBaseName() : title);
    });
    shownWindow = browser;
    return browser;
}

bool helpFolderExists(QWidget *asker)
{
    if (QFileInfo(HelpFileName).isDir())
        return true;
    const QString text = QStringLiteral("帮助文件不存在！");
    if (DM != nullptr && DM->notifier() != nullptr)
        DM->ShowMessage(text);
    else
        QMessageBox::information(asker, QStringLiteral("提示"), text);
    return false;
}

class HelpKey : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool f1 = (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
                        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
                        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!f1 || widget == nullptr)
            return false;
        // Taken before any shortcut of the window, and answered once, on the key press.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            showTopic(widget, topicOf(widget));
        return event->type() == QEvent::KeyPress;
    }

private:
    static QString topicOf(QWidget *widget)
    {
        for (QWidget *at = widget; at != nullptr; at = at->parentWidget()) {
            if (const auto *owner = dynamic_cast<const HelpTopicOwner *>(at))
                return owner->helpTopic();
            if (at->isWindow() && at != shownWindow)
                break;
        }
        return {};
    }
};

} // namespace

void showTopic(QWidget *asker, const QString &topic)
{
    if (!helpFolderExists(asker))
        return;
    const QString page = HelpFileName + QLatin1Char('/') + topic;
    showFile(asker, !topic.isEmpty() && QFileInfo(page).isFile() ? page : HelpFileName + QLatin1Char('/') + Introduction);
}

void showFile(QWidget *asker, const QString &file, bool markdown)
{
    QTextBrowser *browser = browserFor(asker);
    browser->setSource(QUrl::fromLocalFile(file),
                       markdown ? QTextDocument::MarkdownResource : QTextDocument::UnknownResource);
    browser->show();
    browser->raise();
    browser->activateWindow();
}

QWidget *window()
{
    QTextBrowser *browser = shownWindow.data();
    return browser != nullptr && browser->isVisible() ? browser : nullptr;
}

void installKey(QObject *application)
{
    application->installEventFilter(new HelpKey(application));
}

} // namespace help
