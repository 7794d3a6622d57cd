#pragma once

#include "core/jobs/JobProgress.h"

#include <QList>
#include <QString>
#include <QStringList>

// The archives that carry projects: packages and recycle-bin archives. They are written as zip
// archives (whatever their names say) and read by content as zip, rar or 7z.
namespace PackageArchive {

// One file to put into an archive under a name of its own.
struct Member {
    QString name;
    QString path;
};

// Writes the files into a new archive at target through a temporary file beside it, reads the
// new archive back completely (every member, its size and checksum) and only then puts it in
// place, replacing an existing file. False with the reason when any step fails or a job
// running it was cancelled; target is then as it was. Reports its bytes to the running job.
bool write(const QString &target, const QList<Member> &members, QString *error);

// How much an extraction may write: each file, all files, and how far beyond the archive's own
// size the files may inflate once past a floor (a crafted archive made to fill the disk).
struct Limits {
    qint64 fileBytes = qint64(4) << 30;
    qint64 totalBytes = qint64(16) << 30;
    qint64 inflation = 100;
    qint64 inflationFloor = qint64(64) << 20;
};

// What an extraction took and left.
struct Extraction {
    bool opened = false;   // the file is an archive that could be read to its end
    QStringList files;     // plain file names written into the folder, in archive order
    QStringList refused;   // entries left out, each with the reason
    QString error;         // why the archive could not be read (nothing is left then)
};

// Extracts the plain files at the top level of archive into folder (which must exist), under
// their own names; an entry with a folder, an absolute path, "..", a link, a device, an
// encryption or a name taken already is left out and named in refused. A file that passes the
// limits is removed again with everything else, and the archive counts as unreadable; so does
// one whose progress (bytes of the archive read) said to stop. Only a regular file is opened as an archive (a pipe
// would wait for a writer forever). Entry names read the same whatever the process's locale.
Extraction extract(const QString &archive, const QString &folder, const Limits &limits = {},
                   const JobProgress &progress = {});

} // namespace PackageArchive
