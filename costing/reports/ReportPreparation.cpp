#include "costing/reports/ReportPreparation.h"

#include "costing/reports/PageRenderer.h"

#include <QGuiApplication>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

const QString PageNumberName = QStringLiteral("_PageNo");
const QString TotalPagesName = QStringLiteral("_wkt_TotalPages");

constexpr double MillimetresPerPoint = 25.4 / 72;

// The height in millimetres that texts need at a width, in the lines the pages are drawn in.
// Without a GUI application (no fonts can be measured) it is estimated from full-width
// characters of the point size.
class TextMeasure
{
public:
    TextMeasure()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            m_layout.emplace();
    }

    double height(const FontSpec &spec, const QString &text, double width, bool wordWrap)
    {
        return m_layout ? m_layout->height(spec, text, width, wordWrap) : estimatedHeight(spec, text, width, wordWrap);
    }

private:
    static double estimatedHeight(const FontSpec &spec, const QString &text, double width, bool wordWrap)
    {
        const double charWidth = spec.pointSize * MillimetresPerPoint;
        double lines = 0;
        for (const QString &line : text.split(u'\n'))
            lines += wordWrap ? std::max(1.0, std::ceil(static_cast<double>(line.size()) * charWidth / width)) : 1.0;
        return lines * charWidth * 1.2;
    }

    std::optional<MemoTextLayout> m_layout;
};

class PageBuilder
{
public:
    PageBuilder(const ReportTemplate &report, const ReportRows &rows, const VariableLookup &variables)
        : m_template(report), m_rows(rows), m_variables(variables), m_area(report.page.printableRect())
    {
        for (qsizetype i = 0; i < rows.columns.size(); ++i)
            m_columns.insert(rows.columns[i].toLower(), i);
        if (const ReportBand *footer = report.band(BandKind::Footer))
            m_footerHeight = footer->height;
    }

    PreparedReport build()
    {
        startPage();
        placeBand(m_template.band(BandKind::ColumnHeader), nullptr);
        if (const ReportBand *data = m_template.band(BandKind::MasterData)) {
            for (const QVariantList &row : m_rows.rows)
                placeBand(data, &row);
        }
        placeBand(m_template.band(BandKind::Summary), nullptr);
        finishPage();
        m_result.setTagToPageCount();
        return std::move(m_result);
    }

private:
    void startPage()
    {
        PreparedPage page;
        page.size = m_template.page.pageSize();
        // Pages of a report hold about as many objects as the one before: room for those at
        // once, rather than growing the list object by object.
        if (!m_result.pages.isEmpty())
            page.objects.reserve(m_result.pages.last().objects.size());
        m_result.pages.append(std::move(page));
        m_cursor = m_area.top();
        m_pageHasBody = false;
        m_lastMerged.clear();
        m_lastText.clear();
        // The title leads the first page, above the page header.
        if (m_result.pageCount() == 1)
            placeBand(m_template.band(BandKind::Title), nullptr);
        placeBand(m_template.band(BandKind::PageHeader), nullptr);
        m_pageHasBody = false;
    }

    void finishPage()
    {
        if (const ReportBand *footer = m_template.band(BandKind::Footer)) {
            m_cursor = m_area.bottom() - m_footerHeight;
            placeAt(footer, resolveBand(footer, nullptr), footer->height);
        }
        // A long report holds many pages: each keeps no room beyond its objects.
        m_result.pages.last().objects.squeeze();
    }

    void placeBand(const ReportBand *band, const QVariantList *row)
    {
        if (!band)
            return;
        QList<PreparedObject> objects = resolveBand(band, row);
        const double height = bandHeight(band, objects);
        if (m_pageHasBody && m_cursor + height > m_area.bottom() - m_footerHeight + 1e-9) {
            finishPage();
            startPage();
            if (band->kind == BandKind::MasterData)
                placeBand(m_template.band(BandKind::ColumnHeader), nullptr);
            // The texts of the new page: its page number.
            objects = resolveBand(band, row);
        }
        placeAt(band, std::move(objects), height);
        // Headers alone do not hold a page: a band too tall for any page still gets one.
        m_pageHasBody = m_pageHasBody || band->kind != BandKind::ColumnHeader;
    }

    // The band's memos with their texts, one object each.
    QList<PreparedObject> resolveBand(const ReportBand *band, const QVariantList *row) const
    {
        QList<PreparedObject> objects;
        objects.reserve(band->memos.size());
        for (const ReportMemo &memo : band->memos)
            objects.append(resolve(memo, row));
        return objects;
    }

    double bandHeight(const ReportBand *band, const QList<PreparedObject> &objects)
    {
        double height = band->height;
        for (qsizetype i = 0; i < band->memos.size(); ++i) {
            const ReportMemo &memo = band->memos[i];
            if (!memo.stretch)
                continue;
            const double width = memo.rect.width() - 2 * MemoPadding;
            const double needed = m_measure.height(memo.font, objects[i].text, width, memo.wordWrap) + 2 * MemoPadding;
            height = std::max(height, memo.rect.top() + std::max(needed, memo.rect.height()));
        }
        return height;
    }

    void placeAt(const ReportBand *band, QList<PreparedObject> objects, double height)
    {
        const double grown = height - band->height;
        for (qsizetype i = 0; i < band->memos.size(); ++i) {
            const ReportMemo &memo = band->memos[i];
            PreparedObject &object = objects[i];
            object.band = band->kind;
            object.rect = memo.rect.translated(m_area.left(), m_cursor);
            if (memo.stretch)
                object.rect.setHeight(memo.rect.height() + grown);
            addObject(memo, std::move(object));
        }
        m_cursor += height;
    }

    void addObject(const ReportMemo &memo, PreparedObject object)
    {
        QList<PreparedObject> &objects = m_result.pages.last().objects;
        const QString key = memo.name.toLower();
        const auto previousText = m_lastText.constFind(key);
        const bool repeated = previousText != m_lastText.cend() && *previousText == object.text;
        // A text repeated down a column is kept once.
        if (repeated)
            object.text = *previousText;
        else
            m_lastText.insert(key, object.text);
        if (memo.mergeRepeated && repeated) {
            PreparedObject &above = objects[m_lastMerged.value(key)];
            if (qFuzzyCompare(above.rect.bottom() + 1, object.rect.top() + 1)) {
                above.rect.setBottom(object.rect.bottom());
                return;
            }
        }
        if (memo.suppressRepeated && repeated) {
            object.text.clear();
            object.number.reset();
        }
        m_lastMerged.insert(key, objects.size());
        objects.append(std::move(object));
    }

    PreparedObject resolve(const ReportMemo &memo, const QVariantList *row) const
    {
        PreparedObject object;
        object.name = memo.name;
        object.font = memo.font;
        object.align = memo.align;
        object.valign = memo.valign;
        object.frames = memo.frames;
        object.frameWidth = memo.frameWidth;
        object.format = memo.format;
        object.wordWrap = memo.wordWrap;
        object.wktModi = memo.wktModi;
        expand(memo, row, object);
        if (memo.blankZero && object.number && showsZero(object.text)) {
            object.text.clear();
            object.number.reset();
        }
        return object;
    }

    // Whether a number's text, as its format shows it, is zero: it holds no digit but 0.
    static bool showsZero(const QString &text)
    {
        return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    }

    // The object's text: the memo's text with its [names] answered. When the whole text is one
    // numeric field, the object's number receives its value; the total-pages placeholder stays
    // and marks the object as holding it.
    void expand(const ReportMemo &memo, const QVariantList *row, PreparedObject &object) const
    {
        QString text;
        qsizetype at = 0;
        int references = 0;
        std::optional<double> lastNumber;
        while (at < memo.text.size()) {
            const qsizetype open = memo.text.indexOf(u'[', at);
            const qsizetype close = open < 0 ? -1 : memo.text.indexOf(u']', open + 1);
            if (close < 0) {
                text += QStringView(memo.text).mid(at);
                break;
            }
            text += QStringView(memo.text).mid(at, open - at);
            const QString name = memo.text.mid(open + 1, close - open - 1);
            if (name.compare(TotalPagesName, Qt::CaseInsensitive) == 0) {
                text += u'[' + name + u']';
                lastNumber.reset();
                object.totalPages = true;
            } else {
                text += answer(memo, name, row, lastNumber);
            }
            ++references;
            at = close + 1;
        }
        if (references == 1 && memo.text.startsWith(u'[') && memo.text.endsWith(u']'))
            object.number = lastNumber;
        object.text = std::move(text);
    }

    QString answer(const ReportMemo &memo, const QString &name, const QVariantList *row,
                   std::optional<double> &number) const
    {
        number.reset();
        if (name.compare(PageNumberName, Qt::CaseInsensitive) == 0)
            return QString::number(m_result.pageCount());
        const auto column = m_columns.constFind(name.toLower());
        if (row && column != m_columns.cend() && *column < row->size()) {
            const QVariant &value = row->at(*column);
            if (memo.format.isNumber() || value.typeId() != QMetaType::QString)
                number = numericValue(value);
            return memo.format.apply(value);
        }
        if (m_variables) {
            if (const auto value = m_variables(name))
                return memo.format.apply(*value);
        }
        return {};
    }

    const ReportTemplate &m_template;
    const ReportRows &m_rows;
    const VariableLookup &m_variables;
    const QRectF m_area;
    QHash<QString, qsizetype> m_columns;
    double m_footerHeight = 0;
    PreparedReport m_result;
    double m_cursor = 0;
    bool m_pageHasBody = false;
    QHash<QString, qsizetype> m_lastMerged;
    QHash<QString, QString> m_lastText;
    TextMeasure m_measure;
};

} // namespace

PreparedReport prepareReport(const ReportTemplate &report, const ReportRows &rows, const VariableLookup &variables)
{
    return PageBuilder(report, rows, variables).build();
}

} // namespace reports
