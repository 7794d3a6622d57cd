#include "costing/reports/DocumentExport.h"

#include "core/data/SafeFileWrite.h"

#include <QFileInfo>
#include <QMap>

#include <cmath>

namespace reports {

namespace {

constexpr double TwipsPerMillimetre = 1440.0 / 25.4;

QByteArray twips(double millimetres)
{
    return QByteArray::number(std::lround(millimetres * TwipsPerMillimetre));
}

// Text as Rich Text: its control characters escaped, anything beyond ASCII as a Unicode escape.
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'\\' || code == u'{' || code == u'}')
            out += '\\' + QByteArray(1, char(code));
        else if (code == u'\n')
            out += "\\line ";
        else if (code == u'\r')
            continue;
        else if (code < 0x80)
            out += char(code);
        else
            out += "\\u" + QByteArray::number(qint16(code)) + '?';
    }
    return out;
}

// The document's fonts, numbered as they are first met.
class FontTable
{
public:
    int indexOf(const QString &family)
    {
        const auto known = m_indexes.constFind(family);
        if (known != m_indexes.cend())
            return *known;
        const int index = static_cast<int>(m_indexes.size());
        m_indexes.insert(family, index);
        m_table += "{\\f" + QByteArray::number(index) + "\\fnil\\fcharset134 " + rtfText(family) + ";}";
        return index;
    }
    QByteArray table() const { return "{\\fonttbl" + m_table + "}\n"; }

private:
    QMap<QString, int> m_indexes;
    QByteArray m_table;
};

// A memo as a frame of its size at its place on the page, with its font, alignment and ruled sides.
QByteArray memoFrame(const PreparedReport &report, const PreparedObject &object, FontTable &fonts)
{
    static const char *const alignments[] = {"\\ql", "\\qc", "\\qr"};
    QByteArray frame = "\\pard\\plain\\phpg\\pvpg\\posx" + twips(object.rect.left()) + "\\posy"
                       + twips(object.rect.top()) + "\\absw" + twips(object.rect.width()) + "\\absh-"
                       + twips(object.rect.height()) + "\\sb0\\sa0\\sl0" + alignments[static_cast<int>(object.align)];
    static const std::pair<unsigned, const char *> sides[] = {
        {FrameTop, "\\brdrt"}, {FrameLeft, "\\brdrl"}, {FrameBottom, "\\brdrb"}, {FrameRight, "\\brdrr"}};
    const QByteArray rule = "\\brdrs\\brdrw" + QByteArray::number(std::max(1L, std::lround(object.frameWidth * 15)));
    for (const auto &[side, control] : sides) {
        if (object.frames & side)
            frame += control + rule;
    }
    frame += "{\\f" + QByteArray::number(fonts.indexOf(object.font.family)) + "\\fs"
             + QByteArray::number(std::lround(object.font.pointSize * 2)) + (object.font.bold ? "\\b" : "")
             + (object.font.italic ? "\\i" : "") + (object.font.underline ? "\\ul" : "") + ' '
             + rtfText(report.displayText(object)) + "}\\par\n";
    return frame;
}

// One section per page, in the page's size and orientation, its margins what lies around its memos;
// the memos placed from the page's top left.
QByteArray pageSection(const PreparedReport &report, const PreparedPage &page, bool first, FontTable &fonts)
{
    QRectF used;
    for (const PreparedObject &object : page.objects)
        used = used.isNull() ? object.rect : used.united(object.rect);
    const double width = page.size.width();
    const double height = page.size.height();
    const auto margin = [](double millimetres) { return twips(std::max(0.0, millimetres)); };
    QByteArray section = first ? QByteArray() : QByteArray("\\sect");
    section += "\\sectd\\pgwsxn" + twips(width) + "\\pghsxn" + twips(height) + (width > height ? "\\lndscpsxn" : "")
               + "\\marglsxn" + margin(used.left()) + "\\margrsxn" + margin(width - used.right()) + "\\margtsxn"
               + margin(used.top()) + "\\margbsxn" + margin(height - used.bottom()) + '\n';
    for (const PreparedObject &object : page.objects)
        section += memoFrame(report, object, fonts);
    return section;
}

} // namespace

ExportOutcome exportDocument(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                             QString *error)
{
    FontTable fonts;
    QByteArray body;
    for (int i = 0; i < report.pageCount(); ++i) {
        if (progress && !progress(i, report.pageCount()))
            return ExportOutcome::Cancelled;
        body += pageSection(report, report.pages.at(i), i == 0, fonts);
    }
    const QByteArray document = "{\\rtf1\\ansi\\ansicpg936\\uc1\\deff0\n" + fonts.table() + body + "}\n";
    if (!writeFileAtomically(path, document)) {
        if (error)
            *error = QStringLiteral("无法写入 %1").arg(QFileInfo(path).fileName());
        return ExportOutcome::Failed;
    }
    return ExportOutcome::Done;
}

} // namespace reports
