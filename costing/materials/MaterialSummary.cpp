/*
 * Reads and writes a sub-project's supply options in GCCS and carries edits of the material
 * summary back to the sheets. writeBack is the closing sequence: it stores the options, deletes
 * the blank LS rows of both lists, and then, as the marks ask, copies division names into GCL and
 * summary prices into the quota components in ZMCJ. Each step runs on its own and appends its
 * message on failure, so a failed step does not stop the later ones.
 */
#include "costing/materials/MaterialSummary.h"

#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString SplitOption = u"cjJGYG"_s;
const QString FeeBaseOption = u"cjJQJGC"_s;

QString optionText(bool value)
{
    return value ? u"-1"_s : u"0"_s;
}

bool optionValue(const QString &text)
{
    // Any number other than 0 reads as on, so -1 and 1 are both true. Non-numeric text is on only
    // when it reads "true" in any case.
    bool number = false;
    const int value = text.trimmed().toInt(&number);
    if (number)
        return value != 0;
    return text.trimmed().compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

MaterialSummary::MaterialSummary(QSqlDatabase database, int gcid)
    : m_database(std::move(database))
    , m_gcid(gcid)
{
}

QList<int> MaterialSummary::sheetsWithQuotas(QString *error) const
{
    QList<int> sheets;
    QSqlQuery query(m_database);
    // On a failed query the list comes back empty, with the reason in error.
    if (!runStatement(query, u"select distinct ZLB from GCL where GCID=? and SJLB=33 order by ZLB"_s, {m_gcid}, error))
        return sheets;
    while (query.next())
        sheets.append(query.value(0).toInt());
    return sheets;
}

SupplyOptions MaterialSummary::readSupplyOptions(QString *error) const
{
    SupplyOptions options;
    QSqlQuery query(m_database);
    if (!runStatement(query, u"select csName,csValue from GCCS where GCID=? and csName in (?,?)"_s,
                      {m_gcid, SplitOption, FeeBaseOption}, error))
        return options;
    while (query.next()) {
        const bool value = optionValue(query.value(1).toString());
        // Only the two names are queried, so any row that is not the split option is the fee-base
        // option.
        if (query.value(0).toString() == SplitOption)
            options.split = value;
        else
            options.ownerInFeeBase = value;
    }
    return options;
}

bool MaterialSummary::writeSupplyOptions(const SupplyOptions &options, QString *error)
{
    return runInTransaction(m_database, [&] {
        QSqlQuery query(m_database);
        // Each option is deleted and then inserted afresh, so any duplicate rows under a name
        // collapse into one.
        for (const auto &[name, value] : {std::pair{SplitOption, options.split}, {FeeBaseOption, options.ownerInFeeBase}}) {
            runStatementOrThrow(query, u"delete from GCCS where GCID=? and csName=?"_s, {m_gcid, name});
            runStatementOrThrow(query, u"insert into GCCS(GCID,csName,csValue) values(?,?,?)"_s,
                                {m_gcid, name, optionText(value)});
        }
        return true;
    }, error);
}

QStringList MaterialSummary::writeBack(const SupplyOptions &options, const MaterialSummaryMarks &marks)
{
    QStringList errors;
    QString error;
    if (!writeSupplyOptions(options, &error))
        errors << error;
    if (!removeBlankRows(&error))
        errors << error;
    if (marks.divisionNames && !copyDivisionNames(&error))
        errors << error;
    if (marks.prices && !copyMarketPrices(&error))
        errors << error;
    return errors;
}

int MaterialSummary::formTag(const MaterialSummaryMarks &marks)
{
    // Tag 9 for both sheet kinds, 7 for the first only, 8 for the second only, and 0 for none.
    if (marks.sheets[0] && marks.sheets[1])
        return 9;
    if (marks.sheets[0])
        return 7;
    if (marks.sheets[1])
        return 8;
    return 0;
}

bool MaterialSummary::removeBlankRows(QString *error)
{
    QSqlQuery query(m_database);
    // The key range finds the blank rows through the key index, without reading the sub-project's.
    return runStatement(query,
                        u"delete from ZCSB where GCID=? and ZLID>='LS' and ZLID<'LT' and substr(ZLID,1,2)='LS' "
                        "and SJLB in (33,43)"_s,
                        {m_gcid}, error);
}

bool MaterialSummary::copyDivisionNames(QString *error)
{
    QSqlQuery query(m_database);
    // A GCL row takes the name and note of the ZCSB row with the same sub-project, key, parent and
    // kind. "is not" treats nulls as values, so only differing rows are written, including a null
    // against text.
    return runStatement(query,
                        u"update GCL set XM=b.MC,BeiZhu=b.BeiZhu from ZCSB b where GCL.GCID=b.GCID and GCL.ZLID=b.ZLID "
                        "and GCL.FLID=b.FLID and GCL.SJLB=b.SJLB and (GCL.XM is not b.MC or GCL.BeiZhu is not b.BeiZhu) "
                        "and GCL.GCID=? and GCL.SJLB between 0 and 9"_s,
                        {m_gcid}, error);
}

// A component takes the price of the summary row of its quota row's sheet with the same kind,
// name, model (a missing one equal to an empty one) and unit.
bool MaterialSummary::copyMarketPrices(QString *error)
{
    QSqlQuery query(m_database);
    // A component is joined to its quota row c by DEID. The summary row b must share that quota
    // row's sheet kind and the component's CJLB, and only quota rows with SJLB 33 take part.
    return runStatement(query,
                        u"update ZMCJ set SCJG=b.SCJG,BeiZhu=b.BeiZhu from pCLJX b, GCL c where ZMCJ.GCID=b.GCID "
                        "and b.GCID=c.GCID and b.ZLB=c.ZLB and ZMCJ.DEID=c.ID and ZMCJ.CJLB=b.CJLB and ZMCJ.GCID=? "
                        "and c.SJLB=33 and ZMCJ.MC=b.MC and coalesce(ZMCJ.GG,'')=coalesce(b.GG,'') and ZMCJ.DW=b.DW"_s,
                        {m_gcid}, error);
}
