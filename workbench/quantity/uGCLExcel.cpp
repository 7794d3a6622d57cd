// The quantity sheet's side of the Excel import: where the rows go, and the sheet after them.
#include "workbench/quantity/uGCL.h"

#include "core/data/FirstValue.h"
#include "core/data/SheetStatements.h"

#include <QComboBox>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A function-local static holds the one registered opener. It is built on first use, so
// registering works whatever order static initialisation takes.
std::function<void(TfrmGCL &sheet)> &quantityExcelImport()
{
    static std::function<void(TfrmGCL &sheet)> opener;
    return opener;
}

} // namespace

// A later registration replaces the earlier one. An empty function leaves nothing registered.
void registerQuantityExcelImport(std::function<void(TfrmGCL &sheet)> opener)
{
    quantityExcelImport() = std::move(opener);
}

const std::function<void(TfrmGCL &sheet)> &registeredQuantityExcelImport()
{
    return quantityExcelImport();
}

void TfrmGCL::N12Click()
{
    // With no opener, the command does nothing and shows no message.
    if (!openExcelImport)
        return;
    // The place is checked before the opener runs, so an import never starts on a row that cannot
    // hold quotas.
    if (!excelImportPlace()) {
        showMessage(u"定额只能放在末级项目下。"_s);
        return;
    }
    openExcelImport(*this);
}

std::optional<TfrmGCL::ExcelImportPlace> TfrmGCL::excelImportPlace() const
{
    ExcelImportPlace place;
    place.HFPX = currentField(u"HFPX"_s).toInt();
    // QList::value gives a default entry for an index of -1 or one out of range, and with it an
    // empty keyword.
    place.versionKeyword = m_versions.value(cbDEBB->currentIndex()).keyword;
    // On a row with SJLB 33 the rows go into the row's own division, whose name is looked up. On a
    // division row with the HFDC flag, they go into that row. Any other row has no place.
    if (currentField(u"SJLB"_s).toInt() == 33) {
        place.division = currentField(u"FLID"_s).toString();
        // When the lookup finds no row, value_or leaves the division name empty.
        place.divisionName = firstValue(m_db, u"select XM from GCL where GCID=? and ZLB=0 and SJLB<>33 and ZLID=?"_s,
                                        {GCID, place.division}, nullptr)
                                 .value_or(QVariant())
                                 .toString();
    } else if (storedFlag(currentField(u"HFDC"_s))) {
        place.division = currentField(u"ZLID"_s).toString();
        place.divisionName = currentField(u"XM"_s).toString();
    } else {
        return std::nullopt;
    }
    return place;
}

void TfrmGCL::excelRowsImported(qint64 firstOrder, const QString &division)
{
    markSheetChanged();
    // The cursor goes to the first imported row, found by its PX. If no row matches, rowId is 0.
    const int rowId = firstValue(m_db, u"select ID from GCL where GCID=? and ZLB=? and SJLB=33 and PX=?"_s,
                                 {GCID, ZLB, firstOrder}, nullptr)
                          .value_or(QVariant())
                          .toInt();
    RefreshItemDataFlags(division);
    requeryGrid(rowId, ColBH);
}
