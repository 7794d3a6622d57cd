#include "core/data/SafeFileWrite.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TemporaryFiles, OwnNamesAreToldApartFromTheUsers)
{
    QTemporaryDir dir;
    const ScopedTemporaryPath made(dir.path(), QStringLiteral("a.kova"));
    ASSERT_TRUE(made.isValid());
    const QString own = QFileInfo(made.path()).fileName();
    // The zip library writes beside ours and renames its file over it; SQLite adds its journals.
    const QStringList ours = {own, own + QStringLiteral(".k3j9x1"), own + QStringLiteral("-journal"),
                              own + QStringLiteral("-wal")};
    for (const QString &name : ours)
        EXPECT_TRUE(ScopedTemporaryPath::isTemporaryName(name)) << name.toStdString();

    const char *users[] = {"a.kova",
                           ".a.kova",
                           "a.kova.part",
                           "notes.kovatmp",
                           ".a.kova.Ab12Cd.part",
                           "a.kova.Ab12Cd.kovatmp",
                           ".a.kova.Ab1.kovatmp",
                           ".a.kova.Ab12Cd.kovatmp.bak",
                           ".a.kova.Ab12Cd.kovatmp-journal.old"};
    for (const char *name : users)
        EXPECT_FALSE(ScopedTemporaryPath::isTemporaryName(QString::fromUtf8(name))) << name;
}

TEST(TemporaryFiles, LeftoversGoAndEverythingElseStays)
{
    QTemporaryDir dir;
    const QStringList leftovers = {QStringLiteral(".a.kova.Ab12Cd.kovatmp"), QStringLiteral(".a.kova.Ab12Cd.kovatmp.k3j9x1"),
                                   QStringLiteral(".a.kova.db.Xy34Zw.kovatmp"),
                                   QStringLiteral(".a.kova.db.Xy34Zw.kovatmp-journal")};
    const QStringList kept = {QStringLiteral("a.kova"), QStringLiteral(".a.kova.Ab12Cd.part"),
                              QStringLiteral("notes.kovatmp"), QStringLiteral("sub/.a.kova.Ab12Cd.kovatmp")};
    for (const QString &name : leftovers + kept)
        ASSERT_TRUE(writeFile(dir.filePath(name), "x"));

    ScopedTemporaryPath::removeLeftovers(dir.path());

    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
}

} // namespace
