#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The variables a report's templates read, by name: names are matched ignoring case and the
// first entry of a name wins.
class ReportVariables
{
public:
    void clear() { m_entries.clear(); }
    void add(const QString &name, const QString &value) { m_entries.append({name, value}); }
    // The value of a name; nothing when no entry holds it, so that the template's own value stays.
    std::optional<QString> value(const QString &name) const;

private:
    QList<QPair<QString, QString>> m_entries;
};

// Empties the variables and adds the cover's: the project header's values, the total cost in
// figures and in capital money words, the compilation date and the sub-project's name and
// compiling unit. False with a reason when a statement fails.
bool setCoverVariables(const QSqlDatabase &project, int gcid, int amountDecimals, ReportVariables &variables,
                       QString *error);

// Adds the notes' variables for the listed sub-projects (the first one gives the haul distances,
// terrain and price adjustment document). False with a reason when a statement fails or the
// first sub-project's haul distances or terrain are not lists of numbers.
bool addNotesVariables(const QSqlDatabase &project, const QList<int> &gcids, int projectKind, int amountDecimals,
                       ReportVariables &variables, QString *error);

// Adds XS10 to XS21: the percentage rates of the fee lines of one sheet, "(rate%)" or empty.
bool addFeeRateVariables(const QSqlDatabase &project, int gcid, int sheet, ReportVariables &variables,
                         QString *error);

// The entries of a list written as a comma-delimited line (an entry holding a blank, a control
// character, a double quote or a comma in double quotes, inner quotes doubled), then joined
// by "、" in place of every comma.
QString listWithPauseCommas(const QStringList &entries);
