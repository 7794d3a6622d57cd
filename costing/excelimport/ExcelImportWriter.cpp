#include "costing/excelimport/ExcelImportWriter.h"

#include "core/data/AttachedDatabase.h"
#include "core/data/DatabaseFailure.h"
#include "core/data/SheetStatements.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/jobs/BackgroundJob.h"
#include "costing/excelimport/ColumnRoles.h"
#include "costing/excelimport/ExcelImportSession.h"
#include "workbench/quantity/QuotaRows.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The rows being imported: a copy of the scratch table on the target connection, cleaned there,
// so that the window keeps its rows whatever the import does.
const QString Rows = u"temp.ImportRows"_s;
const QString Chosen = u"temp.ImportChosen"_s;
const QString ScratchAlias = u"xlsimport"_s;

// How a role's column becomes the value of its target column.
enum class Value { Text, Number, Flag };

struct RoleTarget {
    QString role;
    QString column;
    Value value = Value::Text;
};
using RoleTargets = QList<RoleTarget>;

const RoleTargets &quantityTargets()
{
    static const RoleTargets targets = {
        {u"编号"_s, u"BH"_s},           {u"项目"_s, u"XM"_s},           {u"单位"_s, u"DW"_s},
        {u"数量"_s, u"SL"_s, Value::Number}, {u"单价"_s, u"JJ"_s, Value::Number}, {u"人工"_s, u"RG"_s, Value::Number},
        {u"材料"_s, u"CL"_s, Value::Number}, {u"机械"_s, u"JX"_s, Value::Number}, {u"备注"_s, u"BeiZhu"_s}};
    return targets;
}

// Library rows (kind 5) and main-material or equipment rows (kind 6) share their columns but
// for the quantity (kind 6), the equipment flag (kind 5) and the remark (kind 6).
RoleTargets listTargets(int kind)
{
    RoleTargets targets = {{u"编号"_s, u"DH"_s}, {u"名称"_s, u"MC"_s}, {u"规格"_s, u"GG"_s}, {u"单位"_s, u"DW"_s}};
    if (kind == 6)
        targets << RoleTarget{u"数量"_s, u"SL"_s, Value::Number};
    targets << RoleTargets{{u"价格"_s, u"SCJG"_s, Value::Number},  {u"单重"_s, u"DZ"_s, Value::Number},
                           {u"包装系数"_s, u"BZXS"_s, Value::Number}, {u"运输分类"_s, u"YSFL"_s},
                           {u"损耗(%)"_s, u"XHXS"_s, Value::Number}};
    if (kind == 5)
        targets << RoleTarget{u"设备"_s, u"SB"_s, Value::Flag};
    targets << RoleTargets{{u"供给方"_s, u"LY"_s}, {u"总类"_s, u"ZL"_s}, {u"CLYT"_s, u"CLYT"_s},
                           {u"Ini"_s, u"Ini"_s},    {u"ppbz"_s, u"ppbz"_s, Value::Number}};
    if (kind == 6)
        targets << RoleTarget{u"备注"_s, u"BeiZhu"_s};
    return targets;
}

// The roles of the targets that have a column, in the targets' order.
struct ChosenColumns {
    QStringList targets;
    QStringList values;
};

QString field(const QString &letters)
{
    return u"b."_s + quotedIdentifier(letters);
}

ChosenColumns chooseColumns(const RoleTargets &targets, const QHash<QString, QString> &roles)
{
    ChosenColumns chosen;
    for (const RoleTarget &target : targets) {
        const QString letters = roles.value(target.role);
        if (letters.isEmpty())
            continue;
        chosen.targets << target.column;
        switch (target.value) {
        case Value::Text: chosen.values << field(letters); break;
        case Value::Number: chosen.values << u"cdbl("_s + field(letters) + u')'; break;
        case Value::Flag: // "是" as exported, "True" and "-1" as older workbooks wrote it
            chosen.values << u"case when "_s + field(letters) + u" in ('是','True','-1') then -1 else 0 end"_s;
            break;
        }
    }
    return chosen;
}

QString joinedAfterComma(const QStringList &items)
{
    return items.isEmpty() ? QString() : u',' + items.join(u',');
}

// Cleaning of the rows to import: rows without a text, or without a number, go; a number
// column that holds no number reads 0.
void dropEmpty(SheetStatements &sql, const QString &letters)
{
    const QString column = quotedIdentifier(letters);
    sql.exec(u"delete from %1 where %2 is null or %2=''"_s.arg(Rows, column));
}

void dropNonNumeric(SheetStatements &sql, const QString &letters)
{
    sql.exec(u"delete from %1 where not isnumeric(%2)"_s.arg(Rows, quotedIdentifier(letters)));
}

void zeroNonNumeric(SheetStatements &sql, const QString &letters)
{
    sql.exec(u"update %1 set %2='0' where not isnumeric(%2)"_s.arg(Rows, quotedIdentifier(letters)));
}

void clearNonNumeric(SheetStatements &sql, const QString &letters)
{
    sql.exec(u"update %1 set %2=null where not isnumeric(%2)"_s.arg(Rows, quotedIdentifier(letters)));
}

// Copies the scratch table's rows (only the chosen ones when there are several) for cleaning.
void copyRows(SheetStatements &sql, const QList<qint64> &selectedIds)
{
    sql.exec(u"drop table if exists %1"_s.arg(Rows));
    sql.exec(u"create table %1 as select * from %2.%3"_s.arg(Rows, ScratchAlias, ExcelImportSession::tableName));
    if (selectedIds.size() < 2)
        return;
    sql.exec(u"drop table if exists %1"_s.arg(Chosen));
    sql.exec(u"create table %1(ID INTEGER PRIMARY KEY)"_s.arg(Chosen));
    // In slices, so that a selection of a whole large sheet stays within the placeholder limit.
    constexpr qsizetype slice = 500;
    for (qsizetype start = 0; start < selectedIds.size(); start += slice) {
        QVariantList values;
        for (qint64 id : selectedIds.mid(start, slice))
            values << id;
        sql.exec(u"insert or ignore into %1(ID) values%2"_s.arg(Chosen, QStringList(values.size(), u"(?)"_s).join(u',')),
                 values);
    }
    sql.exec(u"delete from %1 where ID not in (select ID from %2)"_s.arg(Rows, Chosen));
    sql.exec(u"drop table %1"_s.arg(Chosen));
}

// Beyond this a double no longer keeps every whole unit and the sheets would show digits that are
// not there, so no number or amount of an imported row may reach it.
constexpr double LargestNumber = 1e15;

QString hugeNumberRefusal(const QVariant &row, const QString &named)
{
    return u"Excel第%1行的%2超出了数值范围，没有导入。"_s.arg(row.toString(), named);
}

// Refuses the import, naming the sheet row, where a number the kind writes, or the amount of a
// quantity at its price, is not finite or reaches LargestNumber.
void refuseHugeNumbers(SheetStatements &sql, const RoleTargets &targets, const QHash<QString, QString> &roles)
{
    const auto number = [&roles](const QString &role) {
        return u"(case when isnumeric(%1) then cdbl(%1) end)"_s.arg(quotedIdentifier(roles.value(role)));
    };
    const auto written = [&](const QString &role) {
        return roles.contains(role)
               && std::any_of(targets.cbegin(), targets.cend(), [&role](const RoleTarget &target) {
                      return target.role == role && target.value == Value::Number;
                  });
    };
    QList<std::pair<QString, QString>> checks; // what the message names, the value
    for (const RoleTarget &target : targets)
        if (written(target.role))
            checks.append({u"［%1］"_s.arg(target.role), number(target.role)});
    for (const QString &price : {u"单价"_s, u"价格"_s})
        if (written(u"数量"_s) && written(price))
            checks.append({u"［数量］×［%1］"_s.arg(price), number(u"数量"_s) + u'*' + number(price)});
    for (const auto &[named, value] : checks) {
        const QVariant row =
            sql.value(u"select XH from %1 where not abs(%2)<? order by ID limit 1"_s.arg(Rows, value), {LargestNumber});
        if (row.isValid())
            throw DatabaseError(hugeNumberRefusal(row, named).toStdString());
    }
}

// The rows to import are written in slices of consecutive IDs, so that progress is reported over
// the rows and a cancel is heard between slices.
constexpr qint64 SliceRows = 1000;

// Calls write(after, through) for each slice of the rows with after < ID <= through, in ID order,
// reporting progress after each; false once the job was cancelled.
bool forEachSlice(SheetStatements &sql, const JobProgress &progress,
                  const std::function<void(qint64 after, qint64 through)> &write)
{
    const qint64 total = sql.value(u"select count(*) from %1"_s.arg(Rows)).toLongLong();
    qint64 after = 0;
    for (qint64 done = 0; done < total; done += SliceRows) {
        const qint64 through =
            sql.value(u"select max(ID) from (select ID from %1 where ID>? order by ID limit ?)"_s.arg(Rows),
                      {after, SliceRows})
                .toLongLong();
        write(after, through);
        after = through;
        if (progress && !progress(std::min(done + SliceRows, total), total))
            return false;
    }
    return true;
}

// The rows of a slice: the scratch rows in it, or the target rows it inserted (those with a
// rowid above the largest before the slice).
QString sliceOf(const QString &alias)
{
    return u"%1.ID>? and %1.ID<=?"_s.arg(alias);
}

qint64 lastRowId(SheetStatements &sql, const QString &table)
{
    return sql.value(u"select coalesce(max(ID),0) from "_s + table).toLongLong();
}

qint64 lastOrder(SheetStatements &sql, const QString &table, const QString &condition, const QVariantList &values)
{
    return sql.value(u"select coalesce(max(PX),0) from %1 where %2"_s.arg(table, condition), values).toLongLong();
}

qint64 firstNewOrder(SheetStatements &sql, const QString &table, const QString &condition, QVariantList values,
                     qint64 last)
{
    values << last;
    return sql.value(u"select coalesce(min(PX),1) from %1 where %2 and PX>?"_s.arg(table, condition), values)
        .toLongLong();
}

bool tableExists(SheetStatements &sql, const QString &table)
{
    return sql.value(u"select count(*) from pragma_table_list where name=? and schema<>'temp'"_s, {table}).toInt() > 0;
}

// A row whose code is a quota of the book takes the book's standard values. The book's codes
// carry no index, so they are looked up in a keyed copy rather than scanned for every row.
const QString Book = u"temp.ImportBook"_s;

void copyBookCodes(SheetStatements &sql)
{
    sql.exec(u"drop table if exists %1"_s.arg(Book));
    sql.exec(u"create table %1(BH TEXT PRIMARY KEY,JJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX)"_s.arg(Book));
    sql.exec(u"insert or ignore into %1 select BH,JJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX from deB where BH is not null "
             "order by PX,ID"_s.arg(Book));
}

// A price the workbook leaves out, by its column or by its cell, is the book's, as when the code
// is typed: left at nothing, the quota would count for nothing in the budget. Prices the workbook
// gives stay.
void takeBookPrices(SheetStatements &sql, const QStringList &importedColumns, qint64 firstNewId)
{
    QStringList assignments;
    for (const QString &price : {u"JJ"_s, u"RG"_s, u"CL"_s, u"JX"_s})
        assignments << (importedColumns.contains(price) ? u"%1=coalesce(a.%1,b.%1)"_s : u"%1=b.%1"_s).arg(price);
    sql.exec(u"update GCL as a set %1 from %2 b where a.ID>? and a.BH=b.BH"_s.arg(assignments.join(u','), Book),
             {firstNewId});
}

void takeBookStandards(SheetStatements &sql, qint64 firstNewId)
{
    sql.exec(u"update GCL as a set bzJJ=b.bzJJ,bzRG=b.bzRG,bzCL=b.bzCL,bzJX=b.bzJX from %1 b "
             "where a.ID>? and a.BH=b.BH"_s.arg(Book),
             {firstNewId});
}

// The formula text of each new row: its quantity, or, in a unit that starts with a number
// ("100m"), the quantity in base units over that number.
void writeFormulas(SheetStatements &sql, const QSqlDatabase &database, qint64 firstNewId)
{
    const auto rows = sql.rows(u"select ID,SL,DW from GCL where ID>?"_s, {firstNewId});
    // One statement prepared for every row.
    QSqlQuery update(database);
    const QString text = u"update GCL set JSS=? where ID=?"_s;
    if (!update.prepare(text))
        throw DatabaseError(databaseFailureText(update.lastError(), text).toStdString());
    for (const QVariantList &row : rows) {
        update.bindValue(0, QuotaRows::quantityFormula(row.at(1).toDouble(), unitDivisor(row.at(2).toString())));
        update.bindValue(1, row.at(0));
        if (!update.exec())
            throw DatabaseError(databaseFailureText(update.lastError(), text).toStdString());
    }
}

// What one import writes with: the job's connection and statements, the kind, the target, the
// roles' columns and the job's progress; position is what the caller is told.
struct ImportWrite {
    SheetStatements &sql;
    const QSqlDatabase &database;
    const ImportKind &kind;
    const ExcelImportTarget &target;
    const QHash<QString, QString> &roles;
    const JobProgress &progress;
    qint64 position = 0;
    qint64 count = 0; // the rows that took a price, or the rows added
    QList<qint64> priceOnlyIds = {};
    QStringList priceOnlyRows = {};
};

// Kind 1 cleaning: rows without a code, name or unit or without a numeric quantity go.
void cleanQuantityRows(SheetStatements &sql, const QHash<QString, QString> &roles)
{
    for (const QString &role : {u"编号"_s, u"项目"_s, u"单位"_s})
        if (roles.contains(role))
            dropEmpty(sql, roles.value(role));
    if (roles.contains(u"数量"_s))
        dropNonNumeric(sql, roles.value(u"数量"_s));
    // A price cell without a number is left empty here, to be the book's or 0 once written.
    for (const QString &role : {u"单价"_s, u"人工"_s, u"材料"_s, u"机械"_s})
        if (roles.contains(role))
            clearNonNumeric(sql, roles.value(role));
}

// One slice of quota rows after the sheet's last order PX: inserted, then their amounts, the
// book's values, the components of the version and the formula text. The new rows are
// those with a rowid above the largest before the slice.
void writeQuotaSlice(ImportWrite &write, const ChosenColumns &chosen, qint64 last, qint64 after, qint64 through)
{
    SheetStatements &sql = write.sql;
    const ExcelImportTarget &target = write.target;
    const qint64 before = lastRowId(sql, u"GCL"_s);
    sql.exec(u"insert into GCL(GCID,ZLB,FLID,HFPX,SJLB%1,PX) select ?,?,?,?,33%2,b.ID+? from %3 b where %4 order by b.ID"_s
                 .arg(joinedAfterComma(chosen.targets), joinedAfterComma(chosen.values), Rows, sliceOf(u"b"_s)),
             {target.GCID, target.ZLB, target.ParentID, target.HFPX, last, after, through});
    const bool withBook = tableExists(sql, u"deB"_s);
    if (withBook)
        takeBookPrices(sql, chosen.targets, before);
    sql.exec(u"update GCL set ZLID=printf('%05d',ID),JJ=coalesce(JJ,0),RG=coalesce(RG,0),CL=coalesce(CL,0),"
             "JX=coalesce(JX,0),HJ=round(SL*coalesce(JJ,0)+0.0000000001,?),bzJJ=coalesce(JJ,0),bzRG=coalesce(RG,0),"
             "bzCL=coalesce(CL,0),bzJX=coalesce(JX,0) where ID>?"_s,
             {target.amountDecimals, before});
    // A quantity at the book's price may make an amount the sheet's own prices did not.
    if (const QVariant row = sql.value(u"select b.XH from GCL g join %1 b on g.PX=b.ID+? where g.ID>? "
                                       "and not abs(g.HJ)<? order by g.ID limit 1"_s.arg(Rows),
                                       {last, before, LargestNumber});
        row.isValid())
        throw DatabaseError(hugeNumberRefusal(row, u"［数量］×［单价］"_s).toStdString());
    if (withBook)
        takeBookStandards(sql, before);
    if (tableExists(sql, u"deRCJF"_s) && tableExists(sql, u"deRCJ"_s))
        sql.exec(u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB,LY,BeiZhu,BZ,DEPX,PX,bzDWYL) "
                 "select d.GCID,d.ID,a.DH,b.MC,b.GG,b.DW,a.DWYL,b.JG,b.SCJG,b.CJLB,b.LY,b.BeiZhu,a.BZ,d.PX,a.PX,a.bzDWYL "
                 "from GCL d,deRCJF a,deRCJ b where a.BH=d.BH and instr(b.LY,?)>0 and a.DH=b.DH "
                 "and d.ID>? order by d.PX,b.CJLB,a.PX"_s,
                 {target.GJZ, before});
    writeFormulas(sql, write.database, before);
}

// The new rows the fee table would leave out: a price, but no labour, material or machine cost
// once the book's prices are in, and not a lump sum.
void findPriceOnlyRows(ImportWrite &write, qint64 last, qint64 firstNewId)
{
    const auto rows = write.sql.rows(u"select g.ID,b.XH from GCL g join %1 b on g.PX=b.ID+? where g.ID>? "
                                     "and coalesce(g.YCFY,0)=0 and g.JJ<>0 and g.RG=0 and g.CL=0 and g.JX=0 "
                                     "order by g.PX"_s.arg(Rows),
                                     {last, firstNewId});
    for (const QVariantList &row : rows) {
        write.priceOnlyIds << row.at(0).toLongLong();
        write.priceOnlyRows << row.at(1).toString();
    }
}

// Quantities (kind 1): new quota rows after the sheet's last, priced from the book where the
// code is one of its quotas, with their components from the library rows of the version.
bool writeQuantities(ImportWrite &write)
{
    SheetStatements &sql = write.sql;
    const qint64 firstNewId = lastRowId(sql, u"GCL"_s);
    cleanQuantityRows(sql, write.roles);
    refuseHugeNumbers(sql, quantityTargets(), write.roles);
    const QString condition = u"GCID=? and ZLB=? and SJLB=33"_s;
    const QVariantList sheet = {write.target.GCID, write.target.ZLB};
    const qint64 last = lastOrder(sql, u"GCL"_s, condition, sheet);
    const ChosenColumns chosen = chooseColumns(quantityTargets(), write.roles);
    const bool withBook = tableExists(sql, u"deB"_s);
    if (withBook)
        copyBookCodes(sql);
    const bool done = forEachSlice(sql, write.progress, [&](qint64 after, qint64 through) {
        writeQuotaSlice(write, chosen, last, after, through);
    });
    if (withBook)
        sql.exec(u"drop table %1"_s.arg(Book));
    write.position = firstNewOrder(sql, u"GCL"_s, condition, sheet, last);
    if (done)
        findPriceOnlyRows(write, last, firstNewId);
    return done;
}

// The table whose market prices kinds 2, 3, 4 and 7 write, and the condition (on alias a)
// that picks the rows of the target.
struct PriceTable {
    QString table;
    QString condition;
    QVariantList values;
};

PriceTable priceTable(const ImportKind &kind, const ExcelImportTarget &target)
{
    switch (kind.kind) {
    case 2: return {u"ZCSB"_s, u"a.GCID=? and a.ZLB=? and a.SJLB=?"_s, {target.GCID, target.ZLB, kind.dataKind}};
    case 3: return {u"pCLJX"_s, u"a.CJLB=? and a.GCID=? and a.ZLB=?"_s, {kind.dataKind, target.GCID, target.ZLB}};
    case 4: return {u"SCB"_s, u"1"_s, {}};
    default: return {u"deRCJ"_s, u"1"_s, {}};
    }
}

// The first required role of the match mode without a column; empty when all have one.
QString missingPriceRole(const ImportKind &kind, const QHash<QString, QString> &roles)
{
    const QStringList required = kind.matchMode == 2 ? QStringList{u"编号"_s, u"价格"_s}
                                                     : QStringList{u"名称"_s, u"规格"_s, u"单位"_s, u"价格"_s};
    for (const QString &role : required)
        if (!roles.contains(role))
            return role;
    return {};
}

// The target rows that take prices, copied with what the match compares (a missing model equals
// an empty one) and keyed on it, so that each slice of sheet rows finds its targets without
// scanning them all. Sheet rows that cannot match go. The match of a sheet row (alias b) with a
// target copy (alias t).
const QString Targets = u"temp.ImportTargets"_s;

QString keyTargets(SheetStatements &sql, const ImportKind &kind, const PriceTable &target,
                   const QHash<QString, QString> &roles)
{
    sql.exec(u"drop table if exists %1"_s.arg(Targets));
    sql.exec(u"create table %1 as select a.ID as TargetID,a.DH,a.MC,coalesce(a.GG,'') as GG,a.DW from %2 a where %3"_s
                 .arg(Targets, target.table, target.condition),
             target.values);
    const QString key = u"create index temp.ImportTargetsKey on ImportTargets(%1)"_s;
    if (kind.matchMode == 2) {
        const QString code = roles.value(u"编号"_s);
        dropEmpty(sql, code);
        sql.exec(key.arg(u"DH"_s));
        return u"t.DH=%1"_s.arg(field(code));
    }
    const QString name = roles.value(u"名称"_s);
    const QString unit = roles.value(u"单位"_s);
    dropEmpty(sql, name);
    dropEmpty(sql, unit);
    sql.exec(key.arg(u"MC,GG,DW"_s));
    return u"t.MC=%1 and t.GG=coalesce(%2,'') and t.DW=%3"_s.arg(field(name), field(roles.value(u"规格"_s)),
                                                                 field(unit));
}

bool writePrices(ImportWrite &write)
{
    SheetStatements &sql = write.sql;
    const PriceTable target = priceTable(write.kind, write.target);
    const QString price = quotedIdentifier(write.roles.value(u"价格"_s));
    // Rows without a price, with one that is no number or with 0 go.
    sql.exec(u"delete from %1 where (case when isnumeric(%2) then cdbl(%2) else 0 end)=0"_s.arg(Rows, price));
    refuseHugeNumbers(sql, {{u"价格"_s, u"SCJG"_s, Value::Number}}, write.roles);
    const QString match = keyTargets(sql, write.kind, target, write.roles);
    write.count = sql.value(u"select count(distinct t.TargetID) from %1 b join %2 t on %3"_s.arg(Rows, Targets, match))
                      .toLongLong();
    const QString update = u"update %1 as a set SCJG=m.Price from (select t.TargetID,cdbl(b.%2) as Price from %3 b "
                           "join %4 t on %5 where %6) m where a.ID=m.TargetID"_s.arg(target.table, price, Rows, Targets,
                                                                                  match, sliceOf(u"b"_s));
    const bool done = forEachSlice(sql, write.progress,
                                   [&](qint64 after, qint64 through) { sql.exec(update, {after, through}); });
    sql.exec(u"drop table %1"_s.arg(Targets));
    return done;
}

// Kind 3: the amounts of the page's rows at both prices, their differences, and a new total row.
void recomputePriceList(SheetStatements &sql, const ImportKind &kind, const ExcelImportTarget &target)
{
    const QString condition = u"CJLB=? and GCID=? and ZLB=?"_s;
    const QVariantList rows = {kind.dataKind, target.GCID, target.ZLB};
    const int total = kind.dataKind * 10 + 9;
    sql.exec(u"update pCLJX set HJG=round(SL*JG+0.0000000001,?),HSCJG=round(SL*SCJG+0.0000000001,?) where "_s
                 + condition,
             QVariantList{target.amountDecimals, target.amountDecimals} + rows);
    sql.exec(u"update pCLJX set JDJ=round(SCJG-JG,?),JHJ=round(HSCJG-HJG,?) where "_s + condition,
             QVariantList{target.priceDecimals, target.amountDecimals} + rows);
    sql.exec(u"delete from pCLJX where GCID=? and ZLB=? and CJLB=?"_s, {target.GCID, target.ZLB, total});
    sql.exec(u"insert into pCLJX(GCID,ZLB,MC,HJG,HSCJG,JHJ,CJLB) "
             "select ?,?,'合计',coalesce(sum(HJG),0),coalesce(sum(HSCJG),0),coalesce(sum(JHJ),0),? from pCLJX where "_s
                 + condition,
             QVariantList{target.GCID, target.ZLB, total} + rows);
}

// Kinds 5 and 6: cleaning of the list columns; header rows whose unit reads 单位 go.
void cleanListRows(SheetStatements &sql, const QHash<QString, QString> &roles)
{
    for (const QString &role : {u"名称"_s, u"单位"_s})
        if (roles.contains(role))
            dropEmpty(sql, roles.value(role));
    for (const QString &role : {u"数量"_s, u"价格"_s, u"单重"_s, u"包装系数"_s, u"损耗(%)"_s, u"ppbz"_s})
        if (roles.contains(role))
            zeroNonNumeric(sql, roles.value(role));
    if (roles.contains(u"单位"_s))
        sql.exec(u"delete from %1 where %2='单位'"_s.arg(Rows, quotedIdentifier(roles.value(u"单位"_s))));
}

// Kind 5: new library rows after the library's last; the former last PX.
bool writeLibraryRows(ImportWrite &write)
{
    SheetStatements &sql = write.sql;
    cleanListRows(sql, write.roles);
    refuseHugeNumbers(sql, listTargets(5), write.roles);
    const qint64 last = lastOrder(sql, u"SCB"_s, u"1"_s, {});
    write.count = sql.value(u"select count(*) from %1"_s.arg(Rows)).toLongLong();
    const ChosenColumns chosen = chooseColumns(listTargets(5), write.roles);
    const QString insert = u"insert into SCB(%1PX) select %2b.ID+? from %3 b where %4 order by b.ID"_s.arg(
        chosen.targets.isEmpty() ? QString() : chosen.targets.join(u',') + u',',
        chosen.values.isEmpty() ? QString() : chosen.values.join(u',') + u',', Rows, sliceOf(u"b"_s));
    write.position = last;
    return forEachSlice(sql, write.progress,
                        [&](qint64 after, qint64 through) { sql.exec(insert, {last, after, through}); });
}

// Kind 6: new main-material (33) or equipment (43) rows of one division after that kind's last.
bool writeListRows(ImportWrite &write)
{
    SheetStatements &sql = write.sql;
    const ExcelImportTarget &target = write.target;
    cleanListRows(sql, write.roles);
    refuseHugeNumbers(sql, listTargets(6), write.roles);
    const QString condition = u"GCID=? and ZLB=? and SJLB=?"_s;
    const QVariantList list = {target.GCID, target.ZLB, write.kind.dataKind};
    const qint64 last = lastOrder(sql, u"ZCSB"_s, condition, list);
    const ChosenColumns chosen = chooseColumns(listTargets(6), write.roles);
    const QString insert =
        u"insert into ZCSB(GCID,ZLB,FLID,HFPX,SJLB%1,PX) select ?,?,?,?,?%2,b.ID+? from %3 b where %4 order by b.ID"_s
            .arg(joinedAfterComma(chosen.targets), joinedAfterComma(chosen.values), Rows, sliceOf(u"b"_s));
    const bool done = forEachSlice(sql, write.progress, [&](qint64 after, qint64 through) {
        const qint64 before = lastRowId(sql, u"ZCSB"_s);
        sql.exec(insert, {target.GCID, target.ZLB, target.ParentID, target.HFPX, write.kind.dataKind, last, after,
                          through});
        sql.exec(u"update ZCSB set ZLID=printf('%05d',ID) where ID>?"_s, {before});
    });
    write.position = firstNewOrder(sql, u"ZCSB"_s, condition, list, last);
    return done;
}

// False when the job was cancelled.
bool writeByKind(ImportWrite &write)
{
    switch (write.kind.kind) {
    case 1: return writeQuantities(write);
    case 5: return writeLibraryRows(write);
    case 6: return writeListRows(write);
    default: break;
    }
    if (!writePrices(write))
        return false;
    if (write.kind.kind == 3)
        recomputePriceList(write.sql, write.kind, write.target);
    return true;
}

// A database file attached to a connection, and the alias it is attached under.
struct AttachedFile {
    QString alias;
    QString path;
};

// What the job needs of the window's side, copied before it starts: the job shares no object
// with the window while it runs.
struct ImportRequest {
    ImportKind kind;
    ExcelImportTarget target;
    QHash<QString, QString> roles;
    QList<qint64> selectedIds;
    QString mainFile;
    QList<AttachedFile> attached; // the target connection's own, and the scratch database
};

// The files of the target connection: its main file and those attached to it (the libraries a
// quantity sheet links in), so that the job's connection reaches the same tables by their names.
bool readTargetFiles(const QSqlDatabase &target, ImportRequest &request, QString *error)
{
    QSqlQuery query(target);
    if (!runStatement(query, u"pragma database_list"_s, {}, error))
        return false;
    while (query.next()) {
        const QString alias = query.value(1).toString();
        const QString path = query.value(2).toString();
        if (alias == u"main")
            request.mainFile = path;
        else if (alias != u"temp" && !path.isEmpty())
            request.attached.append({quotedIdentifier(alias), path});
    }
    return true;
}

// The job's work: the target's files on a connection of its own, attached outside the
// transaction, which then writes the target as one unit; a cancel rolls it back.
bool writeOnJob(JobContext &job, const ImportRequest &request, ExcelImportOutcome &outcome, QString *error)
{
    const QSqlDatabase database = job.openDatabase(request.mainFile, error);
    if (!database.isOpen())
        return false;
    std::vector<std::unique_ptr<AttachedDatabase>> attached;
    for (const AttachedFile &file : request.attached) {
        attached.push_back(std::make_unique<AttachedDatabase>(database, file.path, file.alias));
        if (!attached.back()->attached()) {
            *error = attached.back()->error();
            return false;
        }
    }
    const JobProgress progress = job.progress();
    return runInTransaction(
        database,
        [&] {
            SheetStatements sql(database);
            copyRows(sql, request.selectedIds);
            ImportWrite write{sql, database, request.kind, request.target, request.roles, progress};
            if (!writeByKind(write))
                return false;
            outcome.position = write.position;
            outcome.count = write.count;
            outcome.priceOnlyIds = write.priceOnlyIds;
            outcome.priceOnlyRows = write.priceOnlyRows;
            sql.exec(u"drop table %1"_s.arg(Rows));
            return true;
        },
        error);
}

} // namespace

QHash<QString, QString> columnsByRole(const QStringList &letters, const QStringList &titles)
{
    QHash<QString, QString> roles;
    for (qsizetype column = 0; column < letters.size() && column < titles.size(); ++column) {
        const QString role = roleOfTitle(titles.at(column));
        if (!role.isEmpty())
            roles.insert(role, letters.at(column));
    }
    return roles;
}

ExcelImportOutcome writeExcelImport(const ExcelImportSession &session, const ExcelImportTarget &target,
                                    const QList<qint64> &selectedIds)
{
    ExcelImportOutcome outcome;
    const ImportKind &kind = session.kind();
    if (kind.kind < 1 || kind.kind > 7 || !session.hasTable())
        return outcome;
    ImportRequest request{kind, target, columnsByRole(session.letters(), session.titles()), selectedIds, {}, {}};
    const bool priceKind = kind.kind == 2 || kind.kind == 3 || kind.kind == 4 || kind.kind == 7;
    if (const QString missing = priceKind ? missingPriceRole(kind, request.roles) : QString(); !missing.isEmpty()) {
        outcome.refused = true;
        outcome.message = u"请选择［"_s + missing + u"］列。"_s;
        return outcome;
    }
    if (!readTargetFiles(session.target(), request, &outcome.message))
        return outcome;
    request.attached.append({ScratchAlias, session.scratchPath()});
    ExcelImportOutcome written;
    const JobStatus status = runJob(
        u"正在读入Excel数据，请稍候..."_s,
        [&](JobContext &job, QString *error) { return writeOnJob(job, request, written, error); },
        &outcome.message);
    outcome.written = status == JobStatus::Succeeded;
    outcome.cancelled = status == JobStatus::Cancelled;
    if (outcome.written) {
        outcome.position = written.position;
        outcome.count = written.count;
        outcome.priceOnlyIds = written.priceOnlyIds;
        outcome.priceOnlyRows = written.priceOnlyRows;
    }
    if (outcome.cancelled)
        outcome.message.clear();
    return outcome;
}

bool makeLumpSums(const QSqlDatabase &database, const QList<qint64> &ids, QString *error)
{
    QVariantList values;
    for (qint64 id : ids)
        values << id;
    QSqlQuery query(database);
    return runStatement(query,
                        u"update GCL set YCFY=1 where ID in (%1)"_s.arg(QStringList(values.size(), u"?"_s).join(u',')),
                        values, error);
}

QString writtenMessage(int kind, const ExcelImportOutcome &outcome)
{
    switch (kind) {
    case 2:
    case 3:
    case 4:
    case 7:
        return outcome.count == 0 ? u"读入完成：Excel中没有与之对应的记录，价格未更新。"_s
                                  : u"读入完成：%1条记录的价格已更新。"_s.arg(outcome.count);
    case 5: return u"读入完成：添加了%1条记录。"_s.arg(outcome.count);
    default: return {};
    }
}
