/*
 * Reads and writes report templates as line-based UTF-8 text. Parsing splits the bytes at
 * newlines, tokenizes each line into a keyword and name=value attributes, and sends it by keyword
 * to a handler that fills the ReportTemplate inside the parser's result. The first non-blank line
 * must be the header, a single page line may come only before any band, and each memo line joins
 * the latest band. Attribute handlers are closures bound to locals or template fields and looked
 * up by name in a table for each line kind. Writing produces the header, a full page line, then a
 * blank line, a band line and indented memo lines for each band.
 */
#include "costing/reports/TemplateFormat.h"

#include "core/data/SafeFileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <functional>
#include <utility>

namespace reports {

namespace {

// Keyword of the first line; it must carry exactly one attribute, version.
constexpr auto Header = u"kova-report";
// The only version accepted, compared as its decimal text, so "version=01" is rejected.
constexpr int FormatVersion = 1;

// Column is the 1-based position where the attribute's name starts, used to point errors at it.
struct Attribute {
    QString name;
    QString value;
    int column = 0;
};

struct Line {
    QString keyword;
    QList<Attribute> attributes;
};

using AttributeHandler = std::function<bool(const Attribute &)>;
using HandlerTable = QList<std::pair<QString, AttributeHandler>>;

// Characters allowed in keywords, attribute names and unquoted values: anything printable except
// blank, quote, equals sign and backslash, so non-ASCII letters may stay unquoted.
bool isBareChar(QChar c)
{
    return c != u' ' && c != u'\t' && c != u'"' && c != u'=' && c != u'\\' && c.isPrint();
}

// Shortest text that reads back to the same double, so 0.6 is written as "0.6" and the round trip
// promised by templateText holds.
QString formatNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Single-use: parse moves m_result out, and the line, header and memo-name state is never reset,
// so each parse needs a new parser.
class TemplateParser
{
public:
    explicit TemplateParser(const QString &fileName) { m_result.error.file = fileName; }

    // Stops at the first failing line; a trailing newline leaves an empty last piece, which
    // parseLine skips as blank.
    TemplateLoadResult parse(const QByteArray &text)
    {
        const QList<QByteArray> lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            m_line = static_cast<int>(i + 1);
            if (!parseLine(lines[i]))
                return std::move(m_result);
        }
        if (!m_sawHeader) {
            m_line = 1;
            fail(1, QStringLiteral("文件不是报表模板（缺少首行 kova-report %1）").arg(FormatVersion));
            return std::move(m_result);
        }
        m_result.ok = true;
        return std::move(m_result);
    }

private:
    // Records the position and returns false, so callers can write "return fail(...)" and the
    // false travels up to parse.
    bool fail(int column, const QString &message)
    {
        m_result.error.line = m_line;
        m_result.error.column = column;
        m_result.error.message = message;
        return false;
    }

    // Lines are decoded one at a time; splitting at '\n' cannot cut a UTF-8 sequence, because that
    // byte never occurs inside one. Blank lines are skipped even before the header.
    bool parseLine(QByteArray bytes)
    {
        // Drops the carriage return of CRLF files so it does not end up in the last value.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(bytes);
        if (decoder.hasError())
            return fail(1, QStringLiteral("不是 UTF-8 文本"));
        if (text.trimmed().isEmpty())
            return true;
        Line line;
        if (!tokenize(text, line))
            return false;
        if (!m_sawHeader)
            return parseHeader(line);
        if (line.keyword == u"page")
            return parsePage(line);
        if (line.keyword == u"band")
            return parseBand(line);
        if (line.keyword == u"memo")
            return parseMemo(line);
        return fail(m_keywordColumn, QStringLiteral("未知的行类型 \"%1\"").arg(line.keyword));
    }

    // The keyword is the run of bare characters after leading blanks; each attribute must be
    // name=value with no blanks around '='. Columns count UTF-16 code units, so a character
    // outside the BMP counts as two.
    bool tokenize(const QString &text, Line &line)
    {
        qsizetype at = 0;
        const auto skipBlanks = [&] {
            while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
                ++at;
        };
        skipBlanks();
        m_keywordColumn = static_cast<int>(at + 1);
        while (at < text.size() && isBareChar(text[at]))
            line.keyword += text[at++];
        for (skipBlanks(); at < text.size(); skipBlanks()) {
            Attribute attribute;
            attribute.column = static_cast<int>(at + 1);
            while (at < text.size() && isBareChar(text[at]))
                attribute.name += text[at++];
            // Catches a line starting with '=' or a quote, a name with no '=', and leftover words
            // such as "b" in `text=a b`.
            if (attribute.name.isEmpty() || at >= text.size() || text[at] != u'=')
                return fail(static_cast<int>(at + 1), QStringLiteral("应为 名称=值"));
            ++at;
            if (!readValue(text, at, attribute.value))
                return false;
            line.attributes.append(attribute);
        }
        return true;
    }

    // An unquoted value ends at a blank or at the end of the line; `x=` is rejected as empty and
    // `x=1"2` at the quote, which is why values with blanks or quotes must be quoted.
    bool readValue(const QString &text, qsizetype &at, QString &value)
    {
        if (at < text.size() && text[at] == u'"')
            return readQuoted(text, at, value);
        while (at < text.size() && isBareChar(text[at]))
            value += text[at++];
        if (value.isEmpty() || (at < text.size() && text[at] != u' ' && text[at] != u'\t'))
            return fail(static_cast<int>(at + 1), QStringLiteral("值不完整（含空格或引号的值要加双引号）"));
        return true;
    }

    // Collects characters up to the closing quote, turning the five escapes back into characters;
    // a quoted value may be empty.
    bool readQuoted(const QString &text, qsizetype &at, QString &value)
    {
        const int opening = static_cast<int>(at + 1);
        for (++at; at < text.size(); ++at) {
            const QChar c = text[at];
            if (c == u'"') {
                ++at;
                // A closing quote must be followed by a blank or the end of the line, so
                // `text="a"b` fails at the b.
                if (at < text.size() && text[at] != u' ' && text[at] != u'\t')
                    return fail(static_cast<int>(at + 1), QStringLiteral("引号后应为空格"));
                return true;
            }
            if (c != u'\\') {
                value += c;
                continue;
            }
            // A backslash ending the line leaves the loop and is reported as an unclosed quote at
            // the opening quote's column.
            if (++at >= text.size())
                break;
            switch (text[at].unicode()) {
            case u'"': value += u'"'; break;
            case u'\\': value += u'\\'; break;
            case u'n': value += u'\n'; break;
            case u't': value += u'\t'; break;
            case u'r': value += u'\r'; break;
            // Here at indexes the escape letter, so at itself is the 1-based column of the
            // backslash.
            default: return fail(static_cast<int>(at), QStringLiteral("未知的转义 \\%1").arg(text[at]));
            }
        }
        return fail(opening, QStringLiteral("引号没有结束"));
    }

    // Duplicates are checked before the name lookup, and handlers run in line order. Required
    // names are checked only after every attribute has applied, and a missing one is reported at
    // the keyword. Names compare with case.
    bool applyAttributes(const Line &line, const HandlerTable &handlers, const QStringList &required)
    {
        QSet<QString> seen;
        for (const Attribute &attribute : line.attributes) {
            if (seen.contains(attribute.name))
                return fail(attribute.column, QStringLiteral("属性 %1 重复").arg(attribute.name));
            seen.insert(attribute.name);
            const auto handler = std::find_if(handlers.cbegin(), handlers.cend(),
                                              [&](const auto &entry) { return entry.first == attribute.name; });
            if (handler == handlers.cend())
                return fail(attribute.column, QStringLiteral("未知的属性 %1").arg(attribute.name));
            if (!handler->second(attribute))
                return false;
        }
        for (const QString &name : required) {
            if (!seen.contains(name))
                return fail(m_keywordColumn, QStringLiteral("缺少属性 %1").arg(name));
        }
        return true;
    }

    // Accepts finite non-negative numbers, or strictly positive ones when positive is set: `x=-1`
    // fails as negative, `w=0` as not above zero. The closure holds target by reference, so the
    // local it writes must outlive the handler table.
    AttributeHandler number(double &target, bool positive = false)
    {
        return [this, &target, positive](const Attribute &attribute) {
            bool ok = false;
            const double value = attribute.value.toDouble(&ok);
            if (!ok || !std::isfinite(value))
                return fail(attribute.column, QStringLiteral("%1 应为数字").arg(attribute.name));
            if (value < 0 || (positive && value == 0))
                return fail(attribute.column, positive ? QStringLiteral("%1 应大于 0").arg(attribute.name)
                                                       : QStringLiteral("%1 不能为负").arg(attribute.name));
            target = value;
            return true;
        };
    }

    // Only lowercase "yes" and "no" are accepted.
    AttributeHandler boolean(bool &target)
    {
        return [this, &target](const Attribute &attribute) {
            if (attribute.value != u"yes" && attribute.value != u"no")
                return fail(attribute.column, QStringLiteral("%1 应为 yes 或 no").arg(attribute.name));
            target = attribute.value == u"yes";
            return true;
        };
    }

    // Any value is taken, the empty one included.
    AttributeHandler text(QString &target)
    {
        return [&target](const Attribute &attribute) {
            target = attribute.value;
            return true;
        };
    }

    // The choices are copied into the closure, so the table can be built from a temporary list;
    // values match with case.
    template<typename Enum>
    AttributeHandler choice(Enum &target, const QList<std::pair<QString, Enum>> &choices)
    {
        return [this, &target, choices](const Attribute &attribute) {
            for (const auto &[name, value] : choices) {
                if (name == attribute.value) {
                    target = value;
                    return true;
                }
            }
            return fail(attribute.column, QStringLiteral("%1 的值 %2 无效").arg(attribute.name, attribute.value));
        };
    }

    bool parseHeader(const Line &line)
    {
        if (line.keyword != Header || line.attributes.size() != 1 || line.attributes[0].name != u"version")
            return fail(1, QStringLiteral("文件不是报表模板（首行应为 kova-report version=%1）").arg(FormatVersion));
        if (line.attributes[0].value != QString::number(FormatVersion))
            return fail(line.attributes[0].column, QStringLiteral("不支持的模板版本 %1").arg(line.attributes[0].value));
        m_sawHeader = true;
        return true;
    }

    // Starts from the template's current values, so attributes left out keep them: `page
    // orientation=landscape` keeps the default paper and margins. The size and margins are
    // committed only after every attribute parses, then checked against the printable rectangle
    // PageSetup derives.
    bool parsePage(const Line &line)
    {
        // A page line after a band is refused because bands would already be laid out for the
        // earlier page.
        if (m_sawPage || !m_report().bands.isEmpty())
            return fail(m_keywordColumn, QStringLiteral("page 行只能有一个，且在所有 band 之前"));
        m_sawPage = true;
        PageSetup &page = m_report().page;
        double width = page.paperSize.width();
        double height = page.paperSize.height();
        double left = page.margins.left(), top = page.margins.top();
        double right = page.margins.right(), bottom = page.margins.bottom();
        const HandlerTable handlers{
            {QStringLiteral("width"), number(width, true)},
            {QStringLiteral("height"), number(height, true)},
            {QStringLiteral("orientation"),
             choice(page.landscape, {{QStringLiteral("portrait"), false}, {QStringLiteral("landscape"), true}})},
            {QStringLiteral("margin-left"), number(left)},
            {QStringLiteral("margin-top"), number(top)},
            {QStringLiteral("margin-right"), number(right)},
            {QStringLiteral("margin-bottom"), number(bottom)},
        };
        if (!applyAttributes(line, handlers, {}))
            return false;
        page.paperSize = QSizeF(width, height);
        page.margins = QMarginsF(left, top, right, bottom);
        if (page.printableRect().isEmpty())
            return fail(m_keywordColumn, QStringLiteral("页边距太大，没有可打印的区域"));
        return true;
    }

    // Kind and height are both required; band height may be zero.
    bool parseBand(const Line &line)
    {
        ReportBand band;
        const HandlerTable handlers{
            {QStringLiteral("kind"), [&](const Attribute &attribute) {
                 const auto kind = bandKindFromName(attribute.value);
                 if (!kind)
                     return fail(attribute.column, QStringLiteral("未知的 band 类型 %1").arg(attribute.value));
                 // One band per kind: a second `kind=Title` line finds the first Title band and
                 // fails.
                 if (m_report().band(*kind))
                     return fail(attribute.column, QStringLiteral("band %1 重复").arg(attribute.value));
                 band.kind = *kind;
                 return true;
             }},
            {QStringLiteral("height"), number(band.height)},
        };
        if (!applyAttributes(line, handlers, {QStringLiteral("kind"), QStringLiteral("height")}))
            return false;
        m_report().bands.append(band);
        return true;
    }

    // Only name, w and h are required; x and y default to 0 within the band.
    bool parseMemo(const Line &line)
    {
        if (m_report().bands.isEmpty())
            return fail(m_keywordColumn, QStringLiteral("memo 应在某个 band 之后"));
        ReportMemo memo;
        double x = 0, y = 0, width = 0, height = 0;
        QString frames, format;
        const HandlerTable handlers{
            {QStringLiteral("name"), text(memo.name)},
            {QStringLiteral("x"), number(x)},
            {QStringLiteral("y"), number(y)},
            {QStringLiteral("w"), number(width, true)},
            {QStringLiteral("h"), number(height, true)},
            {QStringLiteral("text"), text(memo.text)},
            {QStringLiteral("font"), text(memo.font.family)},
            {QStringLiteral("size"), number(memo.font.pointSize, true)},
            {QStringLiteral("bold"), boolean(memo.font.bold)},
            {QStringLiteral("italic"), boolean(memo.font.italic)},
            {QStringLiteral("underline"), boolean(memo.font.underline)},
            {QStringLiteral("align"), choice(memo.align, {{QStringLiteral("left"), HorizontalAlign::Left},
                                                          {QStringLiteral("center"), HorizontalAlign::Center},
                                                          {QStringLiteral("right"), HorizontalAlign::Right}})},
            {QStringLiteral("valign"), choice(memo.valign, {{QStringLiteral("top"), VerticalAlign::Top},
                                                            {QStringLiteral("middle"), VerticalAlign::Middle},
                                                            {QStringLiteral("bottom"), VerticalAlign::Bottom}})},
            {QStringLiteral("frames"), [&](const Attribute &attribute) { return parseFrames(attribute, memo.frames); }},
            {QStringLiteral("frame-width"), number(memo.frameWidth)},
            {QStringLiteral("format"), [&](const Attribute &attribute) {
                 const auto parsed = DisplayFormat::fromNotation(attribute.value);
                 if (!parsed)
                     return fail(attribute.column, QStringLiteral("显示格式 %1 无效").arg(attribute.value));
                 memo.format = *parsed;
                 return true;
             }},
            {QStringLiteral("wrap"), boolean(memo.wordWrap)},
            {QStringLiteral("merge"), boolean(memo.mergeRepeated)},
            {QStringLiteral("suppress"), boolean(memo.suppressRepeated)},
            {QStringLiteral("stretch"), boolean(memo.stretch)},
            {QStringLiteral("blank-zero"), boolean(memo.blankZero)},
            {QStringLiteral("wktModi"), boolean(memo.wktModi)},
        };
        const QStringList required{QStringLiteral("name"), QStringLiteral("w"), QStringLiteral("h")};
        if (!applyAttributes(line, handlers, required))
            return false;
        // Names are unique across the whole template without case, matching findMemo's lookup:
        // "Total" followed by "total" fails, as does `name=""`.
        if (memo.name.isEmpty() || m_memoNames.contains(memo.name.toLower()))
            return fail(columnOf(line, QStringLiteral("name")), QStringLiteral("memo 名称 \"%1\" 为空或重复").arg(memo.name));
        m_memoNames.insert(memo.name.toLower());
        memo.rect = QRectF(x, y, width, height);
        m_report().bands.last().memos.append(memo);
        return true;
    }

    // Letters in any order, each at most once: "tlb" gives 2|1|8 = 11, "ll" fails. An empty value
    // leaves no frames.
    bool parseFrames(const Attribute &attribute, unsigned &frames)
    {
        frames = FrameNone;
        if (attribute.value == u"none")
            return true;
        static const QList<std::pair<QChar, FrameSide>> sides{
            {u'l', FrameLeft}, {u't', FrameTop}, {u'r', FrameRight}, {u'b', FrameBottom}};
        for (const QChar c : attribute.value) {
            const auto side = std::find_if(sides.cbegin(), sides.cend(), [c](const auto &s) { return s.first == c; });
            if (side == sides.cend() || (frames & side->second))
                return fail(attribute.column, QStringLiteral("frames 应由 l、t、r、b 组成（或 none）"));
            frames |= side->second;
        }
        return true;
    }

    // Falls back to the keyword column when the line has no such attribute.
    int columnOf(const Line &line, const QString &name) const
    {
        for (const Attribute &attribute : line.attributes) {
            if (attribute.name == name)
                return attribute.column;
        }
        return m_keywordColumn;
    }

    ReportTemplate &m_report() { return m_result.report; }

    TemplateLoadResult m_result;
    // The 1-based number of the line being parsed, copied into every error.
    int m_line = 0;
    // Column of the current line's keyword, where errors about the whole line point.
    int m_keywordColumn = 1;
    bool m_sawHeader = false;
    bool m_sawPage = false;
    // Lowercased names of every memo read so far, across all bands.
    QSet<QString> m_memoNames;
};

// Always quotes and applies the reverse of readQuoted's escapes, so an empty value becomes "" and
// reads back empty.
QString quoted(const QString &value)
{
    QString text = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'"': text += QStringLiteral("\\\""); break;
        case u'\\': text += QStringLiteral("\\\\"); break;
        case u'\n': text += QStringLiteral("\\n"); break;
        case u'\t': text += QStringLiteral("\\t"); break;
        case u'\r': text += QStringLiteral("\\r"); break;
        default: text += c;
        }
    }
    return text + u'"';
}

// Writes a name bare only when the tokenizer would read it back whole: "A1" stays bare, "A 1" or
// an empty name is quoted.
QString bareOrQuoted(const QString &value)
{
    const bool bare = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), isBareChar);
    return bare ? value : quoted(value);
}

// Always in l, t, r, b order, so any order the parser accepted is written the same way; 15 gives
// "ltrb" and 0 gives "none".
QString frameLetters(unsigned frames)
{
    QString letters;
    if (frames & FrameLeft)
        letters += u'l';
    if (frames & FrameTop)
        letters += u't';
    if (frames & FrameRight)
        letters += u'r';
    if (frames & FrameBottom)
        letters += u'b';
    return letters.isEmpty() ? QStringLiteral("none") : letters;
}

// Position, size and text are always written, the text quoted even when empty; the other
// attributes appear only when they differ from a default memo or, for format, when it is numeric.
// Skipped ones come back from the same defaults when parsed.
QString memoLine(const ReportMemo &memo)
{
    static const ReportMemo defaults;
    QString line = QStringLiteral("memo name=%1 x=%2 y=%3 w=%4 h=%5 text=%6")
                       .arg(bareOrQuoted(memo.name), formatNumber(memo.rect.x()), formatNumber(memo.rect.y()),
                            formatNumber(memo.rect.width()), formatNumber(memo.rect.height()), quoted(memo.text));
    const auto add = [&line](bool differs, const QString &name, const QString &value) {
        if (differs)
            line += u' ' + name + u'=' + value;
    };
    const auto yesNo = [](bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); };
    add(memo.font.family != defaults.font.family, QStringLiteral("font"), quoted(memo.font.family));
    add(memo.font.pointSize != defaults.font.pointSize, QStringLiteral("size"), formatNumber(memo.font.pointSize));
    add(memo.font.bold, QStringLiteral("bold"), yesNo(true));
    add(memo.font.italic, QStringLiteral("italic"), yesNo(true));
    add(memo.font.underline, QStringLiteral("underline"), yesNo(true));
    // Only Center or Right can reach the value, since Left is not written.
    add(memo.align != HorizontalAlign::Left, QStringLiteral("align"),
        memo.align == HorizontalAlign::Center ? QStringLiteral("center") : QStringLiteral("right"));
    add(memo.valign != VerticalAlign::Middle, QStringLiteral("valign"),
        memo.valign == VerticalAlign::Top ? QStringLiteral("top") : QStringLiteral("bottom"));
    add(memo.frames != FrameNone, QStringLiteral("frames"), frameLetters(memo.frames));
    add(memo.frameWidth != defaults.frameWidth, QStringLiteral("frame-width"), formatNumber(memo.frameWidth));
    add(memo.format.isNumber(), QStringLiteral("format"), quoted(memo.format.notation()));
    add(!memo.wordWrap, QStringLiteral("wrap"), yesNo(false));
    add(memo.mergeRepeated, QStringLiteral("merge"), yesNo(true));
    add(memo.suppressRepeated, QStringLiteral("suppress"), yesNo(true));
    add(memo.stretch, QStringLiteral("stretch"), yesNo(true));
    add(memo.blankZero, QStringLiteral("blank-zero"), yesNo(true));
    add(memo.wktModi, QStringLiteral("wktModi"), yesNo(true));
    return line;
}

} // namespace

// Gives "file:line:column: message"; an open failure shows line and column as 0.
QString TemplateError::toString() const
{
    return QStringLiteral("%1:%2:%3: %4").arg(file).arg(line).arg(column).arg(message);
}

// fileName is only copied into the error; the text is parsed from memory.
TemplateLoadResult parseTemplate(const QByteArray &text, const QString &fileName)
{
    return TemplateParser(fileName).parse(text);
}

// A file that cannot be opened gives ok false with line and column 0 and the system's reason.
TemplateLoadResult loadTemplateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TemplateLoadResult result;
        result.error = {path, 0, 0, QStringLiteral("无法打开：%1").arg(file.errorString())};
        return result;
    }
    return parseTemplate(file.readAll(), path);
}

// The page line always lists all seven attributes, defaults included, so parsing rebuilds the page
// exactly. Memo lines are indented two spaces, which the tokenizer skips, and the text ends with a
// newline.
QByteArray templateText(const ReportTemplate &report)
{
    const PageSetup &page = report.page;
    QStringList lines;
    lines << QStringLiteral("%1 version=%2").arg(QString::fromUtf16(Header)).arg(FormatVersion);
    lines << QStringLiteral("page width=%1 height=%2 orientation=%3 margin-left=%4 margin-top=%5 margin-right=%6 "
                            "margin-bottom=%7")
                 .arg(formatNumber(page.paperSize.width()), formatNumber(page.paperSize.height()),
                      page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                      formatNumber(page.margins.left()), formatNumber(page.margins.top()),
                      formatNumber(page.margins.right()), formatNumber(page.margins.bottom()));
    for (const ReportBand &band : report.bands) {
        lines << QString();
        lines << QStringLiteral("band kind=%1 height=%2").arg(bandKindName(band.kind), formatNumber(band.height));
        for (const ReportMemo &memo : band.memos)
            lines << QStringLiteral("  ") + memoLine(memo);
    }
    return (lines.join(u'\n') + u'\n').toUtf8();
}

// On failure the message names only the file, not its folder; error is left untouched on success
// and may be null.
bool saveTemplateFile(const ReportTemplate &report, const QString &path, QString *error)
{
    if (writeFileAtomically(path, templateText(report)))
        return true;
    if (error)
        *error = QStringLiteral("无法写入报表模板 %1").arg(QFileInfo(path).fileName());
    return false;
}

} // namespace reports
