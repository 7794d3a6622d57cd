#include "core/data/XlsxFile.h"

#include "core/data/SafeFileWrite.h"
#include "core/formula/Rounding.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <xlsxwriter.h>
#include <zip.h>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The sections of a number format, split at the semicolons outside quotes and escapes.
QStringList formatSections(const QString &format)
{
    QStringList sections(1);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u';' && !quoted) {
            sections.append(QString());
            continue;
        }
        sections.last() += c;
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'\\' && !quoted && i + 1 < format.size())
            sections.last() += format.at(++i);
    }
    return sections;
}

// A section without its quoted text, escaped characters and bracketed codes ("[Red]").
QString placeholdersOf(const QString &section)
{
    QString kept;
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (c == u'[' || c == u']')
            bracketed = c == u'[';
        else if (!bracketed)
            kept += c;
    }
    return kept;
}

// The decimals the first section shows; none for a format without digit placeholders (General,
// text) or in scientific notation.
std::optional<int> shownDecimals(const QString &numberFormat)
{
    const QString section = placeholdersOf(formatSections(numberFormat).constFirst());
    const bool digits = section.contains(u'0') || section.contains(u'#') || section.contains(u'?');
    if (!digits || section.contains(u'E', Qt::CaseInsensitive) || section.contains(u'/'))
        return std::nullopt;
    int decimals = 0;
    const qsizetype point = section.indexOf(u'.');
    for (qsizetype i = point + 1; point >= 0 && i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c != u'0' && c != u'#' && c != u'?')
            break;
        ++decimals;
    }
    return section.contains(u'%') ? decimals + 2 : decimals;
}

// libxlsxwriter writes a number with 16 significant digits, so that 90.74 reads
// "90.73999999999999" to a program that takes the sheet's text, and another suite shows the noise
// once the cell is edited. Number cells with that many digits get their shortest exact form.
constexpr qsizetype NoisyDigits = 16;

qsizetype digitCount(QByteArrayView text)
{
    qsizetype digits = 0;
    for (const char c : text) {
        if (c == 'E' || c == 'e')
            break;
        digits += c >= '0' && c <= '9' ? 1 : 0;
    }
    return digits;
}

// The sheet's XML with the value of each untyped cell (a number or a formula's number) in its
// shortest form where it had noisy digits; changed says whether one was rewritten.
QByteArray shortestNumbers(const QByteArray &xml, bool *changed)
{
    QByteArray tidied;
    tidied.reserve(xml.size());
    qsizetype from = 0;
    for (qsizetype open = xml.indexOf("<v>"); open >= 0; open = xml.indexOf("<v>", from)) {
        const qsizetype start = open + 3;
        const qsizetype close = xml.indexOf("</v>", start);
        if (close < 0)
            break;
        const QByteArrayView text(xml.constData() + start, close - start);
        const qsizetype cell = xml.lastIndexOf("<c ", open);
        const bool typed = cell >= 0 && QByteArrayView(xml.constData() + cell, open - cell).contains("t=\"");
        tidied.append(xml.constData() + from, start - from);
        bool number = false;
        const double value = typed || digitCount(text) < NoisyDigits ? 0.0 : text.toDouble(&number);
        if (number) {
            tidied.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
            *changed = true;
        } else {
            tidied.append(text);
        }
        from = close;
    }
    tidied.append(xml.constData() + from, xml.size() - from);
    return tidied;
}

bool isSheetEntry(const char *name)
{
    const QByteArrayView entry(name);
    return entry.startsWith("xl/worksheets/") && entry.endsWith(".xml");
}

QByteArray entryData(zip_t *archive, zip_uint64_t index, zip_uint64_t size)
{
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    zip_file_t *file = zip_fopen_index(archive, index, 0);
    const bool read = file != nullptr && zip_fread(file, data.data(), size) == zip_int64_t(size);
    if (file != nullptr)
        zip_fclose(file);
    return read ? data : QByteArray();
}

// Rewrites the sheets of the workbook at path whose numbers had noisy digits.
bool tidyNumbers(const QString &path, QString *error)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), 0, &code);
    if (archive == nullptr) {
        *error = u"无法写入工作簿［%1］。"_s.arg(path);
        return false;
    }
    std::vector<QByteArray> replaced; // kept until the archive is written
    bool ok = true;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_uint64_t index = 0; ok && index < zip_uint64_t(entries); ++index) {
        zip_stat_t stat;
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !isSheetEntry(stat.name))
            continue;
        bool changed = false;
        QByteArray sheet = shortestNumbers(entryData(archive, index, stat.size), &changed);
        if (!changed)
            continue;
        replaced.push_back(std::move(sheet));
        zip_source_t *source = zip_source_buffer(archive, replaced.back().constData(),
                                                   zip_uint64_t(replaced.back().size()), 0);
        ok = source != nullptr && zip_file_replace(archive, index, source, 0) == 0;
        if (!ok && source != nullptr)
            zip_source_free(source);
    }
    if (!ok || zip_close(archive) != 0) {
        zip_discard(archive);
        *error = u"无法写入工作簿［%1］。"_s.arg(path);
        return false;
    }
    return true;
}

struct WorkbookCloser {
    void operator()(lxw_workbook *workbook) const { workbook_close(workbook); }
};

} // namespace

QString workbookNumberFormat(const QString &displayFormat)
{
    QStringList sections = formatSections(displayFormat);
    if (sections.size() < 2 || !sections.at(1).isEmpty())
        return displayFormat;
    sections[1] = u'-' + sections.at(0);
    return sections.join(u';');
}

double shownValue(double value, const QString &numberFormat)
{
    if (!std::isfinite(value))
        return value;
    if (const std::optional<int> decimals = shownDecimals(numberFormat))
        return wktRound(value, *decimals) + 0.0; // + 0.0: no negative zero
    return QString::number(value, 'g', 15).toDouble();
}

void writeShownNumber(lxw_worksheet *sheet, std::uint32_t row, std::uint16_t column, double value,
                      const QString &numberFormat, lxw_format *format)
{
    worksheet_write_number(sheet, row, column, shownValue(value, numberFormat), format);
}

bool writeXlsxFile(const QString &path, const std::function<void(lxw_workbook *workbook)> &fill, QString *error)
{
    const QFileInfo target(path);
    ScopedTemporaryPath temporary(target.absolutePath(), target.fileName());
    if (!temporary.isValid()) {
        *error = u"无法在［%1］中写入文件。"_s.arg(target.absolutePath());
        return false;
    }
    {
        std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
            workbook_new(QFile::encodeName(temporary.path()).constData()));
        if (!workbook) {
            *error = u"无法创建工作簿［%1］。"_s.arg(path);
            return false;
        }
        fill(workbook.get());
        const lxw_error closed = workbook_close(workbook.release());
        // The workbook's cells were many small blocks, all freed now: handed back, they neither
        // stay with the process nor leave a fragmented heap behind for what follows.
        malloc_trim(0);
        if (closed != LXW_NO_ERROR) {
            *error = u"无法写入工作簿［%1］：%2"_s.arg(path, QString::fromUtf8(lxw_strerror(closed)));
            return false;
        }
    }
    if (!tidyNumbers(temporary.path(), error))
        return false;
    if (!renameOver(temporary.path(), path)) {
        *error = u"无法写入文件［%1］。"_s.arg(path);
        return false;
    }
    temporary.release();
    return true;
}
