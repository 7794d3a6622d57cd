#include "core/frame/HelpViewer.h"

#include "core/data/RegularFiles.h"
#include "core/data/uDM.h"
#include "core/frame/DesktopPrograms.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace help {

namespace {

// Help pages, the release notes and the compendium, with their images, are far smaller; a page
// that names a device or a huge file shows that part empty instead of filling the memory.
constexpr qint64 MaxResourceBytes = 32 * 1024 * 1024;

// Whether file lies in folder or below it, both without links.
bool liesIn(const QString &file, const QString &folder)
{
    return !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

void tell(QWidget *asker, const QString &text)
{
    if (DM != nullptr && DM->notifier() != nullptr)
        DM->ShowMessage(text);
    else
        QMessageBox::information(asker, QStringLiteral("提示"), text);
}

// The help window: shows files of one folder only, and closes on Esc.
class HelpBrowser : public QTextBrowser
{
public:
    explicit HelpBrowser(QWidget *parent)
        : QTextBrowser(parent)
    {
        setOpenLinks(false);
        connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::follow);
    }

    // Shows file; what it names (images, linked pages) is taken from its folder, or from the
    // help folder when it is one of the help's pages.
    void showPage(const QString &file, QTextDocument::ResourceType type)
    {
        const QString help = QFileInfo(HelpFileName).canonicalFilePath();
        const QString canonical = QFileInfo(file).canonicalFilePath();
        m_folder = liesIn(canonical, help) ? help : QFileInfo(canonical).absolutePath();
        setSource(QUrl::fromLocalFile(file), type);
        QTextBrowser::show();
    }

    QVariant loadResource(int /*type*/, const QUrl &name) override
    {
        const QUrl url = source().resolved(name);
        if (url.scheme() == QLatin1String("data"))
            return {}; // the document decodes the text itself
        const std::optional<QByteArray> bytes =
            isShowable(url) ? RegularFiles::readAtMost(url.toLocalFile(), MaxResourceBytes) : std::nullopt;
        // Refused as an empty value: with none the document would read the file itself.
        return bytes.value_or(QByteArray());
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
            close();
        else
            QTextBrowser::keyPressEvent(event);
    }

private:
    bool isShowable(const QUrl &url) const
    {
        return url.isLocalFile() && liesIn(QFileInfo(url.toLocalFile()).canonicalFilePath(), m_folder);
    }

    // Pages of the folder open here; anything else goes to another program once the user agreed.
    void follow(const QUrl &link)
    {
        const QUrl url = source().resolved(link);
        static const QStringList pageSuffixes{QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("md"),
                                              QStringLiteral("txt")};
        if (isShowable(url) && pageSuffixes.contains(QFileInfo(url.toLocalFile()).suffix(), Qt::CaseInsensitive)) {
            setSource(url);
            return;
        }
        const QString shown = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString();
        const QString question = QStringLiteral("是否用其他程序打开［%1］？").arg(shown);
        if (!(DM != nullptr ? DM->prompter().askYesNo(question)
                            : QMessageBox::question(this, QStringLiteral("提示"), question) == QMessageBox::Yes))
            return;
        if (!(url.isLocalFile() ? DesktopPrograms::openFile(url.toLocalFile()) : DesktopPrograms::openLink(url)))
            tell(this, QStringLiteral("没有可以打开［%1］的程序。").arg(shown));
    }

    QString m_folder;
};

QPointer<HelpBrowser> shownWindow;

// Whether child is widget or lies within it, across windows too.
bool isWithin(const QWidget *child, const QWidget *widget)
{
    for (const QWidget *at = child; at != nullptr; at = at->parentWidget()) {
        if (at == widget)
            return true;
    }
    return false;
}

// The one help window, a window of asker's window so that it takes input while that one is modal.
// Asked from itself, or from a window of its own, it stays where it is.
HelpBrowser *browserFor(QWidget *asker)
{
    QWidget *owner = asker != nullptr ? asker->window() : nullptr;
    if (HelpBrowser *browser = shownWindow.data()) {
        if (browser->parentWidget() != owner && !isWithin(owner, browser)) {
            const QRect where = browser->geometry();
            browser->setParent(owner, Qt::Window);
            browser->setGeometry(where);
        }
        return browser;
    }
    auto *browser = new HelpBrowser(owner);
    browser->setObjectName(QStringLiteral("helpBrowser"));
    browser->setWindowFlag(Qt::Window);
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
    tell(asker, QStringLiteral("帮助文件不存在！"));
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
    HelpBrowser *browser = browserFor(asker);
    browser->showPage(file, markdown ? QTextDocument::MarkdownResource : QTextDocument::UnknownResource);
    browser->raise();
    browser->activateWindow();
}

QWidget *window()
{
    HelpBrowser *browser = shownWindow.data();
    return browser != nullptr && browser->isVisible() ? browser : nullptr;
}

void installKey(QObject *application)
{
    application->installEventFilter(new HelpKey(application));
}

} // namespace help
