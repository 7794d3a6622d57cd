#include "costing/reports/DocumentLayout.h"

#include "costing/reports/PageRenderer.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace reports {

namespace {

// Edges closer than this (millimetres) are one: positions come from sums of band heights and
// memo sizes that may differ in their last bits.
constexpr double Same = 1e-3;

using Objects = std::vector<const PreparedObject *>;

// The page's frame lines, as the PDF rules them, found by the edge of a cell they lie on.
class RuleIndex
{
public:
    explicit RuleIndex(const PreparedPage &page)
    {
        for (const FrameLine &frame : frameLinesOf(page)) {
            const QLineF &line = frame.line;
            const bool vertical = line.x1() == line.x2();
            const double across = vertical ? line.x1() : line.y1();
            const double from = vertical ? line.y1() : line.x1();
            const double to = vertical ? line.y2() : line.x2();
            m_spans[key(vertical, across)].append({std::min(from, to), std::max(from, to), frame.width});
        }
    }

    // The width of the line that runs along the middle of an edge, or 0.
    double along(bool vertical, double across, double from, double to) const
    {
        const double middle = (from + to) / 2;
        double width = 0;
        for (const qint64 slot : {key(vertical, across) - 2, key(vertical, across), key(vertical, across) + 2}) {
            for (const Span &span : m_spans.value(slot)) {
                if (span.from <= middle && middle <= span.to)
                    width = std::max(width, span.width);
            }
        }
        return width;
    }

private:
    struct Span {
        double from;
        double to;
        double width;
    };
    // Even slots for horizontal lines, odd for vertical ones.
    static qint64 key(bool vertical, double across) { return qRound64(across / Same) * 2 + (vertical ? 1 : 0); }

    QHash<qint64, QList<Span>> m_spans;
};

bool overlap(const QRectF &a, const QRectF &b)
{
    return std::min(a.right(), b.right()) - std::max(a.left(), b.left()) > Same
           && std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > Same;
}

// The objects from the top down, gathered into runs whose heights overlap one another.
std::vector<Objects> verticalRuns(const PreparedPage &page)
{
    Objects objects;
    for (const PreparedObject &object : page.objects) {
        if (object.rect.width() > Same && object.rect.height() > Same)
            objects.push_back(&object);
    }
    std::stable_sort(objects.begin(), objects.end(), [](const PreparedObject *a, const PreparedObject *b) {
        return std::pair(a->rect.top(), a->rect.left()) < std::pair(b->rect.top(), b->rect.left());
    });
    std::vector<Objects> runs;
    double bottom = 0;
    for (const PreparedObject *object : objects) {
        if (runs.empty() || object->rect.top() >= bottom - Same) {
            runs.emplace_back();
            bottom = object->rect.bottom();
        }
        runs.back().push_back(object);
        bottom = std::max(bottom, object->rect.bottom());
    }
    return runs;
}

// Takes out of a run the objects that overlap one kept before them (a table cell holds one).
Objects takeOverlapping(Objects &run)
{
    Objects kept, overlapping;
    for (const PreparedObject *object : run) {
        const bool covers = std::any_of(kept.cbegin(), kept.cend(),
                                        [object](const PreparedObject *k) { return overlap(k->rect, object->rect); });
        (covers ? overlapping : kept).push_back(object);
    }
    run = std::move(kept);
    return overlapping;
}

DocumentBlock paragraphOf(const PreparedObject *object)
{
    return {object->rect.top(), object->rect.bottom(), object, {}};
}

// Every top and bottom in the run, once each, in order: the edges of the table's rows.
std::vector<double> rowEdges(const Objects &run)
{
    std::vector<double> edges;
    for (const PreparedObject *object : run) {
        edges.push_back(object->rect.top());
        edges.push_back(object->rect.bottom());
    }
    std::sort(edges.begin(), edges.end());
    std::vector<double> distinct;
    for (const double edge : edges) {
        if (distinct.empty() || edge - distinct.back() > Same)
            distinct.push_back(edge);
    }
    return distinct;
}

DocumentCell::Merge mergeIn(const QRectF &rect, double top, double bottom)
{
    if (rect.top() < top - Same)
        return DocumentCell::Merge::Continued;
    return rect.bottom() > bottom + Same ? DocumentCell::Merge::First : DocumentCell::Merge::None;
}

// One row of the table: the objects that span it, left to right, the gaps between them filled
// with empty cells so that every row runs from the run's left to its right.
DocumentRow rowOf(const Objects &run, double top, double bottom, double left, double right)
{
    Objects spanning;
    for (const PreparedObject *object : run) {
        if (object->rect.top() <= top + Same && object->rect.bottom() >= bottom - Same)
            spanning.push_back(object);
    }
    std::sort(spanning.begin(), spanning.end(),
              [](const PreparedObject *a, const PreparedObject *b) { return a->rect.left() < b->rect.left(); });
    DocumentRow row{top, bottom, {}};
    double reached = left;
    for (const PreparedObject *object : spanning) {
        if (object->rect.left() > reached + Same)
            row.cells.append({nullptr, reached, object->rect.left()});
        row.cells.append({object, object->rect.left(), object->rect.right(), mergeIn(object->rect, top, bottom)});
        reached = object->rect.right();
    }
    if (right > reached + Same)
        row.cells.append({nullptr, reached, right});
    return row;
}

DocumentBlock tableOf(const Objects &run)
{
    double left = run.front()->rect.left(), right = run.front()->rect.right();
    for (const PreparedObject *object : run) {
        left = std::min(left, object->rect.left());
        right = std::max(right, object->rect.right());
    }
    const std::vector<double> edges = rowEdges(run);
    DocumentBlock table{edges.front(), edges.back(), nullptr, {}};
    for (std::size_t i = 0; i + 1 < edges.size(); ++i)
        table.rows.append(rowOf(run, edges[i], edges[i + 1], left, right));
    return table;
}

// Whether the cells of a row that start in it (not merged down into it) cover left..right.
bool startedCellsCover(const DocumentRow &row, double left, double right)
{
    double covered = 0;
    for (const DocumentCell &cell : row.cells) {
        if (cell.object && cell.merge != DocumentCell::Merge::Continued)
            covered += std::max(0.0, std::min(right, cell.right) - std::max(left, cell.left));
    }
    return covered >= right - left - Same;
}

// Rules each cell's sides where the page has a line. A line between two cells is left to the
// one on its right or below it, so that each is ruled once.
void ruleCells(DocumentRow &row, const DocumentRow *below, const RuleIndex &rules)
{
    for (qsizetype i = 0; i < row.cells.size(); ++i) {
        DocumentCell &cell = row.cells[i];
        if (!cell.object)
            continue;
        const bool lastPart = cell.object->rect.bottom() <= row.bottom + Same;
        const DocumentCell *next = i + 1 < row.cells.size() ? &row.cells[i + 1] : nullptr;
        cell.ruleLeft = rules.along(true, cell.left, row.top, row.bottom);
        if (cell.merge != DocumentCell::Merge::Continued)
            cell.ruleTop = rules.along(false, row.top, cell.left, cell.right);
        if (!next || !next->object)
            cell.ruleRight = rules.along(true, cell.right, row.top, row.bottom);
        if (lastPart && !(below && startedCellsCover(*below, cell.left, cell.right)))
            cell.ruleBottom = rules.along(false, row.bottom, cell.left, cell.right);
    }
}

// The row that a table's last row touches: the first of the next block when that is a table
// starting where this one ends.
const DocumentRow *rowTouching(const QList<DocumentBlock> &blocks, qsizetype block)
{
    if (block + 1 >= blocks.size())
        return nullptr;
    const DocumentBlock &next = blocks[block + 1];
    if (next.rows.isEmpty() || next.top - blocks[block].bottom > Same)
        return nullptr;
    return &next.rows.front();
}

} // namespace

QList<DocumentBlock> layOutPage(const PreparedPage &page)
{
    QList<DocumentBlock> blocks;
    for (Objects &run : verticalRuns(page)) {
        const Objects overlapping = takeOverlapping(run);
        if (run.size() == 1 && run.front()->style().frames == FrameNone)
            blocks.append(paragraphOf(run.front()));
        else
            blocks.append(tableOf(run));
        for (const PreparedObject *object : overlapping)
            blocks.append(paragraphOf(object));
    }
    const RuleIndex rules(page);
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        QList<DocumentRow> &rows = blocks[b].rows;
        for (qsizetype r = 0; r < rows.size(); ++r)
            ruleCells(rows[r], r + 1 < rows.size() ? &rows[r + 1] : rowTouching(blocks, b), rules);
    }
    return blocks;
}

} // namespace reports
