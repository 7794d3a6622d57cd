/*
 * Builds the name and value variables that report templates read: cover values from the project
 * header row, notes texts from the listed sub-projects, their parameters and cost totals, and
 * fee-rate texts for one sheet. Each helper runs its statements through runStatement or firstValue
 * and returns false at the first failure, leaving the reason that call set in error. Variables are
 * an ordered list searched ignoring case, with the first entry winning. setCoverVariables empties
 * the list first, while the other builders only append, so the order of calls decides which value
 * a repeated name yields. Amounts are written with a fixed number of decimals.
 */
#include "costing/print/ReportVariables.h"

#include "core/data/FirstValue.h"
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <array>

using namespace Qt::StringLiterals;

namespace {

QString amountText(double value, int amountDecimals)
{
    // Fixed notation rounds to the given decimals: with amountDecimals 0, 12345.6 becomes "12346"
    // and 12345.4 becomes "12345".
    return QString::number(value, 'f', amountDecimals);
}

// A named parameter of a sub-project; empty when it has none.
std::optional<QString> parameter(const QSqlDatabase &project, int gcid, const QString &name, QString *error)
{
    // When a sub-project has several rows for the same name, the lowest ID is read.
    const std::optional<QVariant> value =
        firstValue(project, u"select csValue from GCCS where GCID=? and csName=? order by ID"_s, {gcid, name}, error);
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

// Labels of the positive values of a parameter list, each followed by the value and a unit, joined
// by "、". The list must hold one number per label.
std::optional<QString> labelledValues(const QString &list, const QStringList &labels, int decimals,
                                      const QString &unit, const QString &parameterName, QString *error)
{
    // An empty list splits into one empty piece, and that piece fails the number check below.
    const QStringList values = list.split(u',');
    QStringList pieces;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        bool ok = false;
        // A missing value leaves ok false, so a list shorter than the labels is an error. Values
        // past the last label are ignored: "3,0,5" with five labels fails at the fourth label.
        const double value = i < values.size() ? values.at(i).trimmed().toDouble(&ok) : 0.0;
        if (!ok) {
            *error = u"参数 "_s + parameterName + u" 的值 \""_s + list + u"\" 不是 "_s +
                     QString::number(labels.size()) + u" 个数字"_s;
            return std::nullopt;
        }
        // Zero and negative values are dropped. For "3,0,5,0,0" with the haul labels and 2
        // decimals the text is "人力运距3.00公里、拖拉机运距5.00公里".
        if (value > 0)
            pieces.append(labels.at(i) + QString::number(value, 'f', decimals) + unit);
    }
    return pieces.join(u"、"_s);
}

bool addHaulAndTerrain(const QSqlDatabase &project, int gcid, ReportVariables &variables, QString *error)
{
    // Each parameter is read and checked before the next one, so a bad haul list stops the
    // function before the terrain is read, and neither GDYS nor DXDM is added.
    const std::optional<QString> haul = parameter(project, gcid, u"xxGDYL"_s, error);
    if (!haul)
        return false;
    const std::optional<QString> distances = labelledValues(
        *haul, {u"人力运距"_s, u"汽车运距"_s, u"拖拉机运距"_s, u"船舶运距"_s, u"索道运距"_s}, 2, u"公里"_s,
        u"xxGDYL"_s, error);
    if (!distances)
        return false;
    variables.add(u"GDYS"_s, *distances);
    const std::optional<QString> terrain = parameter(project, gcid, u"xxDXBL"_s, error);
    if (!terrain)
        return false;
    const std::optional<QString> shares = labelledValues(
        *terrain, {u"平地"_s, u"丘陵"_s, u"山地"_s, u"高山"_s, u"峻岭"_s, u"泥沼"_s, u"河网"_s, u"沙漠"_s}, 0, u"%"_s,
        u"xxDXBL"_s, error);
    if (!shares)
        return false;
    variables.add(u"DXDM"_s, *shares);
    return true;
}

bool addSubProjectTexts(const QSqlDatabase &project, const QList<int> &gcids, ReportVariables &variables,
                        QString *error)
{
    QVariantList ids;
    for (int gcid : gcids)
        ids.append(gcid);
    QSqlQuery query(project);
    // The ids are bound in the order of gcids, while the rows come back ordered by PX, so the
    // texts follow PX order.
    if (!runStatement(query, u"select GCMC,GCLX,GCMS from JBXX where ID in ("_s + placeholderList(ids.size()) +
                                 u") order by PX"_s,
                      ids, error))
        return false;
    QString descriptions;
    QStringList names;
    while (query.next()) {
        const QString description = query.value(2).toString();
        if (!description.isEmpty())
            descriptions += u"\r\n    "_s + description;
        names.append(query.value(0).toString() + u'-' + query.value(1).toString());
    }
    variables.add(u"GCMS"_s, descriptions);
    // GCLB reads "GCMC-GCLX" for each sub-project, joined by "、" with the quoting rules of
    // listWithPauseCommas.
    variables.add(u"GCLB"_s, listWithPauseCommas(names));
    return true;
}

// The cost pieces of the grand total: 拆除, 建筑, 安装, 设备 and 其他 for renovation, 检修, 配件 and
// 其他 for maintenance.
QString costPieces(const QSqlRecord &total, int projectKind, int amountDecimals)
{
    struct Piece {
        QString label;
        QString column;
    };
    // Kind 1 gives three pieces and any other kind gives five. 检修工程费 and 安装工程费 both read the
    // column AZGCF.
    const QList<Piece> pieces =
        projectKind == 1
            ? QList<Piece>{{u"检修工程费"_s, u"AZGCF"_s}, {u"配件购置费"_s, u"SBGZF"_s}, {u"其他费用"_s, u"QTFY"_s}}
            : QList<Piece>{{u"拆除工程费"_s, u"CCGCF"_s},
                           {u"建筑工程费"_s, u"JZGCF"_s},
                           {u"安装工程费"_s, u"AZGCF"_s},
                           {u"设备购置费"_s, u"SBGZF"_s},
                           {u"其他费用"_s, u"QTFY"_s}};
    QStringList texts;
    for (const Piece &piece : pieces)
        texts.append(piece.label + u'：' + amountText(total.value(piece.column).toDouble(), amountDecimals) + u'元');
    return texts.join(u'；');
}

bool addTotals(const QSqlDatabase &project, const QList<int> &gcids, int projectKind, int amountDecimals,
               ReportVariables &variables, QString *error)
{
    QVariantList ids;
    for (int gcid : gcids)
        ids.append(gcid);
    // JTTZ sums HJ over the rows with SJLB 28 of the listed sub-projects only.
    const std::optional<QVariant> oneOffFees =
        firstValue(project, u"select sum(HJ) from HZB where SJLB=28 and GCID in ("_s + placeholderList(ids.size()) + u')',
                   ids, error);
    if (!oneOffFees)
        return false;
    variables.add(u"JTTZ"_s, amountText(oneOffFees->toDouble(), amountDecimals));
    QSqlQuery query(project);
    // DTTZ and FYMX come from the first row with SJLB 98, ordered by ID, with no sub-project
    // filter.
    if (!runStatement(query, u"select * from HZB where SJLB=98 order by ID"_s, {}, error))
        return false;
    const bool found = query.next();
    const QSqlRecord total = query.record();
    // When no such row exists, DTTZ is written as zero in the amount format.
    variables.add(u"DTTZ"_s, amountText(found ? total.value(u"HJ"_s).toDouble() : 0.0, amountDecimals));
    variables.add(u"FYMX"_s, costPieces(total, projectKind, amountDecimals));
    return true;
}

} // namespace

std::optional<QString> ReportVariables::value(const QString &name) const
{
    // The scan is linear and stops at the first name that matches ignoring case, so a later add of
    // "gczj" never replaces an earlier "GCZJ".
    for (const QPair<QString, QString> &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

bool setCoverVariables(const QSqlDatabase &project, int gcid, int amountDecimals, ReportVariables &variables,
                       QString *error)
{
    // Clearing first means the cover's values are never shadowed by entries left from an earlier
    // report.
    variables.clear();
    QSqlQuery header(project);
    if (!runStatement(header, u"select * from JBXX where XM<>0 order by ID"_s, {}, error))
        return false;
    // The header is the first JBXX row with XM other than 0, ordered by ID.
    header.next();
    const QSqlRecord row = header.record();
    const QString total = amountText(row.value(u"GCZJ"_s).toDouble(), amountDecimals);
    // Only the first ten characters are parsed, the date part of an ISO date-time text. When they
    // do not parse, BZRQ is left empty.
    const QDate date = QDate::fromString(row.value(u"BZRQ"_s).toString().left(10), Qt::ISODate);
    for (const QString &column : {u"GCPC"_s, u"GCMC"_s, u"GCBH"_s, u"YSLX"_s})
        variables.add(column, row.value(column).toString());
    variables.add(u"GCZJ"_s, total);
    // The capital-words form is built from the already rounded text, so it matches the figure
    // shown in GCZJ.
    variables.add(u"GCZJDX"_s, TDM::ToBigRMB(total));
    for (const QString &column : {u"SHR"_s, u"SHZH"_s, u"BZR"_s, u"BZZH"_s})
        variables.add(column, row.value(column).toString());
    variables.add(u"BZRQ"_s, date.isValid() ? date.toString(u"yyyy年MM月dd日"_s) : QString());
    QSqlQuery subProject(project);
    if (!runStatement(subProject, u"select GCMC,GCLX,BZDW from JBXX where ID=?"_s, {gcid}, error))
        return false;
    const bool found = subProject.next();
    // GCMCLX joins the header's GCMC with this sub-project's GCMC and GCLX, separated by "-".
    variables.add(u"GCMCLX"_s, row.value(u"GCMC"_s).toString() + u'-' + subProject.value(0).toString() + u'-' +
                                   subProject.value(1).toString());
    variables.add(u"BZDW"_s, found ? subProject.value(2).toString() : QString());
    return true;
}

bool addNotesVariables(const QSqlDatabase &project, const QList<int> &gcids, int projectKind, int amountDecimals,
                       ReportVariables &variables, QString *error)
{
    // The check comes before any statement runs, so an empty list adds no variables.
    if (gcids.isEmpty()) {
        *error = u"没有单项工程"_s;
        return false;
    }
    // The adds are not undone on failure: a failure partway leaves the earlier entries in the
    // list.
    if (!addSubProjectTexts(project, gcids, variables, error) ||
        !addHaulAndTerrain(project, gcids.first(), variables, error))
        return false;
    const std::optional<QString> document = parameter(project, gcids.first(), u"xxJGTZ"_s, error);
    if (!document)
        return false;
    variables.add(u"TZWJ"_s, *document);
    return addTotals(project, gcids, projectKind, amountDecimals, variables, error);
}

bool addFeeRateVariables(const QSqlDatabase &project, int gcid, int sheet, ReportVariables &variables,
                         QString *error)
{
    static const std::array<QString, 12> FeeLines = {
        u"临时设施费"_s, u"安全文明施工措施费"_s,   u"施工工具用具使用费"_s, u"冬雨季施工增加费"_s,
        u"夜间施工增加费"_s, u"特殊地区施工增加费"_s, u"社会保障费"_s,         u"住房公积金"_s,
        u"危险作业意外伤害保险费"_s, u"企业管理费"_s, u"利润"_s,               u"税金"_s};
    QSqlQuery query(project);
    // Only rows whose unit is "%" count, and rows come in ID order.
    if (!runStatement(query, u"select XM,lsSL from QFB where GCID=? and ZLB=? and lsDW='%' order by ID"_s,
                      {gcid, sheet}, error))
        return false;
    QList<QPair<QString, double>> rates;
    while (query.next())
        rates.append({query.value(0).toString(), query.value(1).toDouble()});
    for (std::size_t i = 0; i < FeeLines.size(); ++i) {
        QString value;
        for (const QPair<QString, double> &rate : rates) {
            // The first row whose XM equals the fee line wins. A line with no row gets an empty
            // value, so its XS name still exists and is empty.
            if (rate.first == FeeLines.at(i)) {
                // The 'g' format with 15 digits drops trailing zeros: a rate of 1.50 becomes
                // "(1.5%)".
                value = u'(' + QString::number(rate.second, 'g', 15) + u"%)"_s;
                break;
            }
        }
        // The names run from XS10 for the first fee line to XS21 for the twelfth.
        variables.add(u"XS"_s + QString::number(10 + i), value);
    }
    return true;
}

QString listWithPauseCommas(const QStringList &entries)
{
    QStringList written;
    for (const QString &entry : entries) {
        const bool quoted = std::any_of(entry.cbegin(), entry.cend(), [](QChar c) {
            // The test c.unicode() <= u' ' catches the blank and every control character.
            return c.unicode() <= u' ' || c == u'"' || c == u',';
        });
        written.append(quoted ? u'"' + QString(entry).replace(u"\""_s, u"\"\""_s) + u'"' : entry);
    }
    // Every comma is replaced, including commas inside quoted entries. {"A B", "x,y"} becomes "\"A
    // B\",\"x,y\"" and then "\"A B\"、\"x、y\"".
    return written.join(u',').replace(u',', u'、');
}
