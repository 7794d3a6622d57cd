#pragma once

#include "core/data/CopyStamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

class TDM;

// A file packed from a working copy, or a working copy extracted from a file: the file (absolute),
// its size and time, the digest of what the copy held and the copy's stamp when it held that.
struct PackedContent {
    QString file;
    QByteArray digest;
    qint64 size = -1;
    QDateTime modified;
    CopyStamp copy;

    // Whether target is that file, untouched since, and a copy of copyDigest holds what it holds.
    bool packedBy(const QString &target, const QByteArray &copyDigest) const;
};

// A data file edited through a working copy: the file is extracted into a working copy in the
// user's data folder, a connection of the session's own is opened on the copy, saving packs the
// copy into a new container beside the file that replaces the file only once complete, and
// closing packs and removes the copy.
//
// Edits are never lost: when packing fails or is cancelled the file is left as it was, the
// working copy is kept open with its edits, and the reason is reported, so that the user can go
// on or try again. A session destroyed while still open packs its copy back in place (no
// progress window may be shown then); when even that fails, the working copy is kept where it
// is and a warning names it. Callers that keep the copy on purpose (a project whose copy the
// open-projects list offers again) end the session with release() first.
class WorkingCopySession
{
public:
    // connectionName "" gives the session a name of its own.
    explicit WorkingCopySession(const TDM &dm, QString connectionName = {});
    ~WorkingCopySession();
    WorkingCopySession(const WorkingCopySession &) = delete;
    WorkingCopySession &operator=(const WorkingCopySession &) = delete;

    // Extracts file (a "./"-relative path is taken under the program folder) and opens the
    // copy; false with the reason when the session is already open or the file cannot be
    // extracted or opened, and nothing is left behind then.
    bool open(const QString &file, QString *error);
    // What file holds, taken from the working copy right after its extraction, before anything
    // wrote to the copy; empty when either cannot be read.
    static PackedContent extractedContent(const QString &file, const QString &workingCopy);

    // Takes over a working copy extracted elsewhere (a project converted on opening) for file,
    // which may be "" while the copy has no file yet; the copy is not removed when it fails to open.
    // extracted, when taken from the copy right after its extraction, lets a save or close that
    // finds the copy holding it still write nothing.
    bool adopt(const QString &file, const QString &workingCopy, QString *error,
               const PackedContent &extracted = {});

    // Packs the copy into the session's file and stays open.
    bool save(QString *error) const;
    // Packs the copy into target (the file of a copy, or of a project saved under a new name)
    // and stays open; the session's file does not change. Nothing is written when target is the
    // file this session extracted or packed last, untouched since, and the copy holds what it
    // held then.
    bool saveTo(const QString &target, QString *error) const;
    // Whether target is that file and the copy holds what it held then, so that saving into
    // target would write nothing.
    bool holdsWhatWasPacked(const QString &target) const;
    // Packs the copy into its file on a background job with progress and cancel (always: a
    // repair repacks a file this way), then closes the connection and removes the copy. On
    // failure or cancel it stays open with its edits.
    bool close(QString *error);
    // Closes the connection and hands the working copy to the caller, unpacked and kept.
    void release();
    // Closes the connection and removes the working copy, unpacked.
    void discard();

    bool isOpen() const { return !m_copy.isEmpty(); }
    const QString &file() const { return m_file; }
    const QString &workingCopy() const { return m_copy; }
    // The working copy's stamp as it is now.
    CopyStamp stamp() const { return copyStamp(m_copy); }
    QSqlDatabase database() const;

private:
    // The digest of what the copy holds; the copy is read only when its stamp moved since the
    // digest of the last pack or extraction, and stamp is the one the digest belongs to.
    QByteArray copyDigest(CopyStamp *stamp) const;
    bool connect(QString *error);
    void disconnect();
    void forget();

    const TDM &m_dm;
    QString m_connectionName;
    QString m_file;
    QString m_copy;
    // The file this session extracted or packed last and what it held.
    mutable PackedContent m_packed;
};
