/*
 * Reads and writes a sub-project's basic information in the project database: the header row and
 * JBXX fields, the GCCS name-value parameters, and the GCFJ attachments, along with the page
 * layout that a sub-project's kind and engineering choose. The writes skip rows that already hold
 * the value, so saving unchanged data leaves the database unchanged. Parameters are stored as
 * text: numbers go through joinNumbers and splitNumbers, and applyParameter maps each name onto a
 * SubProjectParameters field. Attachments are stored whole as bytes and written back out under a
 * bare file name, and isRunnable lets the caller tell apart files that the desktop would execute
 * rather than show.
 */
#include "workbench/project/ProjectInfo.h"

#include "core/data/FileSizeText.h"
#include "core/settings/IniFile.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/ColumnUpdates.h"
#include "core/data/KeptStatements.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

namespace {

QString trimmedText(const QVariant &value)
{
    return value.toString().trimmed();
}

void applyParameter(SubProjectParameters &parameters, const QString &name, const QString &value)
{
    // Rows arrive in ID order, so a name seen twice keeps its last value, and unknown names are
    // ignored; a present xxJGTZ row, even an empty one, is what makes priceAdjustment set, and a
    // scale that is not a number reads as 0.
    if (name == QLatin1String("xxJSGM"))
        parameters.scale = value.toDouble();
    else if (name == QLatin1String("xxJGTZ"))
        parameters.priceAdjustment = value;
    else if (name == QLatin1String("xxDYDJ"))
        parameters.voltage = value;
    else if (name == QLatin1String("xxDQLB"))
        parameters.region = value;
    else if (name == QLatin1String("xxGCLB"))
        parameters.category = value;
    else if (name == QLatin1String("xxTSDQ"))
        parameters.specialArea = value;
    else if (name == QLatin1String("xxGDYL"))
        ProjectInfo::splitNumbers(value, parameters.haul.data(), qsizetype(parameters.haul.size()));
    else if (name == QLatin1String("xxDXBL"))
        ProjectInfo::splitNumbers(value, parameters.terrain.data(), qsizetype(parameters.terrain.size()));
}

// Extensions of files that the desktop runs when asked to open them.
const QStringList RunnableSuffixes = {
    QStringLiteral("desktop"), QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"),
    QStringLiteral("cmd"),     QStringLiteral("msi"), QStringLiteral("sh"),  QStringLiteral("run"),
    QStringLiteral("appimage"), QStringLiteral("jar"), QStringLiteral("bin"), QStringLiteral("py"),
    QStringLiteral("pl"),      QStringLiteral("vbs"), QStringLiteral("ps1"), QStringLiteral("lnk")};

} // namespace

// Only 技改工程 gets the demolition page, and it gets the building page only for 变电工程 or 通信工程. The
// caption is chosen in order, with 检修工程 winning over any engineering; for example, 技改工程 with 架空线路
// gives a demolition page, no building page, 架空工程量, and the km label. The kVA label is used only
// for 变电工程.
PageLayout pageLayout(const QString &kind, const QString &engineering)
{
    const bool renovation = kind == QStringLiteral("技改工程");
    const bool substation = engineering == QStringLiteral("变电工程");
    PageLayout layout;
    layout.demolitionPage = renovation;
    layout.buildingPage = renovation && (substation || engineering == QStringLiteral("通信工程"));
    if (kind == QStringLiteral("检修工程"))
        layout.installationCaption = QStringLiteral("检修工程量");
    else if (engineering == QStringLiteral("架空线路"))
        layout.installationCaption = QStringLiteral("架空工程量");
    else if (engineering == QStringLiteral("电缆线路"))
        layout.installationCaption = QStringLiteral("电缆工程量");
    else
        layout.installationCaption = QStringLiteral("安装工程量");
    layout.scaleLabel = substation ? QStringLiteral("建设规模        kVA") : QStringLiteral("建设规模        km");
    return layout;
}

namespace ProjectInfo {

// The delete removes a row whose value differs (is not also matches NULL against a value) and
// every duplicate except the lowest rowid; the insert then adds a row only when none is left. Two
// equal rows lose the later one and nothing is inserted; one differing row is deleted and the new
// value is inserted.
bool saveParameter(QSqlQuery &query, int gcid, const QString &name, const QString &value, QString *error)
{
    // A row that holds the value already stays as it is, so that saving unchanged parameters
    // leaves the project unchanged (and its file is not written again).
    return runStatement(query,
                        QStringLiteral("delete from GCCS where GCID=? and csName=? and (csValue is not ? or rowid<>"
                                       "(select min(rowid) from GCCS where GCID=? and csName=?))"),
                        {gcid, name, value, gcid, name}, error)
           && runStatement(query,
                           QStringLiteral("insert into GCCS(GCID,csName,csValue) select ?,?,? where not exists"
                                          "(select 1 from GCCS where GCID=? and csName=?)"),
                           {gcid, name, value, gcid, name}, error);
}


std::optional<HeaderFields> loadHeader(const QSqlDatabase &project, QString *error)
{
    QSqlQuery query(project);
    // The header is taken as the first row by ID among those whose XM is not 0.
    if (!runStatement(query, QStringLiteral("select GCPC,GCMC,GCBH,YSLX from JBXX where XM<>0 order by ID limit 1"), {},
             error))
        return std::nullopt;
    if (!query.next()) {
        *error = QStringLiteral("工程没有表头行。");
        return std::nullopt;
    }
    return HeaderFields{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString()};
}

std::optional<SubProjectFields> loadFields(const QSqlDatabase &project, int gcid, QString *error)
{
    std::optional<KeptQuery> read = KeptQuery::tryRun(
        project,
        QStringLiteral("select GCMC,GCLX,GCMS,JSDW,SGDW,BZDW,SJDW,SJFZ,SJZH,SHR,SHZH,BZR,BZZH,BZRQ,SBCLK "
                       "from JBXX where ID=?"),
        {gcid}, error);
    if (!read)
        return std::nullopt;
    KeptQuery &query = *read;
    if (!query.next()) {
        *error = QStringLiteral("工程［%1］不存在").arg(gcid);
        return std::nullopt;
    }
    SubProjectFields fields;
    // The pointers follow the first 13 selected columns in order; the select, this list and the
    // loop bound must change together.
    QString *const texts[] = {&fields.kind, &fields.engineering, &fields.description, &fields.JSDW, &fields.SGDW,
                              &fields.BZDW, &fields.SJDW,        &fields.SJFZ,        &fields.SJZH, &fields.SHR,
                              &fields.SHZH, &fields.BZR,         &fields.BZZH};
    for (int i = 0; i < 13; ++i)
        *texts[i] = query.value(i).toString();
    // BZRQ may come back as a date or as text. When it is not a valid date, the first 10
    // characters are parsed as yyyy-MM-dd, which also reads a text with a time after it; if that
    // fails too, BZRQ stays invalid.
    fields.BZRQ = query.value(13).toDate();
    if (!fields.BZRQ.isValid())
        fields.BZRQ = QDate::fromString(query.value(13).toString().left(10), QStringLiteral("yyyy-MM-dd"));
    fields.SBCLK = query.value(14).toString();
    return fields;
}

bool saveFields(const QSqlDatabase &project, int gcid, const SubProjectFields &fields, QString *error)
{
    static const QStringList columns = {
        QStringLiteral("GCMC"), QStringLiteral("GCLX"), QStringLiteral("GCMS"), QStringLiteral("JSDW"),
        QStringLiteral("SGDW"), QStringLiteral("BZDW"), QStringLiteral("SJDW"), QStringLiteral("SJFZ"),
        QStringLiteral("SJZH"), QStringLiteral("SHR"),  QStringLiteral("SHZH"), QStringLiteral("BZR"),
        QStringLiteral("BZZH"), QStringLiteral("BZRQ"), QStringLiteral("SBCLK"), QStringLiteral("WJBB2")};
    QStringList given;
    for (const QString &column : columns)
        given.append(QStringLiteral("? as ") + column);
    // A row holding these values already is left unwritten, as the parameters are.
    QSqlQuery query(project);
    // The bound values follow columns in order, with AppVersion for WJBB2 and then gcid for a.ID.
    // Because WJBB2 is among the compared columns, a new program version alone causes the row to
    // be written. An invalid BZRQ is written as an empty text.
    return runStatement(query,
               QStringLiteral("update JBXX as a set ") + columnsFrom(columns, QStringLiteral("b"))
                   + QStringLiteral(" from (select ") + given.join(QLatin1Char(','))
                   + QStringLiteral(") as b where a.ID=? and ") + columnsDiffer(columns, QStringLiteral("a"), QStringLiteral("b")),
               {trimmedText(fields.kind), trimmedText(fields.engineering), trimmedText(fields.description),
                trimmedText(fields.JSDW), trimmedText(fields.SGDW), trimmedText(fields.BZDW),
                trimmedText(fields.SJDW), trimmedText(fields.SJFZ), trimmedText(fields.SJZH),
                trimmedText(fields.SHR), trimmedText(fields.SHZH), trimmedText(fields.BZR),
                trimmedText(fields.BZZH), fields.BZRQ.toString(QStringLiteral("yyyy-MM-dd")),
                trimmedText(fields.SBCLK), AppVersion, gcid},
               error);
}

SubProjectParameters loadParameters(const QSqlDatabase &project, int gcid, QString *error)
{
    SubProjectParameters parameters;
    std::optional<KeptQuery> query =
        KeptQuery::tryRun(project, QStringLiteral("select csName,csValue from GCCS where GCID=? order by ID"), {gcid}, error);
    // On a failed query the defaults come back, and only error tells of the failure.
    if (!query)
        return parameters;
    while (query->next())
        applyParameter(parameters, query->value(0).toString(), query->value(1).toString());
    return parameters;
}

bool saveParameters(const QSqlDatabase &project, int gcid, const SubProjectParameters &parameters, QString *error)
{
    // scale is stored with two decimals, so 2.5 becomes "2.50". A missing priceAdjustment is
    // stored as an empty value, which loads back as a present empty string, not as missing.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("xxJSGM"), QString::number(parameters.scale, 'f', 2)},
        {QStringLiteral("xxJGTZ"), parameters.priceAdjustment.value_or(QString())},
        {QStringLiteral("xxDYDJ"), parameters.voltage},
        {QStringLiteral("xxDQLB"), parameters.region},
        {QStringLiteral("xxGCLB"), parameters.category},
        {QStringLiteral("xxTSDQ"), parameters.specialArea},
        {QStringLiteral("xxGDYL"), joinNumbers(parameters.haul.data(), qsizetype(parameters.haul.size()))},
        {QStringLiteral("xxDXBL"), joinNumbers(parameters.terrain.data(), qsizetype(parameters.terrain.size()))}};
    // All eight rows go through one transaction, and the loop stops at the first row that fails.
    return runInTransaction(project, [&] {
        QSqlQuery query(project);
        for (const auto &[name, value] : rows) {
            if (!saveParameter(query, gcid, name, value, error))
                return false;
        }
        return true;
    }, error);
}

bool saveSubProject(const QSqlDatabase &project, const SubProjectValues &values, QString *error)
{
    const bool fieldsSaved = saveFields(project, values.gcid, values.fields, error);
    QString parameterError;
    // Parameters are saved even when the fields fail; the parameters' reason replaces error only
    // when the fields succeeded.
    const bool parametersSaved = saveParameters(project, values.gcid, values.parameters, &parameterError);
    if (fieldsSaved && !parametersSaved)
        *error = parameterError;
    return fieldsSaved && parametersSaved;
}

QString joinNumbers(const double *values, qsizetype count)
{
    QStringList parts;
    for (qsizetype i = 0; i < count; ++i)
        parts.append(QString::number(values[i], 'f', 2));
    return parts.join(QLatin1Char(','));
}

void splitNumbers(const QString &text, double *values, qsizetype count)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // values must hold count entries. Extra parts are ignored, and missing or unreadable ones
    // become 0: "3,x" into three values gives 3, 0, 0.
    for (qsizetype i = 0; i < count; ++i)
        values[i] = parts.value(i).trimmed().toDouble();
}

BoundStatement attachmentsStatement(int gcid)
{
    return {QStringLiteral("select ID,FName,FSize,AddTime from GCFJ where GCID=? order by ID"), {gcid}};
}

std::optional<int> addAttachment(const QSqlDatabase &project, int gcid, const QString &file, QString *error)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("读取文件［%1］失败：%2").arg(file, input.errorString());
        return std::nullopt;
    }
    // The whole file is read into memory and stored as one blob; FSize holds display text, not a
    // byte count.
    const QByteArray bytes = input.readAll();
    const QString size = fileSizeText(bytes.size()); // as the file dialogs show it
    const QString added = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QSqlQuery query(project);
    if (!runStatement(query, QStringLiteral("insert into GCFJ(GCID,FName,FSize,AddTime,FCont) values(?,?,?,?,?)"),
             {gcid, QFileInfo(file).fileName(), size, added, bytes}, error))
        return std::nullopt;
    return query.lastInsertId().toInt();
}

std::optional<QByteArray> attachmentBytes(const QSqlDatabase &project, int id, QString *error)
{
    QSqlQuery query(project);
    if (!runStatement(query, QStringLiteral("select FCont from GCFJ where ID=?"), {id}, error))
        return std::nullopt;
    if (!query.next()) {
        *error = QStringLiteral("附件［%1］不存在").arg(id);
        return std::nullopt;
    }
    return query.value(0).toByteArray();
}

bool deleteAttachment(const QSqlDatabase &project, int id, QString *error)
{
    QSqlQuery query(project);
    return runStatement(query, QStringLiteral("delete from GCFJ where ID=?"), {id}, error);
}

bool isRunnable(const QString &name, const QByteArray &bytes)
{
    // A file counts by its suffix, ignoring case, or by its first bytes: a script's "#!", or the
    // leading signatures of ELF and MZ executables.
    return RunnableSuffixes.contains(QFileInfo(name).suffix().toLower()) || bytes.startsWith("#!")
           || bytes.startsWith("\x7f" "ELF") || bytes.startsWith("MZ");
}

QString writeAttachmentFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // Backslashes become slashes first, so a Windows-style path yields only its last part on any
    // platform. Refusing empty, "." and ".." keeps the file directly inside folder.
    const QString baseName = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (baseName.isEmpty() || baseName == QLatin1String("..") || baseName == QLatin1String("."))
        return {};
    const QString path = QDir(folder).filePath(baseName);
    if (!writeFileAtomically(path, bytes))
        return {};
    // Owner read and write only, which leaves no execute bit on the written file.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

std::optional<QString> readTemplate(const QString &file)
{
    QFile input(file);
    // A file that cannot be opened gives nothing, while an empty file gives an empty text.
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    return IniFile::decodeText(input.readAll());
}

QString writeTemplate(const QString &file, const QString &text)
{
    // The test ignores case, so "a.TXT" is kept as it is while "a" becomes "a.txt".
    const QString name = file.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".txt");
    return writeFileAtomically(name, text.toUtf8()) ? name : QString();
}

} // namespace ProjectInfo
