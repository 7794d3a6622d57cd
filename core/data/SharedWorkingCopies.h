#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <functional>
#include <map>
#include <memory>

// A working copy extracted from a data file, removed when the last holder lets it go.
class ExtractedFile
{
public:
    explicit ExtractedFile(QString path);
    ~ExtractedFile();
    ExtractedFile(const ExtractedFile &) = delete;
    ExtractedFile &operator=(const ExtractedFile &) = delete;

    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// One working copy per data file for the readers that only read it, such as each calculation
// reading the resource library: extracted once and handed out again while the file keeps its
// size and times and the copy is still there, so that repeated reads of a large library do not
// inflate it each time. A file changed on disk gets a fresh copy; the earlier copy goes when
// its last reader lets it go.
class SharedWorkingCopies
{
public:
    // Extracts a data file into a working copy, empty (with the reason in refusal) when it
    // cannot be had.
    using Extraction = std::function<QString(const QString &file, QString *refusal)>;

    // The copy of file, extracted with extract unless an unchanged one is held; null, with the
    // reason in refusal, when it cannot be had.
    std::shared_ptr<const ExtractedFile> copyOf(const QString &file, const Extraction &extract, QString *refusal);

private:
    struct FileStamp {
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        bool operator==(const FileStamp &) const = default;
    };
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const ExtractedFile> copy;
    };
    static FileStamp stampOf(const QString &file);

    QMutex m_mutex;
    std::map<QString, Entry> m_entries;
};
