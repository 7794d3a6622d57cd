// The help window as the frame's commands and F1 show it: its keys, what its pages may load, and
// the links it hands to other programs.
#include "core/frame/HelpViewer.h"

#include "StartedProgram.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QTextBrowser *helpBrowser()
{
    return qobject_cast<QTextBrowser *>(help::window());
}

// Clicks the first place in the browser's page that shows text.
void clickOn(QTextBrowser *browser, const QString &text)
{
    const QTextCursor found = browser->document()->find(text);
    QVERIFY(!found.isNull());
    QTextCursor inside(browser->document());
    inside.setPosition(found.selectionStart() + 1);
    const QPoint at = browser->cursorRect(inside).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// PATH without any program, so that nothing is handed to the desktop for real.
struct NoDesktopPrograms {
    NoDesktopPrograms() { qputenv("PATH", empty.path().toUtf8()); }
    ~NoDesktopPrograms() { qputenv("PATH", saved); }
    QTemporaryDir empty;
    QByteArray saved = qgetenv("PATH");
};

} // namespace

class TestHelpWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { help::installKey(qApp); }
    void f1InTheHelpWindowKeepsItAndEscClosesIt();
    void pagesLoadOnlyRegularFilesOfTheirFolder_data();
    void pagesLoadOnlyRegularFilesOfTheirFolder();
    void releaseNotesNamingADeviceStillShow();
    void linksToOtherProgramsAreAskedFirst();
};

// F1 pressed in the help window shows the page of the window it was asked from, in the same
// window; Esc closes it.
void TestHelpWindow::f1InTheHelpWindowKeepsItAndEscClosesIt()
{
    StartedProgram program;
    QVERIFY(program.started);
    program.fixture.notifier().messages.clear(); // what the start said
    QVERIFY(writeFile(AppPath + u"help/软件介绍.html"_s, "<html><head><title>软件介绍</title></head><p>intro</p></html>"));
    QTest::keyClick(program.frame.get(), Qt::Key_F1);
    QTextBrowser *browser = helpBrowser();
    QVERIFY(browser != nullptr);
    QCOMPARE(browser->parentWidget(), program.frame.get());
    QVERIFY(QTest::qWaitForWindowExposed(browser));

    QTest::keyClick(browser, Qt::Key_F1);
    QTest::keyClick(browser->viewport(), Qt::Key_F1);
    QCOMPARE(helpBrowser(), browser);
    QCOMPARE(browser->parentWidget(), program.frame.get());
    QCOMPARE(browser->windowTitle(), u"软件介绍"_s);

    QTest::keyClick(browser->viewport(), Qt::Key_Escape);
    QVERIFY(!browser->isVisible());
    QCOMPARE(help::window(), nullptr);
    QVERIFY2(program.fixture.notifier().messages.isEmpty(), qPrintable(program.fixture.notifier().messages.join(u'|')));
}

// What a help page names is loaded only when it is a regular file of the help folder within
// the size limit: a device, a pipe, a file outside (also through a link) or a huge file shows
// nothing, at once.
void TestHelpWindow::pagesLoadOnlyRegularFilesOfTheirFolder_data()
{
    QTest::addColumn<QString>("name");  // as the page names it; "help/" is the help folder
    QTest::addColumn<bool>("loaded");

    QTest::newRow("an image of the help") << u"images/logo.png"_s << true;
    QTest::newRow("a page of a sub-folder") << u"工程编制/基本信息.html"_s << true;
    QTest::newRow("a device") << u"/dev/zero"_s << false;
    QTest::newRow("a pipe in the help folder") << u"images/pipe.png"_s << false;
    QTest::newRow("a file beside the help folder") << u"../outside.png"_s << false;
    QTest::newRow("a link out of the help folder") << u"images/link.png"_s << false;
    QTest::newRow("a file past the size limit") << u"images/huge.png"_s << false;
    QTest::newRow("a sub-folder") << u"工程编制"_s << false;
}

void TestHelpWindow::pagesLoadOnlyRegularFilesOfTheirFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, loaded);
    StartedProgram program;
    QVERIFY(program.started);
    program.fixture.notifier().messages.clear(); // what the start said
    const QString help = AppPath + u"help/"_s;
    QVERIFY(writeFile(help + u"images/logo.png"_s, "png"));
    QVERIFY(writeFile(help + u"工程编制/基本信息.html"_s, "<p>page</p>"));
    QVERIFY(writeFile(AppPath + u"outside.png"_s, "outside"));
    QCOMPARE(::mkfifo(QFile::encodeName(help + u"images/pipe.png"_s).constData(), 0600), 0);
    QVERIFY(QFile::link(AppPath + u"outside.png"_s, help + u"images/link.png"_s));
    QFile huge(help + u"images/huge.png"_s);
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(64 * 1024 * 1024)); // sparse
    huge.close();
    QVERIFY(writeFile(help + u"软件介绍.html"_s,
                      "<html><head><title>软件介绍</title></head><p>intro</p><img src=\"" + name.toUtf8() + "\"></html>"));

    QElapsedTimer clock;
    clock.start();
    program.trigger(u"使用帮助"_s);
    QTextBrowser *browser = helpBrowser();
    QVERIFY(browser != nullptr);
    QVERIFY(browser->toPlainText().contains(u"intro"_s));
    const QVariant resource = browser->loadResource(QTextDocument::ImageResource, QUrl(name));
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(!resource.toByteArray().isEmpty(), loaded);
    browser->close();
}

// The release notes shown without a text editor load their images from their own folder only.
void TestHelpWindow::releaseNotesNamingADeviceStillShow()
{
    StartedProgram program;
    QVERIFY(program.started);
    program.fixture.notifier().messages.clear(); // what the start said
    QVERIFY(writeFile(AppPath + u"升级说明.TXT"_s, "# 升级说明\n\n![](/dev/zero)\n\n修正了若干问题。\n"));
    {
        const NoDesktopPrograms noPrograms;
        program.trigger(u"升级说明"_s);
    }
    QTextBrowser *browser = helpBrowser();
    QVERIFY(browser != nullptr);
    QVERIFY(browser->toPlainText().contains(u"修正了若干问题。"_s));
    QVERIFY(browser->loadResource(QTextDocument::ImageResource, QUrl(u"/dev/zero"_s)).toByteArray().isEmpty());
    browser->close();
}

// A page of the help opens in the help window; a link of another scheme is handed to the desktop
// only after the user agreed, and a desktop without a program for it is named.
void TestHelpWindow::linksToOtherProgramsAreAskedFirst()
{
    StartedProgram program;
    QVERIFY(program.started);
    program.fixture.notifier().messages.clear(); // what the start said
    QVERIFY(writeFile(AppPath + u"help/工程编制/基本信息.html"_s, "<html><head><title>基本信息</title></head></html>"));
    QVERIFY(writeFile(AppPath + u"help/软件介绍.html"_s,
                      "<html><head><title>软件介绍</title></head>"
                      "<p><a href=\"工程编制/基本信息.html\">基本信息页</a></p>"
                      "<p><a href=\"https://example.com/x\">网站链接</a></p></html>"));
    const NoDesktopPrograms noPrograms;
    program.trigger(u"使用帮助"_s);
    QTextBrowser *browser = helpBrowser();
    QVERIFY(browser != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(browser));

    program.prompter.answers = {UserPrompter::Answer::No};
    clickOn(browser, u"网站链接"_s);
    QCOMPARE(program.prompter.questions, QStringList{u"是否用其他程序打开［https://example.com/x］？"_s});
    QVERIFY2(program.fixture.notifier().messages.isEmpty(), qPrintable(program.fixture.notifier().messages.join(u'|')));

    program.prompter.answers = {UserPrompter::Answer::Yes};
    clickOn(browser, u"网站链接"_s);
    QCOMPARE(program.prompter.questions.size(), 2);
    QCOMPARE(program.fixture.notifier().messages, QStringList{u"没有可以打开［https://example.com/x］的程序。"_s});

    clickOn(browser, u"基本信息页"_s);
    QCOMPARE(browser->windowTitle(), u"基本信息"_s);
    QCOMPARE(program.prompter.questions.size(), 2);
    browser->close();
}

QTEST_MAIN(TestHelpWindow)
#include "test_help_window.moc"
