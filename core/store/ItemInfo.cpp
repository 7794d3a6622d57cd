/*
 * Converts between register rows and the "info.ini" index in both directions. SaveItemInfo selects
 * register rows, groups each project row with the sub-project rows after it, and hands the list to
 * write, which numbers sections from 1 and fills each through writeProject. read loads a folder's
 * index and walks the numbered sections until one is missing; readProject checks each section and
 * either yields a project or a reason it was refused. valueText and registerValue are the two
 * directions of value conversion, register to index text and index text to register.
 */
#include "core/store/ItemInfo.h"

#include "core/data/FileNames.h"
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "core/register/ProjectRegister.h"
#include "core/settings/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <cmath>
#include <optional>

namespace {

using RegisterRows::ItemRow;

// Keys of a project section (besides XMLJ) and the register columns they carry.
const QList<std::pair<QString, QString>> ProjectKeys = {
    {QStringLiteral("GCPC"), QStringLiteral("GCPC")}, {QStringLiteral("GCMC"), QStringLiteral("GCMC")},
    {QStringLiteral("GCBH"), QStringLiteral("GCBH")}, {QStringLiteral("YSLX"), QStringLiteral("YSLX")},
    {QStringLiteral("GCZJ"), QStringLiteral("GCZJ")}, {QStringLiteral("GCLX"), QStringLiteral("GCLX")},
    {QStringLiteral("BZDW"), QStringLiteral("BZDW")}, {QStringLiteral("BZR"), QStringLiteral("BZR")},
    {QStringLiteral("BZRQ"), QStringLiteral("BZRQ")}, {QStringLiteral("XMBB1"), QStringLiteral("WJBB1")},
    {QStringLiteral("XMBB2"), QStringLiteral("WJBB2")}};
// Numbered keys of a sub-project (besides ZLID).
const QStringList SubProjectKeys = {QStringLiteral("GCMC"), QStringLiteral("YSLX"), QStringLiteral("GCZJ"),
                                    QStringLiteral("GCLX"), QStringLiteral("BZDW"), QStringLiteral("BZR"),
                                    QStringLiteral("BZRQ"), QStringLiteral("WJBB1"), QStringLiteral("WJBB2")};

QString numbered(const QString &key, int number)
{
    // The number is zero-padded to at least two digits: ("GCMC", 3) gives "GCMC03"; 100 gives
    // "GCMC100".
    return key + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// A register value as the index writes it: costs as the shortest decimal text, dates as
// YYYY-MM-DD.
QString valueText(const QString &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    if (column == u"GCZJ")
        return QString::number(value.toDouble(), 'g', 15);
    if (column == u"BZRQ") {
        const QDateTime moment = value.toDateTime();
        // A value that does not convert to a date-time keeps the first ten characters of its text.
        return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-dd")) : value.toString().left(10);
    }
    return value.toString();
}

// An index value as the register stores it: costs as numbers (0 when missing), a missing date
// as now; nothing for a cost that is not a finite number.
std::optional<QVariant> registerValue(const QString &column, const QString &text)
{
    if (column == u"GCZJ") {
        bool number = false;
        const double cost = text.toDouble(&number);
        if (text.isEmpty())
            return 0.0;
        if (!number || !std::isfinite(cost))
            return std::nullopt;
        return cost;
    }
    if (column == u"BZRQ" && text.isEmpty())
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return text;
}

// Sets the row's column from the index's text; false when it is no value the register takes.
bool setFromIndex(ItemRow &row, const QString &column, const QString &text)
{
    const std::optional<QVariant> value = registerValue(column, text);
    // On refusal the row is left unchanged; the caller then abandons the whole section.
    if (value)
        row.setValue(column, *value);
    return value.has_value();
}

void writeProject(IniFile &ini, int number, const ItemInfo::IndexedProject &project)
{
    const QString section = ItemInfo::sectionName(number);
    for (const auto &[key, column] : ProjectKeys)
        ini.writeString(section, key, valueText(column, project.item.header.value(column)));
    ini.writeString(section, QStringLiteral("XMLJ"), project.fileName);
    // Sub-projects are numbered from 01 in list order; ZLID is padded to three digits, so ID 7 is
    // written as "007" and 1234 as "1234".
    int sub = 0;
    for (const ItemRow &row : project.item.subProjects) {
        ++sub;
        ini.writeString(section, numbered(QStringLiteral("ZLID"), sub), QStringLiteral("%1").arg(row.id, 3, 10, QLatin1Char('0')));
        for (const QString &key : SubProjectKeys)
            ini.writeString(section, numbered(key, sub), valueText(key, row.value(key)));
    }
}

// A file name an index may name: a plain project-file name without control characters.
bool isProjectFileName(const QString &name)
{
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    return FileNames::isPlainFileName(name) && !name.startsWith(QLatin1Char('.')) && !name.contains(control)
        && name.endsWith(QStringLiteral(".kova"), Qt::CaseInsensitive);
}

// Reads one section; why it was left out when it names anything but a file of folder.
QString readProject(const IniFile &ini, const QString &section, const QString &folder, ItemInfo::IndexedProject *project)
{
    project->fileName = ini.readString(section, QStringLiteral("XMLJ"));
    if (!isProjectFileName(project->fileName))
        return QStringLiteral("［%1］不是工程文件名").arg(project->fileName);
    // The name is resolved inside folder, and the check passes only for an existing regular file.
    if (!QFileInfo(QDir(folder).filePath(project->fileName)).isFile())
        return QStringLiteral("缺少工程文件［%1］").arg(project->fileName);
    const QString notANumber = QStringLiteral("［%1］的造价不是有效的数字").arg(project->fileName);
    ItemRow header = RegisterRows::emptyRow(0, 0);
    for (const auto &[key, column] : ProjectKeys) {
        if (!setFromIndex(header, column, ini.readString(section, key)))
            return notANumber;
    }
    project->item.header = header;
    // At least three digits as written, more for an ID of 1000 or above.
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9]{1,9}$"));
    QSet<int> ids;
    // The list ends at the first number whose GCMC is empty, so later sub-projects after a
    // nameless one are not read.
    for (int sub = 1; !ini.readString(section, numbered(QStringLiteral("GCMC"), sub)).isEmpty(); ++sub) {
        const QString id = ini.readString(section, numbered(QStringLiteral("ZLID"), sub));
        // At most nine digits keeps toInt within int range; "007" reads as 7, while 0 and a repeat
        // of an earlier ID refuse the section.
        if (!plainNumber.match(id).hasMatch() || id.toInt() == 0 || ids.contains(id.toInt()))
            return QStringLiteral("［%1］的分项编号［%2］无效").arg(project->fileName, id);
        ids.insert(id.toInt());
        // The position within the section is passed as the row's second argument.
        ItemRow row = RegisterRows::emptyRow(id.toInt(), sub);
        for (const QString &key : SubProjectKeys) {
            if (!setFromIndex(row, key, ini.readString(section, numbered(key, sub))))
                return notANumber;
        }
        project->item.subProjects.append(row);
    }
    return {};
}

} // namespace

namespace ItemInfo {

QString sectionName(int number)
{
    return QStringLiteral("工程%1").arg(number, 3, 10, QLatin1Char('0'));
}

bool write(const QList<IndexedProject> &projects, const QString &iniPath, QString *error)
{
    IniFile ini(iniPath);
    // The first project becomes section "工程001".
    for (qsizetype n = 0; n < projects.size(); ++n)
        writeProject(ini, static_cast<int>(n + 1), projects.at(n));
    if (ini.save())
        return true;
    *error = QStringLiteral("无法写入［%1］").arg(iniPath);
    return false;
}

bool SaveItemInfo(const QSqlDatabase &system, const QList<int> &ids, bool whole, const QString &iniPath, QString *error)
{
    // With whole, a row qualifies when it shares its FLID with a listed row, which covers every
    // row of those projects. Otherwise it qualifies when its ZLID matches a listed row's ZLID (the
    // row itself) or a listed row's FLID (the project row of a listed sub-project).
    const QString condition = whole ? QStringLiteral("a.FLID=b.FLID") : QStringLiteral("(a.ZLID=b.ZLID or a.ZLID=b.FLID)");
    const QString sql = QStringLiteral("select ZLID,FLID,XMLJ,FXPX,%1 from glXMGL a where exists(select 1 from glXMGL b "
                                       "where b.ID in (%2) and %3) order by PX,FXPX")
                            .arg(RegisterRows::copiedColumns().join(QLatin1Char(',')), placeholderList(ids.size()), condition);
    QVariantList values;
    for (int id : ids)
        values.append(id);
    QSqlQuery query(system);
    query.setForwardOnly(true);
    if (!runStatement(query, sql, values, error))
        return false;
    QList<IndexedProject> projects;
    while (query.next()) {
        ItemRow row{ProjectRegister::jbxxIdOfKey(query.value(0).toString()), query.value(3), {}};
        // The copied columns follow the four fixed ones, so they are read from column 4 onward in
        // copiedColumns order.
        for (qsizetype i = 0; i < RegisterRows::copiedColumns().size(); ++i)
            row.values.append(query.value(static_cast<int>(4 + i)));
        // A row whose ZLID equals its FLID is a project row and starts a new entry, named by the
        // file part of its stored path. Every other row joins the last entry, which relies on the
        // ordering putting each project row ahead of its sub-projects; a sub-project row that
        // comes before any project row is dropped.
        if (query.value(0) == query.value(1))
            projects.append({QFileInfo(TDM::XDToZD(query.value(2).toString())).fileName(), {{}, row, {}}});
        else if (!projects.isEmpty())
            projects.last().item.subProjects.append(row);
    }
    return write(projects, iniPath, error);
}

Index read(const QString &folder)
{
    Index index;
    const QString path = QDir(folder).filePath(FileName);
    IniFile ini(path);
    // A missing or unloadable file leaves found false and the lists empty.
    if (!QFileInfo(path).isFile() || !ini.load())
        return index;
    index.found = true;
    // Numbering must be contiguous: with sections 001, 002 and 004, only the first two are read.
    for (int number = 1; ini.containsSection(sectionName(number)); ++number) {
        IndexedProject project;
        // A refused section is recorded and the scan goes on to the next number.
        const QString refusal = readProject(ini, sectionName(number), folder, &project);
        if (refusal.isEmpty())
            index.projects.append(project);
        else
            index.refused.append(refusal);
    }
    return index;
}

} // namespace ItemInfo
