#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class QSqlQuery;
class TDM;

// One row of the users table as the windows see it: never the password.
struct UserRow {
    qint64 id = 0;
    QString name;
    QString created;
    bool isDefault = false;
};

// The users table of the system database. Passwords are kept only as hashes; rows are
// changed by their ID and names go in as bound values. Reads throw DatabaseError; writes
// return false when the name is refused or a statement fails, and lastError() says what went
// wrong for the window to show.
class UserAccounts
{
public:
    explicit UserAccounts(TDM &dm);

    // Every user in table order.
    QList<UserRow> users() const;
    // The last user in table order marked as default, or nobody.
    std::optional<UserRow> defaultUser() const;
    // The first user in table order whose name equals name, letters compared without regard
    // to case.
    std::optional<UserRow> findByName(const QString &name) const;
    // True when password is the user's. A password an older database kept in the clear is
    // accepted once and replaced by its hash at once.
    bool verify(qint64 id, const QString &password);

    // Creates the default user of a new installation; refused when the trimmed name is empty
    // or the table already holds a user.
    std::optional<qint64> createFirstUser(const QString &name, const QString &password);
    // Makes the user the only default user.
    bool setDefaultUser(qint64 id);
    // Adds a user; when isDefault, the other users stop being the default. Refused when the
    // trimmed name is empty.
    std::optional<qint64> addUser(const QString &name, const QString &password, bool isDefault);
    bool changeUser(qint64 id, const QString &name, const QString &password, bool isDefault);
    bool deleteUser(qint64 id);

    // What went wrong in the last write (or in the password replacement of the last verify);
    // also set when the change was made but the system database could not be packed. Empty when
    // nothing went wrong, also when a name was refused.
    QString lastError() const { return m_lastError; }

private:
    std::optional<qint64> insertUser(const QString &sql, const QString &name, const QString &password,
                                     bool isDefault);
    bool write(const QString &sql, const QVariantList &values);
    bool runInTransaction(const std::function<bool(QSqlQuery &query)> &statements);

    TDM &m_dm;
    QString m_lastError;
};

// Converts the system database to the running release; false when it failed, with a reason
// for the caller to show unless the conversion has shown its own.
using SystemConversion = std::function<bool(QString *error)>;

// What the release check did with the system database's release entry.
enum class ReleaseCheck {
    Recorded,         // no release was recorded: the running one is now
    Current,          // the running release was recorded already
    Converted,        // converted and the running release recorded
    NoConversion,     // the running release needs no conversion: the older entry stays
    Failed,           // a statement or the conversion failed: the entry stays, so the next
                      // login tries again
};

struct ReleaseCheckResult {
    ReleaseCheck state = ReleaseCheck::Current;
    QString error;
};

// Brings the system database up to version: records it when no release is, and otherwise
// converts when the software information lists code "0" among the version's changes. Only a
// conversion that succeeded is recorded. The error also tells when the system database could
// not be packed after recording.
ReleaseCheckResult checkRelease(TDM &dm, const QString &version, const SystemConversion &convert);
