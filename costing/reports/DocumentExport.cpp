#include "costing/reports/DocumentExport.h"

#include "costing/reports/DocumentLayout.h"

#include "core/data/SafeFileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <iconv.h>

#include <cmath>
#include <optional>

namespace reports {

namespace {

constexpr double TwipsPerMillimetre = 1440.0 / 25.4;
// The room left below a page's last row for rounding to whole twips and the paragraphs that
// break to the page and end the section, so that a full page never spills onto another.
constexpr double BottomSlack = 2.0;
// Gaps smaller than this (twips) between tables are not worth a paragraph of their own.
constexpr int SmallestSpacer = 10;
// The height (twips) of the paragraphs that end a section and break to a section's next page.
constexpr int ClosingLine = 20;

int twips(double millimetres)
{
    return static_cast<int>(std::lround(millimetres * TwipsPerMillimetre));
}

QByteArray number(int value)
{
    return QByteArray::number(value);
}

// Text as Rich Text. Characters of the document's code page (GBK, as its fonts say) are written
// as its bytes, a quarter of a Unicode escape; a character GBK lacks, or whose bytes would read
// as a brace or backslash, as a Unicode escape. The characters that break a line where the page
// is drawn (line feed, a carriage return with or without one, vertical tab, form feed, the
// Unicode separators) break it here; tab is a tab; other control characters print nothing and
// are left out.
class RichText
{
public:
    RichText() : m_gbk(iconv_open("GBK", "UTF-16LE")) {}
    ~RichText()
    {
        if (m_gbk != NoConverter)
            iconv_close(m_gbk);
    }
    RichText(const RichText &) = delete;
    RichText &operator=(const RichText &) = delete;

    void append(QByteArray &out, const QString &text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t code = text[i].unicode();
            switch (code) {
            case u'\\':
            case u'{':
            case u'}': out += '\\'; out += char(code); break;
            case u'\r':
                if (i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                out += "\\line ";
                break;
            case u'\n':
            case u'\v':
            case u'\f':
            case u'\u2028':
            case u'\u2029': out += "\\line "; break;
            case u'\t': out += "\\tab "; break;
            default:
                if (code >= 0x20 && code < 0x7f)
                    out += char(code);
                else if (code >= 0xa0)
                    out += bytesOf(code);
            }
        }
    }

private:
    static inline const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

    const QByteArray &bytesOf(char16_t code)
    {
        auto known = m_known.constFind(code);
        if (known == m_known.cend())
            known = m_known.insert(code, encoded(code));
        return *known;
    }

    QByteArray encoded(char16_t code)
    {
        const QByteArray escape = "\\u" + QByteArray::number(qint16(code)) + '?';
        if (m_gbk == NoConverter || QChar::isSurrogate(code))
            return escape;
        char input[2] = {char(code & 0xff), char(code >> 8)};
        char output[4] = {};
        char *in = input, *out = output;
        size_t inLeft = sizeof input, outLeft = sizeof output;
        iconv(m_gbk, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_gbk, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || out - output != 2)
            return escape;
        const QByteArray bytes(output, 2);
        const bool readsAsSyntax = bytes.contains('\\') || bytes.contains('{') || bytes.contains('}');
        return readsAsSyntax ? escape : bytes;
    }

    iconv_t m_gbk;
    QHash<char16_t, QByteArray> m_known;
};

// The document's fonts, numbered in the order the pages first use them.
class FontTable
{
public:
    explicit FontTable(const PreparedReport &report)
    {
        for (int i = 0; i < report.pageCount(); ++i) {
            for (const PreparedObject &object : report.page(i).objects) {
                if (!m_numbers.contains(object.style().font.family))
                    m_numbers.insert(object.style().font.family, static_cast<int>(m_numbers.size()));
            }
        }
    }

    int numberOf(const QString &family) const { return m_numbers.value(family); }

    // An entry ends at the first ";" of the table's text, which no escape hides from every
    // reader: one inside a name is written as a hexadecimal escape, which keeps the rest of the
    // name inside its entry (read as a second family to try) and the entries after it whole.
    QByteArray table(RichText &text) const
    {
        QByteArray table = "{\\fonttbl";
        for (auto font = m_numbers.cbegin(); font != m_numbers.cend(); ++font) {
            QByteArray name;
            text.append(name, font.key());
            table += "{\\f" + number(font.value()) + "\\fnil\\fcharset134 " + name.replace(';', "\\'3b") + ";}";
        }
        return table + "}\n";
    }

private:
    QMap<QString, int> m_numbers;
};

// What consecutive pages of one size cover: a section of the document, its margins what lies
// around the memos of all its pages.
struct SectionSpan {
    int lastPage = 0;
    QSizeF size;
    QRectF used;
};

QList<SectionSpan> sectionSpans(const PreparedReport &report)
{
    QList<SectionSpan> spans;
    for (int i = 0; i < report.pageCount(); ++i) {
        const PreparedPage page = report.page(i);
        if (spans.isEmpty() || spans.last().size != page.size)
            spans.append({i, page.size, QRectF()});
        SectionSpan &span = spans.last();
        span.lastPage = i;
        for (const PreparedObject &object : page.objects)
            span.used = span.used.isNull() ? object.rect : span.used.united(object.rect);
    }
    // Pages that hold nothing give their text the whole page.
    for (SectionSpan &span : spans) {
        if (span.used.isNull())
            span.used = QRectF(QPointF(0, 0), span.size);
    }
    return spans;
}

// Writes the pages into sections, one for each run of pages of a size and orientation, each
// page's blocks from the section's top margin, the next page after a page break.
class PageWriter
{
public:
    PageWriter(const PreparedReport &report, const FontTable &fonts, MemoTextLayout &layout, QByteArray &out)
        : m_report(report), m_fonts(fonts), m_layout(layout), m_out(out)
    {
    }

    // Starts a section, ending the one before it when there is one.
    void startSection(const SectionSpan &span, bool first)
    {
        const double width = span.size.width();
        const double height = span.size.height();
        const auto margin = [](double millimetres) { return number(twips(std::max(0.0, millimetres))); };
        if (!first)
            m_out += closingParagraph() + "\\sect";
        m_out += "\\sectd\\sbkpage\\pgwsxn" + number(twips(width)) + "\\pghsxn" + number(twips(height))
                 + (width > height ? "\\lndscpsxn" : "") + "\\marglsxn" + margin(span.used.left()) + "\\margrsxn"
                 + margin(width - span.used.right()) + "\\margtsxn" + margin(span.used.top()) + "\\margbsxn"
                 + margin(height - span.used.bottom() - BottomSlack) + '\n';
        m_left = twips(span.used.left());
        m_right = twips(span.used.right());
        m_top = twips(span.used.top());
        m_pageStarted = false;
    }

    void writePage(const PreparedPage &page)
    {
        m_flow = m_top;
        m_lastDefinition.clear();
        if (m_pageStarted) {
            m_out += "\\pard\\plain\\pagebb\\fs2\\sl-" + number(ClosingLine) + "\\slmult0\\par\n";
            m_flow += ClosingLine;
        }
        m_pageStarted = true;
        for (const DocumentBlock &block : layOutPage(page)) {
            if (block.paragraph)
                writeParagraph(*block.paragraph);
            else
                writeTable(block);
        }
    }

    void endDocument() { m_out += closingParagraph() + "}\n"; }

private:
    // A text alone: a paragraph indented to its memo, its lines at the height they are drawn in,
    // placed within the memo's height as the memo aligns it.
    void writeParagraph(const PreparedObject &object)
    {
        const QString text = m_report.displayText(object);
        const QRectF inner = object.rect.adjusted(MemoPadding, MemoPadding, -MemoPadding, -MemoPadding);
        const double lineHeight = m_layout.lineHeight(object.style().font);
        const double textHeight = m_layout.height(object.style().font, text, inner.width(), object.style().wordWrap);
        double offset = MemoPadding;
        if (object.style().valign == VerticalAlign::Middle)
            offset = (object.rect.height() - textHeight) / 2;
        else if (object.style().valign == VerticalAlign::Bottom)
            offset = object.rect.height() - MemoPadding - textHeight;
        const int before = std::max(0, twips(object.rect.top() + std::max(0.0, offset)) - m_flow);
        const int line = std::max(1, twips(lineHeight));
        m_lastDefinition.clear();
        m_out += "\\pard\\plain\\li" + number(twips(inner.left()) - m_left) + "\\ri"
                 + number(m_right - twips(inner.right())) + "\\sb" + number(before) + "\\sl-" + number(line)
                 + "\\slmult0" + alignment(object.style().align);
        writeFont(object.style().font);
        m_out += ' ';
        m_text.append(m_out, text);
        m_out += "\\par\n";
        m_flow += before + line * static_cast<int>(std::lround(textHeight / lineHeight));
    }

    void writeTable(const DocumentBlock &block)
    {
        const int gap = twips(block.top) - m_flow;
        if (gap >= SmallestSpacer) {
            m_out += "\\pard\\plain\\fs2\\sl-" + number(gap) + "\\slmult0\\par\n";
            m_flow += gap;
            m_lastDefinition.clear();
        }
        for (const DocumentRow &row : block.rows)
            writeRow(row);
    }

    // A row repeats the definition of the row before it (height, cells, rules) by leaving it
    // out: readers keep a table row's properties until the next definition, and most rows of a
    // report are alike, so the document carries the cells' texts rather than their geometry.
    void writeRow(const DocumentRow &row)
    {
        const int height = twips(row.bottom - row.top);
        const int padding = twips(MemoPadding);
        m_definition.clear();
        m_definition += "\\trowd\\trleft" + number(cellEdge(row.cells.front().left)) + "\\trrh-" + number(height)
                        + "\\trpaddl" + number(padding) + "\\trpaddr" + number(padding) + "\\trpaddt" + number(padding)
                        + "\\trpaddb" + number(padding) + "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3\n";
        for (const DocumentCell &cell : row.cells)
            writeCellDefinition(cell);
        if (m_definition != m_lastDefinition) {
            m_out += m_definition;
            std::swap(m_lastDefinition, m_definition);
        }
        m_out += "\\pard\\plain\\intbl";
        m_alignment = nullptr;
        m_font.reset();
        for (const DocumentCell &cell : row.cells)
            writeCellText(cell);
        m_out += "\\row\n";
        m_flow += height;
    }

    void writeCellDefinition(const DocumentCell &cell)
    {
        if (cell.merge == DocumentCell::Merge::First)
            m_definition += "\\clvmgf";
        else if (cell.merge == DocumentCell::Merge::Continued)
            m_definition += "\\clvmrg";
        if (cell.object) {
            static const char *const vertical[] = {"\\clvertalt", "\\clvertalc", "\\clvertalb"};
            m_definition += vertical[static_cast<int>(cell.object->style().valign)];
        }
        const std::pair<double, const char *> sides[] = {{cell.ruleLeft, "\\clbrdrl"},
                                                         {cell.ruleTop, "\\clbrdrt"},
                                                         {cell.ruleRight, "\\clbrdrr"},
                                                         {cell.ruleBottom, "\\clbrdrb"}};
        for (const auto &[width, side] : sides) {
            if (width > 0)
                m_definition += side + QByteArray("\\brdrs\\brdrw") + number(std::max(1, static_cast<int>(std::lround(width * 20))));
        }
        m_definition += "\\cellx" + number(cellEdge(cell.right)) + '\n';
    }

    // Where a row's cells are put from the section's left margin. Readers draw a row's left
    // rule its first cell's left padding before the row's place (where its text starts), so
    // every edge is moved that far right to put the rules where the page has them.
    int cellEdge(double millimetres) const { return twips(millimetres) - m_left + twips(MemoPadding); }

    void writeCellText(const DocumentCell &cell)
    {
        if (cell.object && cell.merge != DocumentCell::Merge::Continued) {
            const char *const aligned = alignment(cell.object->style().align);
            if (aligned != m_alignment) {
                m_out += aligned;
                m_alignment = aligned;
            }
            if (m_font != cell.object->style().font) {
                m_out += "\\plain";
                writeFont(cell.object->style().font);
                m_font = cell.object->style().font;
            }
            m_out += ' ';
            m_text.append(m_out, m_report.displayText(*cell.object));
        }
        m_out += "\\cell";
    }

    void writeFont(const FontSpec &font)
    {
        m_out += "\\f" + number(m_fonts.numberOf(font.family)) + "\\fs" + number(static_cast<int>(std::lround(font.pointSize * 2)));
        if (font.bold)
            m_out += "\\b";
        if (font.italic)
            m_out += "\\i";
        if (font.underline)
            m_out += "\\ul";
    }

    // The paragraph that ends a section, which a table may not: a line too low to show.
    static QByteArray closingParagraph() { return "\\pard\\plain\\fs2\\sl-" + number(ClosingLine) + "\\slmult0\n"; }

    static const char *alignment(HorizontalAlign align)
    {
        static const char *const controls[] = {"\\ql", "\\qc", "\\qr"};
        return controls[static_cast<int>(align)];
    }

    const PreparedReport &m_report;
    const FontTable &m_fonts;
    MemoTextLayout &m_layout;
    QByteArray &m_out;
    RichText m_text;
    int m_left = 0;  // twips from the page's left: the section's left margin
    int m_right = 0; // the right end of the section's text
    int m_top = 0;   // the section's top margin
    int m_flow = 0;  // twips from the page's top: where the next block starts
    bool m_pageStarted = false; // whether the section has a page before the next
    const char *m_alignment = nullptr;
    std::optional<FontSpec> m_font;
    QByteArray m_definition;
    // The definition in effect: empty where no table row precedes.
    QByteArray m_lastDefinition;
};

bool writeAll(QFile &file, const QByteArray &data)
{
    return file.write(data) == data.size();
}

} // namespace

ExportOutcome exportDocument(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                             QString *error)
{
    const QFileInfo target(path);
    const auto failed = [&] {
        if (error)
            *error = QStringLiteral("无法写入 %1").arg(target.fileName());
        return ExportOutcome::Failed;
    };
    ScopedTemporaryPath temporary(target.absolutePath(), target.fileName());
    QFile file(temporary.path());
    if (!temporary.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed();
    const FontTable fonts(report);
    const QList<SectionSpan> spans = sectionSpans(report);
    MemoTextLayout layout;
    QByteArray written;
    PageWriter writer(report, fonts, layout, written);
    RichText fontNames;
    if (!writeAll(file, "{\\rtf1\\ansi\\ansicpg936\\uc1\\deff0\n" + fonts.table(fontNames)))
        return failed();
    qsizetype span = -1;
    for (int i = 0; i < report.pageCount(); ++i) {
        if (progress && !progress(i, report.pageCount()))
            return ExportOutcome::Cancelled;
        written.clear();
        if (span < 0 || i > spans[span].lastPage) {
            ++span;
            writer.startSection(spans[span], span == 0);
        }
        writer.writePage(report.page(i));
        if (!writeAll(file, written))
            return failed();
    }
    written.clear();
    writer.endDocument();
    if (!writeAll(file, written) || !file.flush())
        return failed();
    file.close();
    if (file.error() != QFileDevice::NoError || !renameOver(temporary.path(), path))
        return failed();
    temporary.release();
    return ExportOutcome::Done;
}

} // namespace reports
