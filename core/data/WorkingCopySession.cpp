/*
 * Edits a data file through an extracted working copy with its own named SQLite connection, and
 * packs the copy back into the file. open extracts the file and hands it to adopt, which records
 * the file, the copy and what was extracted, then connects. saveTo, close and the destructor pack
 * the copy through the data module. m_packed records the file last packed or extracted: its path,
 * size, time, content digest and the copy's stamp. A save whose target and copy both still match
 * that record writes nothing. close packs on a background job and reconnects when packing fails,
 * so the edits stay open.
 */
#include "core/data/WorkingCopySession.h"

#include "core/data/SafeFileWrite.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <algorithm>
#include <atomic>

namespace {

// Numbers the sessions that get no connection name, so no two of them share one even when created
// on different threads.
std::atomic<int> sessionCounter{0};

// A digest of a database file's content. The header's change counter and the version written
// with it (bytes 24-27 and 92-95) are left out: a transaction that rewrites rows with the values
// they had bumps them without changing what the file holds. Empty when the file cannot be read.
QByteArray contentDigest(const QString &database)
{
    QFile file(database);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    QByteArray block(1 << 20, Qt::Uninitialized);
    bool first = true;
    for (qint64 read; (read = file.read(block.data(), block.size())) > 0; first = false) {
        if (first && read >= 96) {
            std::fill_n(block.data() + 24, 4, '\0');
            std::fill_n(block.data() + 92, 4, '\0');
        }
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(block.constData()),
                                  static_cast<unsigned long long>(read));
    }
    // A read error gives an empty digest, which never matches, so the copy is packed again rather
    // than skipped.
    if (file.error() != QFile::NoError)
        return {};
    QByteArray digest(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char *>(digest.data()), digest.size());
    return digest;
}

} // namespace

bool PackedContent::packedBy(const QString &target, const QByteArray &copyDigest) const
{
    const QFileInfo info(TDM::XDToZD(target));
    // An empty digest never matches, so a copy that could not be read is always packed. Size and
    // time catch a file rewritten by something else since the pack.
    return !copyDigest.isEmpty() && copyDigest == digest && info.absoluteFilePath() == file && info.size() == size
           && info.lastModified() == modified;
}

PackedContent WorkingCopySession::extractedContent(const QString &file,
                                                                       const QString &workingCopy)
{
    const QFileInfo info(TDM::XDToZD(file));
    // The stamp is taken before the digest, as in copyDigest, so a write during the read leaves a
    // stamp that no longer matches.
    const CopyStamp stamp = copyStamp(workingCopy);
    QByteArray digest = contentDigest(workingCopy);
    if (digest.isEmpty() || !info.isFile())
        return {};
    return {info.absoluteFilePath(), std::move(digest), info.size(), info.lastModified(), stamp};
}

WorkingCopySession::WorkingCopySession(const TDM &dm, QString connectionName)
    : m_dm(dm)
    , m_connectionName(connectionName.isEmpty() ? QStringLiteral("working-copy-%1").arg(++sessionCounter)
                                                : std::move(connectionName))
{
}

WorkingCopySession::~WorkingCopySession()
{
    if (!isOpen())
        return;
    // The connection is closed before the copy is packed in place, as close does.
    disconnect();
    QString error;
    if (!m_dm.EncDataFile(m_copy, m_file, true, &error))
        qWarning("working copy %s of %s kept: %s", qUtf8Printable(m_copy), qUtf8Printable(m_file),
                 qUtf8Printable(error));
}

bool WorkingCopySession::open(const QString &file, QString *error)
{
    if (isOpen()) {
        *error = QStringLiteral("［%1］已经打开。").arg(m_file);
        return false;
    }
    const QString target = TDM::XDToZD(file);
    QString refusal;
    const QString copy = m_dm.DecDataFile(target, &refusal);
    if (copy.isEmpty()) {
        *error = QStringLiteral("无法读取文件［%1］：%2").arg(target, refusal);
        return false;
    }
    // The copy was extracted here, so it is removed when it cannot be opened; adopt alone keeps
    // it.
    if (!adopt(target, copy, error, extractedContent(target, copy))) {
        removeDatabaseFile(copy);
        return false;
    }
    return true;
}

bool WorkingCopySession::adopt(const QString &file, const QString &workingCopy, QString *error,
                               const PackedContent &extracted)
{
    if (isOpen()) {
        *error = QStringLiteral("［%1］已经打开。").arg(m_file);
        return false;
    }
    m_file = TDM::XDToZD(file);
    m_copy = workingCopy;
    m_packed = extracted;
    if (connect(error))
        return true;
    // Clearing the fields makes isOpen false, so a failed adopt leaves the session closed and free
    // to open again.
    disconnect();
    forget();
    return false;
}

bool WorkingCopySession::save(QString *error) const
{
    return saveTo(m_file, error);
}

bool WorkingCopySession::saveTo(const QString &target, QString *error) const
{
    if (!isOpen()) {
        *error = QStringLiteral("没有打开的工作副本。");
        return false;
    }
    CopyStamp stamp;
    const QByteArray digest = copyDigest(&stamp);
    // Example: the copy was extracted from a.dat and only read since. The digest and stamp are
    // unchanged and a.dat kept its size and time, so nothing is written.
    if (m_packed.packedBy(target, digest))
        return true;
    if (!m_dm.EncDataFile(m_copy, target, false, error))
        return false;
    const QFileInfo written(TDM::XDToZD(target));
    // The new file's size and time are recorded, so saving the unchanged copy into it again writes
    // nothing; m_packed is mutable because saving is const.
    m_packed = {written.absoluteFilePath(), digest, written.size(), written.lastModified(), stamp};
    return true;
}

bool WorkingCopySession::holdsWhatWasPacked(const QString &target) const
{
    CopyStamp stamp;
    return isOpen() && !m_packed.digest.isEmpty() && m_packed.packedBy(target, copyDigest(&stamp));
}

// The stamp is taken before the pages are read, so that a write meanwhile moves it past the
// one kept. A write that left the content as it was (rows rewritten with their values) moves
// the stamp kept, and the next question reads nothing.
QByteArray WorkingCopySession::copyDigest(CopyStamp *stamp) const
{
    *stamp = copyStamp(m_copy);
    // The stamp has not moved since the digest was recorded, so the copy is not read at all.
    if (stamp->valid() && *stamp == m_packed.copy && !m_packed.digest.isEmpty())
        return m_packed.digest;
    QByteArray digest = contentDigest(m_copy);
    // The stamp moved but the content did not, for example rows rewritten with their own values.
    // Keeping the new stamp lets the next call skip the read.
    if (stamp->valid() && !digest.isEmpty() && digest == m_packed.digest)
        m_packed.copy = *stamp;
    return digest;
}

bool WorkingCopySession::close(QString *error)
{
    if (!isOpen())
        return true;
    disconnect();
    // The paths are copied into the job, because m_copy and m_file must stay set until the pack
    // succeeds.
    const QString copy = m_copy;
    const QString file = m_file;
    const auto pack = [this, copy, file](JobContext &, QString *reason) {
        return m_dm.EncDataFile(copy, file, true, reason);
    };
    const QString text = QStringLiteral("正在保存［%1］，请稍候...").arg(QFileInfo(file).fileName());
    // On failure or cancel the fields are kept, so the session stays open; only the connection
    // must be restored.
    if (runJob(text, pack, error) != JobStatus::Succeeded) {
        QString reason;
        if (!connect(&reason))
            qWarning("working copy %s not reopened: %s", qUtf8Printable(m_copy), qUtf8Printable(reason));
        return false;
    }
    forget();
    return true;
}

void WorkingCopySession::release()
{
    disconnect();
    forget();
}

void WorkingCopySession::discard()
{
    disconnect();
    // The copy is removed only while the session holds one; an empty m_copy names no file.
    if (isOpen())
        removeDatabaseFile(m_copy);
    forget();
}

QSqlDatabase WorkingCopySession::database() const
{
    // false: a connection that is not open is returned as it is, without an attempt to open it.
    return QSqlDatabase::database(m_connectionName, false);
}

bool WorkingCopySession::connect(QString *error)
{
    return openSqliteConnection(m_connectionName, m_copy, error).isOpen();
}

void WorkingCopySession::disconnect()
{
    closeSqliteConnection(m_connectionName);
}

void WorkingCopySession::forget()
{
    m_file.clear();
    m_copy.clear();
    m_packed = {};
}
