/*
 * Checks how DesktopPrograms picks a calculator command and a file's default handler on a desktop
 * built inside a temporary folder. SetUp saves PATH and the two XDG data variables, then points
 * PATH at the scratch bin folder and the data variables at scratch home and system folders;
 * TearDown writes the saved values back. Each test lays down fake programs with program() and
 * application entries with entry() before querying, so the answers depend only on what the test
 * wrote.
 */
#include "core/frame/DesktopPrograms.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A desktop of the test's own: PATH and the applications folders point into a scratch folder,
// and are put back afterwards.
class DesktopProgramsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // Saved before anything is overwritten, so TearDown can restore them whatever the test
        // changed.
        for (const char *name : {"PATH", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            m_saved.append({name, qgetenv(name)});
        }
        // With PATH holding only the scratch bin, only scripts written by program() can be found
        // as commands.
        qputenv("PATH", bin().toUtf8());
        qputenv("XDG_DATA_HOME", (m_root.path() + u"/home"_s).toUtf8());
        qputenv("XDG_DATA_DIRS", (m_root.path() + u"/system"_s).toUtf8());
    }
    void TearDown() override
    {
        for (const auto &[name, value] : m_saved)
            qputenv(name, value);
    }

    QString bin() const { return m_root.path() + u"/bin"_s; }
    // An executable script in bin that prints output.
    QString program(const QString &name, const QByteArray &output = {}) const
    {
        const QString path = bin() + u"/"_s + name;
        EXPECT_TRUE(writeFile(path, "#!/bin/sh\necho '" + output + "'\n"));
        // Owner execute permission lets the script be run and found as a program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    void entry(const QString &name, const QByteArray &lines) const
    {
        EXPECT_TRUE(writeFile(m_root.path() + u"/system/applications/"_s + name, "[Desktop Entry]\n" + lines));
    }

    QTemporaryDir m_root;
    QList<std::pair<const char *, QByteArray>> m_saved;
};

} // namespace

TEST_F(DesktopProgramsTest, calculatorOfTheDesktopsEntriesComesFirst)
{
    const QString mine = program(u"rechner"_s);
    program(u"xcalc"_s);
    // Of these four entries only d-calc should qualify: a-hidden has NoDisplay, b-missing points
    // at an absent file, and c-editor lacks the Calculator category. Its Exec is expected to
    // resolve rechner to its path, keep --basic and drop %U, even though xcalc is also on PATH.
    entry(u"a-hidden.desktop"_s, "Type=Application\nCategories=Utility;Calculator;\nExec=xcalc\nNoDisplay=true\n");
    entry(u"b-missing.desktop"_s, "Type=Application\nCategories=Calculator;\nExec=/nowhere/calc\n");
    entry(u"c-editor.desktop"_s, "Type=Application\nCategories=Utility;TextEditor;\nExec=xcalc\n");
    entry(u"d-calc.desktop"_s, "Type=Application\nCategories=Utility;Calculator;\nExec=rechner --basic %U\n");
    EXPECT_EQ(DesktopPrograms::calculatorCommand(), (QStringList{mine, u"--basic"_s}));
}

TEST_F(DesktopProgramsTest, calculatorOnThePathWithoutAnEntry)
{
    // With nothing in bin and no entries, the result is an empty list.
    EXPECT_TRUE(DesktopPrograms::calculatorCommand().isEmpty());
    const QString xcalc = program(u"xcalc"_s);
    EXPECT_EQ(DesktopPrograms::calculatorCommand(), QStringList{xcalc});
}

TEST_F(DesktopProgramsTest, defaultHandlerIsWhatXdgMimeNames)
{
    const QString file = m_root.path() + u"/统计.xlsx"_s;
    ASSERT_TRUE(writeFile(file, "PK"));
    EXPECT_TRUE(DesktopPrograms::defaultHandler(file).isEmpty()) << "no xdg-mime";
    EXPECT_FALSE(DesktopPrograms::openFile(file));
    program(u"xdg-mime"_s);
    EXPECT_TRUE(DesktopPrograms::defaultHandler(file).isEmpty()) << "no application for the type";
    EXPECT_FALSE(DesktopPrograms::openFile(file));
    // Until now xdg-mime printed a blank line, which counts as no handler; the printed name is
    // returned without echo's trailing newline.
    program(u"xdg-mime"_s, "calc.desktop");
    EXPECT_EQ(DesktopPrograms::defaultHandler(file), u"calc.desktop"_s);
}
