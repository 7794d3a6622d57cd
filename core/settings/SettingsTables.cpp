/*
 * Two single-statement updates of the system database's report and adjustment tables, each
 * returning the reason through runStatement.
 */
#include "core/settings/SettingsTables.h"

#include "core/data/SqlStatement.h"

#include <QSqlQuery>

namespace SettingsTables {

bool setSummaryReportsPrinted(const QSqlDatabase &system, bool printed, QString *error)
{
    QSqlQuery query(system);
    // instr(GZBM,?)>0 matches any row whose GZBM contains one of the four report names anywhere,
    // not only an exact match.
    return runStatement(query,
                        QStringLiteral("update glBGBH set SZ=? where instr(GZBM,?)>0 or instr(GZBM,?)>0"
                                       " or instr(GZBM,?)>0 or instr(GZBM,?)>0"),
                        {printed ? 1 : 0, QStringLiteral("取费汇总表"), QStringLiteral("主材明细表"),
                         QStringLiteral("设备明细表"), QStringLiteral("配件明细表")},
                        error);
}

bool setEveryLineAdjusted(const QSqlDatabase &system, bool adjusted, QString *error)
{
    QSqlQuery query(system);
    // With no where clause, every glZSTZ row is set.
    return runStatement(query, QStringLiteral("update glZSTZ set TZ=?"), {adjusted ? 1 : 0}, error);
}

} // namespace SettingsTables
