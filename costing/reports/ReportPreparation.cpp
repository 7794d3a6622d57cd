#include "costing/reports/ReportPreparation.h"

#include "costing/reports/PageRenderer.h"

#include <QGuiApplication>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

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

// What a memo's text is made of, cut once for the whole report: literal text and [references].
struct MemoPiece {
    enum class Kind { Literal, TotalPages, PageNumber, Field };
    Kind kind = Kind::Literal;
    QString text;          // the literal, the placeholder as written, or the field's name
    qsizetype column = -1; // the field's column in the rows; -1 asks the variables
};

struct MemoPlan {
    QList<MemoPiece> pieces;
    // The whole text is one reference: its number goes with the object.
    bool wholeReference = false;
    // Memos of one name, compared without case, share what was shown last above them.
    qsizetype slot = 0;
    // What the memo gives each of its objects, shared by them all.
    ObjectStylePointer style;
};

MemoPlan planText(const QString &text, const QHash<QString, qsizetype> &columns)
{
    MemoPlan plan;
    qsizetype at = 0;
    int references = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'[', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u']', open + 1);
        if (close < 0) {
            plan.pieces.append({MemoPiece::Kind::Literal, text.mid(at)});
            break;
        }
        if (open > at)
            plan.pieces.append({MemoPiece::Kind::Literal, text.mid(at, open - at)});
        const QString name = text.mid(open + 1, close - open - 1);
        if (name.compare(TotalPagesName, Qt::CaseInsensitive) == 0)
            plan.pieces.append({MemoPiece::Kind::TotalPages, u'[' + name + u']'});
        else if (name.compare(PageNumberName, Qt::CaseInsensitive) == 0)
            plan.pieces.append({MemoPiece::Kind::PageNumber, name});
        else
            plan.pieces.append({MemoPiece::Kind::Field, name, columns.value(name.toLower(), -1)});
        ++references;
        at = close + 1;
    }
    plan.wholeReference = references == 1 && text.startsWith(u'[') && text.endsWith(u']');
    return plan;
}

// What a memo gives each object it places.
ObjectStylePointer styleOf(const ReportMemo &memo, BandKind band)
{
    ObjectStylePointer shared(new SharedObjectStyle);
    ObjectStyle &style = shared->style;
    style.name = memo.name;
    style.font = memo.font;
    style.format = memo.format;
    style.frameWidth = memo.frameWidth;
    style.frames = static_cast<quint8>(memo.frames);
    style.band = band;
    style.align = memo.align;
    style.valign = memo.valign;
    style.wordWrap = memo.wordWrap;
    style.wktModi = memo.wktModi;
    return shared;
}

class PageBuilder
{
public:
    PageBuilder(const ReportTemplate &report, const ReportRows &rows, const VariableLookup &variables)
        : m_template(report), m_rows(rows), m_variables(variables), m_area(report.page.printableRect())
    {
        QHash<QString, qsizetype> columns;
        for (qsizetype i = 0; i < rows.columns.size(); ++i)
            columns.insert(rows.columns[i].toLower(), i);
        QHash<QString, qsizetype> slotOfName;
        for (const ReportBand &band : report.bands) {
            for (const ReportMemo &memo : band.memos) {
                MemoPlan plan = planText(memo.text, columns);
                plan.style = styleOf(memo, band.kind);
                plan.slot = slotOfName.value(memo.name.toLower(), slotOfName.size());
                slotOfName.insert(memo.name.toLower(), plan.slot);
                m_planOf.insert(&memo, static_cast<qsizetype>(m_plans.size()));
                m_plans.push_back(std::move(plan));
            }
        }
        m_lastText.resize(static_cast<std::size_t>(slotOfName.size()));
        m_lastMerged.resize(static_cast<std::size_t>(slotOfName.size()));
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
        std::fill(m_lastMerged.begin(), m_lastMerged.end(), 0);
        std::fill(m_lastText.begin(), m_lastText.end(), std::nullopt);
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
        const qsizetype slot = planOf(memo).slot;
        std::optional<QString> &previousText = m_lastText[static_cast<std::size_t>(slot)];
        const bool repeated = previousText && *previousText == object.text;
        // A text repeated down a column is kept once.
        if (repeated)
            object.text = *previousText;
        else
            previousText = object.text;
        if (memo.mergeRepeated && repeated) {
            PreparedObject &above = objects[m_lastMerged[static_cast<std::size_t>(slot)]];
            if (qFuzzyCompare(above.rect.bottom() + 1, object.rect.top() + 1)) {
                above.rect.setBottom(object.rect.bottom());
                return;
            }
        }
        if (memo.suppressRepeated && repeated) {
            object.text.clear();
            object.number.reset();
        }
        m_lastMerged[static_cast<std::size_t>(slot)] = objects.size();
        objects.append(std::move(object));
    }

    PreparedObject resolve(const ReportMemo &memo, const QVariantList *row) const
    {
        const MemoPlan &plan = planOf(memo);
        PreparedObject object(plan.style);
        expand(memo, plan, row, object);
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

    const MemoPlan &planOf(const ReportMemo &memo) const
    {
        return m_plans[static_cast<std::size_t>(m_planOf.value(&memo))];
    }

    // The object's text: the memo's text with its [names] answered. When the whole text is one
    // numeric field, the object's number receives its value; the total-pages placeholder stays
    // and marks the object as holding it.
    void expand(const ReportMemo &memo, const MemoPlan &plan, const QVariantList *row, PreparedObject &object) const
    {
        QString text;
        std::optional<double> lastNumber;
        for (const MemoPiece &piece : plan.pieces) {
            lastNumber.reset();
            switch (piece.kind) {
            case MemoPiece::Kind::Literal: text += piece.text; break;
            case MemoPiece::Kind::TotalPages:
                text += piece.text;
                object.totalPages = true;
                break;
            case MemoPiece::Kind::PageNumber: text += QString::number(m_result.pageCount()); break;
            case MemoPiece::Kind::Field: text += answer(memo, piece, row, lastNumber); break;
            }
        }
        if (plan.wholeReference)
            object.number = lastNumber;
        object.text = std::move(text);
    }

    QString answer(const ReportMemo &memo, const MemoPiece &field, const QVariantList *row,
                   std::optional<double> &number) const
    {
        if (row && field.column >= 0 && field.column < row->size()) {
            const QVariant &value = row->at(field.column);
            if (memo.format.isNumber() || value.typeId() != QMetaType::QString)
                number = numericValue(value);
            return memo.format.apply(value);
        }
        if (m_variables) {
            if (const auto value = m_variables(field.text))
                return memo.format.apply(*value);
        }
        return {};
    }

    const ReportTemplate &m_template;
    const ReportRows &m_rows;
    const VariableLookup &m_variables;
    const QRectF m_area;
    std::vector<MemoPlan> m_plans;
    QHash<const ReportMemo *, qsizetype> m_planOf;
    double m_footerHeight = 0;
    PreparedReport m_result;
    double m_cursor = 0;
    bool m_pageHasBody = false;
    // By the memos' slots: where on the page the last object of that name is, and its text.
    std::vector<qsizetype> m_lastMerged;
    std::vector<std::optional<QString>> m_lastText;
    TextMeasure m_measure;
};

} // namespace

PreparedReport prepareReport(const ReportTemplate &report, const ReportRows &rows, const VariableLookup &variables)
{
    return PageBuilder(report, rows, variables).build();
}

} // namespace reports
