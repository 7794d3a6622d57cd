#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>

// An .xlsx workbook read back through its package XML, so that tests can check what an export wrote.
struct WorkbookCell {
    QString value;        // the shown text, or the number as written in the sheet
    bool isNumber = false;
    QString numberFormat; // the format code, or "General"
    bool bold = false;
    int style = 0;        // the index of the cell's format in the workbook's styles
};

struct WorkbookSheet {
    QString name;
    QMap<QString, WorkbookCell> cells; // by reference, e.g. "B3"
    QStringList mergedRanges;          // e.g. "A1:D1"
    QMap<int, double> columnWidths;    // by 1-based column
    // The attributes of pageSetup, pageMargins and pageSetUpPr, e.g. "orientation", "left", "fitToPage".
    QMap<QString, QString> pageSetup;
    QList<int> rowBreaks;              // the rows, from 0, before which a page ends
};

struct Workbook {
    QList<WorkbookSheet> sheets; // in workbook order
    // The workbook's defined names and what they refer to, e.g. "_xlnm.Print_Titles" -> "'表'!$1:$2".
    QMultiMap<QString, QString> definedNames;
    const WorkbookSheet *sheet(const QString &name) const;
};

// The row and column, from 0, of a cell reference such as "B3" (row 2, column 1).
std::pair<int, int> cellPosition(const QString &reference);

// Reads the workbook at path; on failure returns false and says why in error.
bool readWorkbook(const QString &path, Workbook &workbook, QString *error);
