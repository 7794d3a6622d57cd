#pragma once

#include "OpenProjectTest.h"
#include "workbench/quantity/SheetLibraries.h"

#include <QTemporaryDir>

#include <memory>

// Library files for quantity-sheet tests, packed as the program packs them, in a folder of
// their own: a quota book (JD10-1 comes before JD1-1 in book order; JD7-12 is in 100m, JD7-13
// in 0.5t, JD7-14 in 0t), the book of another version that holds JD1-1 only, a
// labour/material/machine library (the cable C1 priced for two versions) and an
// equipment-material library.
class QuantityLibraryFiles
{
public:
    explicit QuantityLibraryFiles(const TDM &dm);

    QString book() const { return m_book; }
    QString otherBook() const { return m_otherBook; }
    QString resources() const { return m_resources; }
    QString equipment() const { return m_equipment; }
    // A file packed like a library that holds no database.
    QString damaged() const { return m_damaged; }
    QString folder() const { return m_folder.path(); }

private:
    QString pack(const TDM &dm, const QString &name, const QStringList &statements);

    QTemporaryDir m_folder;
    QString m_book;
    QString m_otherBook;
    QString m_resources;
    QString m_equipment;
    QString m_damaged;
};

// Division rows of a sub-project (in GCL and ZCSB):
//   HF01 一 主变压器系统 (top) > HF0101 1 1号主变 (group, repeatable) > HF010101 1.1 110kV进线 and
//   HF010102 1.2 35kV出线 (leaves, repeatable); HF99 其他 (top) > HF9901 9 其他项目 (group) >
//   HF990101 9.9 杂项 (leaf, repeatable).
bool addSampleDivisions(const QSqlDatabase &db, int GCID);

// A project working copy with the sample divisions and the three libraries attached.
class QuantitySheetTest : public OpenProjectTest
{
protected:
    void SetUp() override;

    // The ID of the division row with this code.
    int divisionId(const QString &code);

    QSqlDatabase db = document.connection();
    std::unique_ptr<QuantityLibraryFiles> files;
    // Declared after the files, so that it detaches them before they go.
    std::unique_ptr<SheetLibraries> libraries;
};
