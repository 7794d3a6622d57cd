/*
 * Implements the StoreTest helpers. They build encrypted project files in the work folder, rebuild
 * and query the project register in the system database, unpack archives, and list the recycle-bin
 * and staging folders. A project file is changed by decrypting it to a working copy with
 * DecDataFile, editing that copy through OpenedDatabase, and encrypting it back over the file with
 * EncDataFile. Register look-ups go through rows on acSys, so projectId and subProjectIds find a
 * file only after makeProject and registerWorkFolder have run.
 */
#include "StoreTestFixture.h"

#include "core/settings/IniFile.h"
#include "core/store/PackageArchive.h"
#include "core/store/ProjectStore.h"

#include <QFile>

void StoreTest::makeProject(const QString &fileName, const QString &name, const QList<double> &amounts)
{
    // The header row takes ID 1, and sub-project i takes ID i+2. With amounts {10, 20}, the rows
    // are name+"2" costing 10 and name+"3" costing 20.
    QList<TestItemRow> items = {{1, true, name, {}, {}, {}, 0}};
    for (qsizetype i = 0; i < amounts.size(); ++i) {
        const int id = static_cast<int>(i + 2);
        items.append({id, false, name + QString::number(id), QStringLiteral("变电工程"), {}, QStringLiteral("2026-03-01"),
                      static_cast<int>(i + 1)});
    }
    const QString file = workFolder() + fileName;
    ASSERT_TRUE(makeProjectFile(dm(), file, items));
    const QString copy = dm().DecDataFile(file);
    ASSERT_FALSE(copy.isEmpty());
    {
        // The project database lives in its own block, so it is closed before the copy is
        // encrypted back over the file.
        const OpenedDatabase project(copy);
        for (qsizetype i = 0; i < amounts.size(); ++i) {
            const int id = static_cast<int>(i + 2);
            ASSERT_EQ(statementError(project.connection(), QStringLiteral("update JBXX set GCZJ=? where ID=?"),
                                     {amounts.at(i), id}),
                      QString());
            ASSERT_EQ(statementError(project.connection(), QStringLiteral("insert into GCL(GCID,ZLID) values(?,'HF01')"), {id}),
                      QString());
        }
    }
    ASSERT_TRUE(dm().EncDataFile(copy, file, true));
}

void StoreTest::registerWorkFolder()
{
    // MR<>0 selects the default folder. When no row exists, value(0) is an empty string and toInt
    // yields 0.
    const int folderId = rows(QStringLiteral("select ID from glGZML where MR<>0")).value(0).toInt();
    const ReloadResult result = ProjectRegister::switchDefaultFolder(dm(), folderId);
    ASSERT_TRUE(result.done) << result.error.toStdString();
}

int StoreTest::projectId(const QString &fileName)
{
    // ZLID=FLID picks the project's own row, and the LIKE pattern matches a path ending in "/"
    // plus the file name. The default "0" turns an unregistered file into ID 0.
    return rows(QStringLiteral("select ID from glXMGL where ZLID=FLID and XMLJ like ?"), {QVariant(QStringLiteral("%/") + fileName)})
        .value(0, QStringLiteral("0"))
        .toInt();
}

QList<int> StoreTest::subProjectIds(int projectId)
{
    QList<int> ids;
    // Sub-project rows hang under the project's ZLID, and the project's own row is excluded by
    // ZLID<>FLID.
    for (const QString &id : rows(QStringLiteral("select s.ID from glXMGL s join glXMGL p on s.FLID=p.ZLID and s.ZLID<>s.FLID "
                                                  "where p.ID=? order by s.FXPX"),
                                  {projectId}))
        ids.append(id.toInt());
    return ids;
}

StoreTest::ArchiveContent StoreTest::contentOf(const QString &archive)
{
    // The extraction folder is removed on return, so only the file names and the index text are
    // kept.
    QTemporaryDir folder;
    const PackageArchive::Extraction extraction = PackageArchive::extract(archive, folder.path());
    ArchiveContent content{extraction.files, {}};
    content.files.sort();
    QFile index(folder.filePath(QStringLiteral("info.ini")));
    if (index.open(QIODevice::ReadOnly))
        content.index = QString::fromUtf8(index.readAll());
    return content;
}

QStringList StoreTest::recycleBin() const
{
    return QDir(ProjectStore::recycleBinFolder()).entryList(QDir::Files, QDir::Name);
}

QStringList StoreTest::stagingFolders() const
{
    // QDir::Hidden is included, so staging folders with the hidden attribute are listed as well.
    return QDir(AppPath + QStringLiteral("temp")).entryList({QStringLiteral("staging-*")}, QDir::Dirs | QDir::Hidden);
}
