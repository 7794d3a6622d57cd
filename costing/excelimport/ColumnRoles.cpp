/*
 * Maps an Excel sheet's header cells to the column roles an import reads, and builds and reads the
 * column titles that carry those roles. Each import kind has a keyword table, and a column's role
 * is the first row of that table one of whose keywords equals a whole header cell; kinds 5 and 6
 * filter one shared list table, by its library flag or by pass. Titles take the form
 * letters|role↓: columnTitle builds them, roleOfTitle reads them back, and keepEachRoleOnce uses
 * it to leave each role on the last column that has it. detectionKeywords gathers every keyword,
 * so the caller can fetch only the cells that could match.
 */
#include "costing/excelimport/ColumnRoles.h"

#include <QList>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One role with the cell texts that give it, tried in the order listed.
struct RoleKeywords {
    QString role;
    QStringList keywords;
};
using KeywordTable = QList<RoleKeywords>;

const KeywordTable &quantityKeywords()
{
    // Row order decides between roles: cells matching a keyword of an earlier row and one of a
    // later row get the earlier row's role.
    static const KeywordTable table = {
        {u"编号"_s, {u"编制依据"_s, u"编号"_s}}, {u"项目"_s, {u"项目名称"_s, u"项目"_s}},
        {u"单位"_s, {u"单位"_s}},                 {u"数量"_s, {u"数量"_s}},
        {u"单价"_s, {u"定额基价"_s, u"单价"_s}}, {u"人工"_s, {u"人工费"_s, u"人工"_s}},
        {u"材料"_s, {u"材料费"_s, u"材料"_s}},   {u"机械"_s, {u"机械费"_s, u"机械"_s}},
        {u"备注"_s, {u"备注"_s}}};
    return table;
}

const QStringList &priceKeywords()
{
    // Shared by both price tables, so matching by name and matching by code recognise the same
    // price headings.
    static const QStringList keywords = {u"市场价格"_s, u"市场价"_s, u"价格"_s, u"单价|市场价"_s};
    return keywords;
}

const KeywordTable &priceByNameKeywords()
{
    static const KeywordTable table = {{u"名称"_s, {u"材料名称"_s, u"名称"_s}},
                                       {u"规格"_s, {u"规格型号"_s, u"规格程式"_s, u"规格"_s}},
                                       {u"单位"_s, {u"单位"_s}},
                                       {u"价格"_s, priceKeywords()}};
    return table;
}

const KeywordTable &priceByCodeKeywords()
{
    // Matching by code needs only a code column and a price column.
    static const KeywordTable table = {{u"编号"_s, {u"编号"_s, u"代号"_s}}, {u"价格"_s, priceKeywords()}};
    return table;
}

// The rows of the library and list keyword table, each with the pass it belongs to in kind 6
// (0: not in kind 6) and whether kind 5 tests it.
struct ListKeywords {
    RoleKeywords keywords;
    // The kind 6 pass (1 to 3) that tests this row, or 0 when kind 6 never tests it.
    int listPass;
    // Whether kind 5 tests the row; the 数量 and 备注 rows are the ones it skips.
    bool library;
};

const QList<ListKeywords> &listKeywords()
{
    // The 设备 row has pass 0, so only kind 5 can give that role.
    static const QList<ListKeywords> table = {
        {{u"编号"_s, {u"编号"_s, u"编码"_s, u"代号"_s}}, 1, true},
        {{u"名称"_s, {u"名称"_s, u"材料名称"_s, u"设备名称"_s}}, 1, true},
        {{u"规格"_s, {u"规格"_s, u"规格程式"_s, u"规格型号"_s, u"取定规格"_s}}, 1, true},
        {{u"单位"_s, {u"单位"_s}}, 1, true},
        {{u"数量"_s, {u"数量"_s}}, 1, false},
        {{u"价格"_s, {u"单价"_s, u"价格"_s, u"市场价格"_s, u"市场价"_s}}, 1, true},
        {{u"单重"_s, {u"单重"_s}}, 2, true},
        {{u"包装系数"_s, {u"包装系数"_s, u"运输|系数"_s}}, 2, true},
        {{u"运输分类"_s, {u"运输分类"_s, u"运输|分类"_s}}, 2, true},
        {{u"损耗(%)"_s, {u"损耗(%)"_s, u"损耗%"_s}}, 2, true},
        {{u"设备"_s, {u"设备"_s}}, 0, true},
        {{u"供给方"_s, {u"来源"_s, u"供给方"_s}}, 3, true},
        {{u"备注"_s, {u"备注"_s}}, 3, false},
        {{u"总类"_s, {u"总类"_s}}, 3, true},
        {{u"CLYT"_s, {u"CLYT"_s}}, 3, true},
        {{u"Ini"_s, {u"Ini"_s}}, 3, true},
        {{u"ppbz"_s, {u"ppbz"_s}}, 3, true}};
    return table;
}

// Copies out, in table order, the role rows that keep accepts for the given pass; a filter may
// ignore the pass, as kind 5 and detectionKeywords do.
KeywordTable listKeywordsWhere(bool (*keep)(const ListKeywords &, int), int pass)
{
    KeywordTable table;
    for (const ListKeywords &row : listKeywords())
        if (keep(row, pass))
            table << row.keywords;
    return table;
}

// The first role of the table (in table order, keywords in their order) one of whose keywords
// equals a whole cell.
QString firstMatch(const KeywordTable &table, const QStringList &cells)
{
    // Example: with cells {"单位", "名称"} and the name-price table, the 名称 row is tried first and
    // wins, even though 单位 also matches.
    for (const RoleKeywords &row : table)
        for (const QString &keyword : row.keywords)
            if (cells.contains(keyword))
                return row.role;
    return {};
}

// Main-material rows of kind 6 run three passes, equipment rows skip the second; a later
// pass that matches replaces the role an earlier one gave.
QString detectListRole(const ImportKind &kind, const QStringList &cells)
{
    QString role;
    for (int pass = 1; pass <= 3; ++pass) {
        // Every data kind other than 33 skips pass 2, not only 43.
        if (pass == 2 && kind.dataKind != 33)
            continue;
        const QString found = firstMatch(
            listKeywordsWhere([](const ListKeywords &row, int p) { return row.listPass == p; }, pass), cells);
        // An empty result keeps the earlier role, so a pass 3 match overrides a pass 1 match but a
        // pass 3 miss does not clear it.
        if (!found.isEmpty())
            role = found;
    }
    return role;
}

bool isPriceKind(int kind)
{
    // The four kinds that import market prices share the price tables, chosen by match mode.
    return kind == 2 || kind == 3 || kind == 4 || kind == 7;
}

QString roleOfCells(const ImportKind &kind, const QStringList &cells)
{
    if (kind.kind == 1)
        return firstMatch(quantityKeywords(), cells);
    if (isPriceKind(kind.kind))
        return firstMatch(kind.matchMode == 2 ? priceByCodeKeywords() : priceByNameKeywords(), cells);
    if (kind.kind == 5)
        return firstMatch(listKeywordsWhere([](const ListKeywords &row, int) { return row.library; }, 0), cells);
    if (kind.kind == 6)
        return detectListRole(kind, cells);
    // Any kind outside 1 to 7 gets no role.
    return {};
}

} // namespace

QString columnLetters(int column)
{
    QString letters;
    // Bijective base 26: subtracting 1 maps each digit to 0..25. Example: 28 gives (27 % 26) = 1,
    // "B", then n = 27 / 26 = 1 gives "A", so "AB". A column of zero or less gives an empty
    // string.
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QStringList roleWords(const ImportKind &kind)
{
    if (kind.kind == 1)
        return {u"编号"_s, u"项目"_s, u"单位"_s, u"数量"_s, u"单价"_s, u"人工"_s, u"材料"_s, u"机械"_s, u"备注"_s};
    if (isPriceKind(kind.kind))
        return kind.matchMode == 2 ? QStringList{u"编号"_s, u"价格"_s}
                                   : QStringList{u"名称"_s, u"规格"_s, u"单位"_s, u"价格"_s};
    // Kind 5 offers the library roles except CLYT, Ini and ppbz, which detection can still give.
    if (kind.kind == 5)
        return {u"编号"_s, u"名称"_s, u"规格"_s,   u"单位"_s,   u"价格"_s, u"单重"_s,
                u"包装系数"_s, u"运输分类"_s, u"损耗(%)"_s, u"设备"_s, u"供给方"_s, u"总类"_s};
    // Equipment rows of kind 6 offer none of the pass 2 roles (单重 to 损耗(%)), in line with
    // detectListRole skipping that pass for them.
    if (kind.kind == 6 && kind.dataKind == 43)
        return {u"编号"_s, u"名称"_s, u"规格"_s, u"单位"_s, u"数量"_s, u"价格"_s, u"供给方"_s, u"备注"_s};
    if (kind.kind == 6)
        return {u"编号"_s, u"名称"_s, u"规格"_s,     u"单位"_s,     u"数量"_s,   u"价格"_s,
                u"单重"_s, u"包装系数"_s, u"运输分类"_s, u"损耗(%)"_s, u"供给方"_s, u"备注"_s};
    return {};
}

QString detectRole(const ImportKind &kind, const QStringList &cells, const QString &titleAbove)
{
    const QString role = roleOfCells(kind, cells);
    // The list and price tables' 价格 and the quantity table's 单价 both count as price roles.
    const bool price = role == u"价格" || role == u"单价";
    // Example: a column whose own cell reads 市场价 under a title containing 合价 gets no role, while
    // the same cell under 单价 keeps 价格.
    return price && titleAbove.contains(u"合价"_s) ? QString() : role;
}

QString titleAbove(const QStringList &rowAbove, int column)
{
    // Column is a 0-based index; the scan starts at it, clamped to the row's last cell, and walks
    // left. Example: {"合价", "", ""} with column 2 gives 合价; an empty row gives an empty title.
    for (int at = std::min(column, int(rowAbove.size()) - 1); at >= 0; --at) {
        const QString cell = rowAbove.at(at).trimmed();
        if (!cell.isEmpty())
            return cell;
    }
    return {};
}

void keepEachRoleOnce(QStringList &titles)
{
    QSet<QString> given;
    // Walks from the right, so the last column with a role keeps it and the earlier ones lose it.
    for (qsizetype column = titles.size() - 1; column >= 0; --column) {
        const QString role = roleOfTitle(titles.at(column));
        if (role.isEmpty())
            continue;
        // A repeated role is cleared by rebuilding the title from its letters (the part before
        // '|') with no role.
        if (given.contains(role))
            titles[column] = columnTitle(titles.at(column).section(u'|', 0, 0), QString());
        else
            given.insert(role);
    }
}

QStringList detectionKeywords(const ImportKind &kind)
{
    KeywordTable table;
    // Kinds 5 and 6 gather keywords from every list row whatever its pass or library flag, so some
    // fetched cells give no role; roleOfCells then filters them per kind.
    if (kind.kind == 1)
        table = quantityKeywords();
    else if (isPriceKind(kind.kind))
        table = kind.matchMode == 2 ? priceByCodeKeywords() : priceByNameKeywords();
    else if (kind.kind == 5 || kind.kind == 6)
        table = listKeywordsWhere([](const ListKeywords &, int) { return true; }, 0);
    QStringList keywords;
    for (const RoleKeywords &row : std::as_const(table))
        keywords << row.keywords;
    // Keywords shared by several roles, such as 单位 or the price headings, appear only once in the
    // result.
    keywords.removeDuplicates();
    return keywords;
}

QString schemeFileName(const ImportKind &kind)
{
    QString subject;
    // Kinds 2, 3 and 6 pick their file by data kind; a kind outside 1 to 7 gives an empty name.
    switch (kind.kind) {
    case 1: subject = u"工程量"_s; break;
    case 2: subject = kind.dataKind == 43 ? u"设备汇总_导入市场价"_s : u"主材汇总_导入市场价"_s; break;
    case 3: subject = kind.dataKind == 5 ? u"机械汇总_导入市场价"_s : u"材料汇总_导入市场价"_s; break;
    case 4: subject = u"维护设备材料库_导入市场价"_s; break;
    case 5: subject = u"设备材料库"_s; break;
    case 6: subject = kind.dataKind == 43 ? u"设备汇总"_s : u"主材汇总"_s; break;
    case 7: subject = u"维护人材机_导入市场价"_s; break;
    default: return {};
    }
    return u"读Excel方案("_s + subject + u").dat"_s;
}

QString columnTitle(const QString &letters, const QString &role)
{
    // Example: "C" and "单价" give "C|单价↓"; an empty role gives "C|↓".
    return letters + u'|' + role + u'↓';
}

QString roleOfTitle(const QString &title)
{
    // The role is everything after the first '|', less a trailing ↓; a title without '|' has none.
    const qsizetype bar = title.indexOf(u'|');
    if (bar < 0)
        return {};
    QString role = title.mid(bar + 1);
    if (role.endsWith(u'↓'))
        role.chop(1);
    return role;
}
