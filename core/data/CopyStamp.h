#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// What SQLite and the file system tell of a database file without reading its pages: the
// header's change counter, which every committed write moves, the file's size and time.
struct CopyStamp {
    quint32 changeCounter = 0;
    qint64 size = -1;
    QDateTime modified;

    bool valid() const { return size >= 0; }
    bool operator==(const CopyStamp &) const = default;
};

// The stamp of database; not valid when it cannot be read.
CopyStamp copyStamp(const QString &database);

// Writes known to change nothing without running them: the values they last ran with, or were
// found in step with, and the stamps of the databases they touch taken right after. Run again
// with the same values while no stamp has moved, they would leave every row as it is. Any commit
// moves a database's stamp, whichever connection, command or process made it, so no writer needs
// to know of the mark.
template <typename Values>
class WriteMark
{
public:
    bool holds(const Values &values, const std::vector<CopyStamp> &stamps) const
    {
        for (const CopyStamp &stamp : stamps) {
            if (!stamp.valid())
                return false;
        }
        return m_values && *m_values == values && m_stamps == stamps;
    }
    void set(const Values &values, std::vector<CopyStamp> stamps)
    {
        m_values = values;
        m_stamps = std::move(stamps);
    }
    void clear()
    {
        m_values.reset();
        m_stamps.clear();
    }
    // Runs write unless the mark holds for values; afterwards it holds for them when write
    // succeeded. stamps reads the stamps, before and after the write.
    template <typename Stamps, typename Write>
    bool writeUnlessHeld(const Values &values, const Stamps &stamps, const Write &write)
    {
        if (holds(values, stamps()))
            return true;
        clear();
        if (!write())
            return false;
        set(values, stamps());
        return true;
    }

private:
    std::optional<Values> m_values;
    std::vector<CopyStamp> m_stamps;
};
