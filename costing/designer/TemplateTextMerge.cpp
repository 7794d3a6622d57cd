/*
 * Rebuilds a template's text on top of its original file so that objects left unchanged keep their
 * exact lines. splitOriginal cuts the original into the header, page, band and per-band memo
 * lines, each with the blank lines before it. Merger walks the edited template in order and, for
 * the page, each band and each memo, reuses the original line when the matching original object
 * compares equal, or otherwise writes the line that templateText gives for a one-object template.
 * editedTemplateText parses the original first and re-reads the merged result, falling back to the
 * full canonical text when either step does not hold.
 */
#include "costing/designer/TemplateTextMerge.h"

#include "costing/reports/TemplateFormat.h"

#include <QList>

namespace designer {

using namespace reports;

namespace {

// An object's line in the original text with the blank lines before it.
struct OriginalLine {
    // Blank or whitespace-only lines that came before the object, each with its newline restored,
    // so they are written back ahead of it.
    QByteArray leading;
    QByteArray line;
};

struct OriginalLines {
    OriginalLine header;
    std::optional<OriginalLine> page;
    QList<OriginalLine> bands;
    // memos[i] holds the memo lines under bands[i]; an entry is appended with each band, so both
    // lists keep the same length.
    QList<QList<OriginalLine>> memos; // per band
};

// Lines follow the model's order: the header, the page, then each band followed by its memos.
OriginalLines splitOriginal(const QByteArray &text)
{
    OriginalLines lines;
    QByteArray leading;
    bool sawHeader = false;
    // Blank lines after the last object are collected into leading but never attached to an
    // object, so they are not written back.
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            leading += line + '\n';
            continue;
        }
        const OriginalLine object{leading, line};
        leading.clear();
        // The first non-blank line is the header whatever its text; after it, objects are told
        // apart only by the word their trimmed line starts with.
        if (!sawHeader) {
            lines.header = object;
            sawHeader = true;
        } else if (trimmed.startsWith("page")) {
            lines.page = object;
        } else if (trimmed.startsWith("band")) {
            lines.bands.append(object);
            lines.memos.append(QList<OriginalLine>());
        } else {
            // Any other non-blank line is a memo of the most recent band.
            lines.memos.last().append(object);
        }
    }
    return lines;
}

// The canonical line of the one line of that keyword in a template's text.
QByteArray canonicalLine(const ReportTemplate &report, const QByteArray &keyword)
{
    // Renders the whole template canonically and takes the first line whose trimmed text starts
    // with the keyword; the result is empty when no line does.
    for (const QByteArray &line : templateText(report).split('\n')) {
        if (line.trimmed().startsWith(keyword))
            return line;
    }
    return {};
}

QByteArray pageLine(const PageSetup &page)
{
    // A default template holding only this page, so the page line comes out exactly as a full save
    // writes it.
    ReportTemplate report;
    report.page = page;
    return canonicalLine(report, "page");
}

QByteArray bandLine(const ReportBand &band)
{
    ReportTemplate report;
    // The band is copied without its memos so that the rendered text has a single band line and no
    // memo lines.
    report.bands.append(ReportBand{band.kind, band.height, {}});
    return canonicalLine(report, "band");
}

QByteArray memoLine(const ReportMemo &memo)
{
    ReportTemplate report;
    // The memo sits in a band whose height is the memo's bottom edge; only the memo line is taken
    // from the result.
    report.bands.append(ReportBand{BandKind::MasterData, memo.rect.bottom(), {memo}});
    return canonicalLine(report, "memo");
}

class Merger
{
public:
    Merger(const ReportTemplate &original, const OriginalLines &lines) : m_original(original), m_lines(lines) {}

    QByteArray merge(const ReportTemplate &edited)
    {
        // The header line is copied from the original without looking at the edited template; the
        // re-read in editedTemplateText catches any difference.
        add(m_lines.header);
        // An original page line stays unless the page changed; when the original had none, a page
        // line is written only if the edited page differs from a default PageSetup.
        if (m_lines.page)
            add({m_lines.page->leading, edited.page == m_original.page ? m_lines.page->line : pageLine(edited.page)});
        else if (!(edited.page == PageSetup()))
            add({{}, pageLine(edited.page)});
        for (const ReportBand &band : edited.bands)
            addBand(band);
        return m_text;
    }

private:
    void add(const OriginalLine &line) { m_text += line.leading + line.line + '\n'; }

    void addBand(const ReportBand &band)
    {
        // Bands are matched to the original by kind, to the first band of that kind; a kind the
        // original lacked is written with one blank line before it.
        const int at = bandIndex(band.kind);
        if (at < 0) {
            add({"\n", bandLine(band)});
        } else {
            const ReportBand &old = m_original.bands[at];
            // Only the height decides whether the band line is reused; the band's memos are
            // matched one by one afterwards.
            const bool same = old.height == band.height;
            add({m_lines.bands[at].leading, same ? m_lines.bands[at].line : bandLine(band)});
        }
        for (const ReportMemo &memo : band.memos)
            addMemo(memo);
    }

    void addMemo(const ReportMemo &memo)
    {
        // Memos are matched by name, ignoring case, across every original band, so a memo moved to
        // another band but otherwise equal keeps its original line.
        for (int b = 0; b < m_original.bands.size(); ++b) {
            const QList<ReportMemo> &memos = m_original.bands[b].memos;
            for (int m = 0; m < memos.size(); ++m) {
                if (memos[m].name.compare(memo.name, Qt::CaseInsensitive) != 0)
                    continue;
                const OriginalLine &line = m_lines.memos[b][m];
                add({line.leading, memos[m] == memo ? line.line : memoLine(memo)});
                return;
            }
        }
        // No name matched: the memo is new and is written canonically with no blank line before
        // it.
        add({{}, memoLine(memo)});
    }

    int bandIndex(BandKind kind) const
    {
        for (int b = 0; b < m_original.bands.size(); ++b) {
            if (m_original.bands[b].kind == kind)
                return b;
        }
        return -1;
    }

    const ReportTemplate &m_original;
    const OriginalLines &m_lines;
    QByteArray m_text;
};

} // namespace

QByteArray editedTemplateText(const ReportTemplate &edited, const QByteArray &original)
{
    // The original is parsed to get the objects whose lines splitOriginal indexes in the same
    // order; an unreadable original gives the canonical text of the edited template.
    const TemplateLoadResult old = parseTemplate(original, QString());
    if (!old.ok)
        return templateText(edited);
    const OriginalLines lines = splitOriginal(original);
    const QByteArray merged = Merger(old.report, lines).merge(edited);
    // Whatever the original's layout, the text written must read back as the edited template.
    const TemplateLoadResult check = parseTemplate(merged, QString());
    // A merged text that fails to parse or reads back as anything other than edited is replaced by
    // templateText(edited).
    return check.ok && check.report == edited ? merged : templateText(edited);
}

} // namespace designer
