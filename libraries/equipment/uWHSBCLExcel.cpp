// The equipment-material library editor's Excel imports: new rows into the current library or a
// new one, and market prices matched by name, model and unit or by code.
#include "libraries/equipment/uWHSBCL.h"

#include "core/data/UserPrompter.h"
#include "core/data/uDM.h"
#include "costing/excelimport/uReadXLS.h"
#include "libraries/equipment/EquipmentLibraryFiles.h"

#include <QPointer>

using namespace Qt::StringLiterals;

void TfrmWHSBCL::importWorkbookRows()
{
    const bool intoCurrent = DM->prompter().askYesNo(u"是：导入到当前材料库。\n否：导入到新建材料库。"_s);
    if (intoCurrent && !m_session.isOpen()) {
        DM->ShowMessage(u"没有选择材料库。"_s);
        return;
    }
    if (!intoCurrent) {
        const QString name = askNewLibraryName(u"新建材料库"_s, u"设定材料库"_s, {});
        if (name.isEmpty())
            return;
        writeLibraryAndOpen(name, [&](QString *error) {
            return EquipmentLibraryFiles::copyIntoLibrary(AppPath + u"BZ/SCK.bsc"_s, m_session.folder(), name, error);
        });
        if (m_session.name() != name)
            return;
    }
    ehSBCL->postPendingEdit();
    TfrmReadXLS *window = createExcelImport(this, m_session.connection(), 5);
    const QPointer<TfrmWHSBCL> editor(this);
    window->imported = [editor](const ExcelImportOutcome &outcome) {
        if (editor)
            editor->libraryRowsImported(outcome.position);
    };
    startImport(window);
}

void TfrmWHSBCL::importMarketPrices(int matchMode, const QString &caption)
{
    if (!m_session.isOpen())
        return;
    ehSBCL->postPendingEdit();
    TfrmReadXLS *window = createExcelImport(this, m_session.connection(), 4);
    window->setWindowTitle(u"导入市场价_"_s + caption);
    window->MatchMode = matchMode;
    const QPointer<TfrmWHSBCL> editor(this);
    window->imported = [editor](const ExcelImportOutcome &) {
        if (editor)
            editor->marketPricesImported();
    };
    startImport(window);
}

// The import writes into this window's connection: while it is open the library must not be
// switched, closed or edited, or the rows would go to another library or be lost.
void TfrmWHSBCL::startImport(TfrmReadXLS *window)
{
    window->setWindowModality(Qt::WindowModal);
    startExcelImport(*window);
}

// All rows are shown again, the new categories in their box, with the row that was last before
// the import current (the first row of a library that was empty).
void TfrmWHSBCL::libraryRowsImported(qint64 formerLastPx)
{
    showAllRows();
    const int row = sourceRowOfPx(formerLastPx);
    makeCurrent(row >= 0 ? row : 0, ehSBCL->currentIndex().column());
}

void TfrmWHSBCL::marketPricesImported()
{
    const QModelIndex current = ehSBCL->currentIndex();
    const std::optional<qint64> id = currentValue(u"ID"_s);
    reread();
    if (id)
        makeCurrent(m_model->rowOfKey(*id), current.column());
}
