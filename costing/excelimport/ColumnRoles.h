#pragma once

#include <QString>
#include <QStringList>

// What an Excel import reads, as the caller sets it: the import kind (1 quantities, 2
// main-material or equipment market prices, 3 material or machine market prices, 4
// equipment-material library prices, 5 new equipment-material library rows, 6 main-material
// or equipment rows, 7 labour/material/machine library prices), the data kind (kinds 2 and 6:
// 33 main materials or 43 equipment; kind 3: 3 materials or 5 machines) and the match mode
// (kinds 2, 3, 4, 7: 1 by name, model (规格) and unit; 2 by code).
struct ImportKind {
    int kind = 1;
    int dataKind = 0;
    int matchMode = 1;
};

// The sheet column letters: 1 "A", 26 "Z", 27 "AA", 703 "AAA".
QString columnLetters(int column);

// The roles the role menu offers for the kind, in menu order, without the empty entry.
QStringList roleWords(const ImportKind &kind);

// The role a column's header cells give it for the kind; empty when no keyword equals a cell.
// titleAbove is the title the column stands under (see titleAbove): a column of amounts (合价)
// never gets a price role, though its own cell reads "市场价" like the unit price's beside it.
QString detectRole(const ImportKind &kind, const QStringList &cells, const QString &titleAbove = {});
// The title over a column in a header of two rows, from the row above the column's own title:
// its cell there, or where that is empty (a title merged across columns keeps its text in the
// first) the nearest filled cell to its left.
QString titleAbove(const QStringList &rowAbove, int column);
// The import reads one column per role, the last that has it: the earlier columns of a role lose
// it, so that the titles show the column that is read.
void keepEachRoleOnce(QStringList &titles);
// Every keyword whose cell can give the kind's columns a role.
QStringList detectionKeywords(const ImportKind &kind);

// The name of the kind's scheme file in the program folder.
QString schemeFileName(const ImportKind &kind);

// A column title: letter, "|", role and "↓"; "C|↓" for no role.
QString columnTitle(const QString &letters, const QString &role);
// The role in a column title; empty for no role.
QString roleOfTitle(const QString &title);
