#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

struct sqlite3;

// Kinds of data file; each has its own password, so a file of one kind does not open as another.
enum class DataFileKind {
    Library, // quota books, the labour/material/machine library, fee and other-cost templates
    System,  // the system database and its template
    Project, // project files and the project template
    Other,   // equipment-material libraries, the software-information database, the rest
};

// The data-file passwords, kept enciphered in a settings file beside the program.
struct DataPasswords {
    QByteArray archive;
    QByteArray library;
    QByteArray system;
    QByteArray project;
    QByteArray other;

    QByteArray forKind(DataFileKind kind) const;

    // Reads and deciphers the passwords; false with a reason when the file is missing or incomplete.
    static bool load(const QString &settingsFile, DataPasswords *passwords, QString *error);
};

// The container of a data file: a zip archive holding one SQLite database as one entry,
// deflated at the fastest level and AES-128 encrypted. A container is never opened in place:
// it is extracted into a working copy, and a working copy is packed back into it.
class DataFileContainer
{
public:
    explicit DataFileContainer(DataPasswords passwords);

    // The kind that a file's extension gives (compared in lower case).
    static DataFileKind kindOfFile(const QString &path);

    // Extracts the one database of the container into a fresh working copy in workFolder and
    // returns its path; "" when the container is missing, damaged, of another kind or too large,
    // when its entry fails its authentication code or inflates far beyond its stored size, and
    // when what it holds is not an SQLite database of plain tables; refusal (when given) then
    // says why. The container is only read; nothing is left behind on failure.
    QString extract(const QString &container, const QString &workFolder, QString *refusal = nullptr) const;

    // Opens the one database of the container read-only for read, refused as extract() refuses
    // it: held in memory when it is small, else in a working copy in workFolder that is removed
    // again afterwards. False with the refusal, or when read returns false.
    using DatabaseReader = std::function<bool(sqlite3 *db)>;
    bool readDatabase(const QString &container, const QString &workFolder, const DatabaseReader &read,
                      QString *refusal) const;

    // Stores the last committed state of the database source (compacted when a tenth of it is
    // free pages) in a new container at target (kind by target's extension) and replaces target
    // only when the new container is complete. With move, source is removed afterwards. False
    // with a reason on failure, also when a writer holds source so that no committed state can
    // be read; target is then left as it was.
    bool pack(const QString &source, const QString &target, bool move, QString *error) const;

    // Largest database that extract() accepts.
    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }
    // Largest database that readDatabase() holds in memory.
    void setInMemoryLimit(qint64 bytes) { m_inMemoryLimit = bytes; }

    // "temp_" + day, hour, minute, second, milliseconds + ".lsdt" in folder, made unique.
    static QString workingCopyName(const QString &folder, const QDateTime &now);
    // path itself when nothing stands there (not even a link), else the first free name with "-01",
    // "-02", ... before the extension.
    static QString uniqueFileName(const QString &path);
    // Writes a compacted copy of database into copy (which must not exist or be empty).
    static bool compactInto(const QString &database, const QString &copy, QString *error);
    // Compacts database in place, through a temporary file and a rename.
    static bool compactInPlace(const QString &database, QString *error);

    // The password the entry of a container of that kind is encrypted with.
    QByteArray entryPassword(DataFileKind kind) const;

private:
    bool copyEntryTo(const QString &container, DataFileKind kind, const QString &target, QString *refusal) const;

    DataPasswords m_passwords;
    qint64 m_sizeLimit = qint64(4) << 30;
    qint64 m_inMemoryLimit = qint64(64) << 20;
};
