#pragma once

// A prepared page laid out as a word processor lays out a document: from the top down, the
// memos that sit side by side or share rows become the rows of a table, a lone text without
// rules a paragraph. Pure geometry; DocumentExport.h writes it.

#include "costing/reports/PreparedReport.h"

#include <QList>

namespace reports {

// A cell of a table row; millimetres from the page's left. A cell without an object fills a
// gap between memos. A memo that spans several rows is merged down from its first row.
struct DocumentCell {
    enum class Merge : quint8 { None, First, Continued };

    const PreparedObject *object = nullptr;
    double left = 0;
    double right = 0;
    Merge merge = Merge::None;
    // The width in points of the rule on each side, 0 for none. A line two cells share is
    // ruled by one of them: the cell to its right, or the cell below.
    double ruleLeft = 0;
    double ruleTop = 0;
    double ruleRight = 0;
    double ruleBottom = 0;
};

struct DocumentRow {
    double top = 0; // millimetres from the page's top
    double bottom = 0;
    QList<DocumentCell> cells;
};

// Either a paragraph (one text without rules, alone on its lines) or the rows of a table.
struct DocumentBlock {
    double top = 0;
    double bottom = 0;
    const PreparedObject *paragraph = nullptr;
    QList<DocumentRow> rows;
};

// The blocks of a page from the top down. Every object with a size is in one block once: a memo
// that overlaps one placed before it follows that one's block as a paragraph of its own.
QList<DocumentBlock> layOutPage(const PreparedPage &page);

} // namespace reports
