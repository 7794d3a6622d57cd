#include "core/data/XlsxFile.h"

#include "core/data/SafeFileWrite.h"
#include "core/formula/Rounding.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <malloc.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <memory>
#include <optional>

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

// The shortest text that reads back as value, ended by a NUL: plain digits where the library
// wrote them, exponents only for values below 0.0001 or from 10^16 on.
std::array<char, 32> shortestText(double value)
{
    std::array<char, 32> text{};
    const double magnitude = std::abs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    std::to_chars(text.data(), text.data() + text.size() - 1, value,
                  plain ? std::chars_format::fixed : std::chars_format::scientific);
    return text;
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

void setUpListPages(lxw_worksheet *sheet, std::uint32_t lastTitleRow)
{
    worksheet_set_paper(sheet, 9);
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_repeat_rows(sheet, 0, lastTitleRow);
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
    if (!renameOver(temporary.path(), path)) {
        *error = u"无法写入文件［%1］。"_s.arg(path);
        return false;
    }
    temporary.release();
    return true;
}

// libxlsxwriter writes the value of a number cell and a formula's result with 16 significant
// digits, so that 90.74 reads "90.73999999999999" to a program that takes the sheet's text, and
// another suite shows the noise once the cell is edited. The library calls these two writers of
// its own through its symbol table, so the definitions here take their place and each number
// is written once, in the shortest form that reads back as the same value. Each writes the
// elements the library's own writes.
extern "C" {
void _write_number_cell(lxw_worksheet *self, char *range, int32_t style_index, lxw_cell *cell);
void _write_formula_num_cell(lxw_worksheet *self, lxw_cell *cell);
}

void _write_number_cell(lxw_worksheet *self, char *range, int32_t style_index, lxw_cell *cell)
{
    const std::array<char, 32> value = shortestText(cell->u.number);
    if (style_index != 0)
        std::fprintf(self->file, "<c r=\"%s\" s=\"%d\"><v>%s</v></c>", range, int(style_index), value.data());
    else
        std::fprintf(self->file, "<c r=\"%s\"><v>%s</v></c>", range, value.data());
}

void _write_formula_num_cell(lxw_worksheet *self, lxw_cell *cell)
{
    lxw_xml_data_element(self->file, "f", cell->u.string, nullptr);
    lxw_xml_data_element(self->file, "v", shortestText(cell->formula_result).data(), nullptr);
}
