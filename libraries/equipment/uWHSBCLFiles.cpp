// The equipment-material library editor's commands over the whole library: clearing the market
// prices, writing the library to an Excel workbook, deleting it and exporting it to an archive.
#include "libraries/equipment/uWHSBCL.h"

#include "core/data/UserPrompter.h"
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "libraries/equipment/EquipmentLibraryExport.h"
#include "libraries/equipment/EquipmentLibraryFiles.h"
#include "libraries/equipment/EquipmentLibraryRecords.h"

#include <QComboBox>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

void TfrmWHSBCL::clearMarketPrices()
{
    if (!m_session.isOpen() || m_model->rowCount() == 0)
        return;
    ehSBCL->postPendingEdit();
    if (!DM->prompter().askYesNo(u"确实要把当前库，所有材料市场价格清零吗？"_s))
        return;
    const QModelIndex current = ehSBCL->currentIndex();
    QString error;
    reportFailure(EquipmentLibraryRecords::clearMarketPrices(m_session.connection(), &error), error);
    reread();
    if (current.isValid() && current.row() < m_proxy->rowCount())
        ehSBCL->setCurrentIndex(m_proxy->index(current.row(), current.column()));
}

void TfrmWHSBCL::exportWorkbook()
{
    if (!m_session.isOpen() || m_model->rowCount() == 0)
        return;
    ehSBCL->postPendingEdit();
    const QString target = DM->prompter().chooseFileToSave(u"导出材料库"_s, UserDataPath + m_session.name() + u".xlsx"_s,
                                                           u"Microsoft Excel 文件(*.xlsx)"_s,
                                                           UserPrompter::Overwrite::Confirm);
    if (target.isEmpty())
        return;
    QList<GridColumn> columns;
    for (int column = 0; column < m_model->columnCount(); ++column)
        columns << m_model->column(column);
    const QString copy = m_session.workingCopy();
    const QString name = m_session.name();
    QString error;
    const JobStatus status = runJob(
        u"正在导出Excel数据，请稍候..."_s,
        [&](JobContext &job, QString *jobError) {
            const QSqlDatabase library = job.openDatabase(copy, jobError);
            return library.isOpen()
                   && EquipmentLibraryExport::write(library, columns, name, target, job.progress(), jobError);
        },
        &error);
    if (status == JobStatus::Failed)
        DM->ShowMessage(error);
}

// The open library is packed back and closed before its file is archived or replaced, so that
// no working copy is ever packed over a newer file.
bool TfrmWHSBCL::packLibraryBack()
{
    ehSBCL->postPendingEdit();
    QString error;
    if (m_session.close(&error))
        return true;
    DM->ShowMessage(error);
    return false;
}

void TfrmWHSBCL::reopenLibraries(const QString &name)
{
    const QSignalBlocker blocker(cbZCBB);
    cbZCBB->clear();
    const QStringList names = m_session.libraryNames();
    cbZCBB->addItems(names);
    if (names.isEmpty()) {
        showLibrary();
        return;
    }
    const QString chosen = names.contains(name) ? name : names.first();
    cbZCBB->setCurrentText(chosen);
    chooseLibrary(chosen);
}

void TfrmWHSBCL::deleteLibrary()
{
    const QString name = m_session.name();
    if (name.isEmpty()) {
        DM->ShowMessage(u"没有选择材料库。"_s);
        return;
    }
    if (!DM->prompter().askYesNo(u"确实要删除本期「"_s + name + u"」材料库？"_s) || !packLibraryBack())
        return;
    QString error;
    if (!EquipmentLibraryFiles::moveToRecycleBin(m_session.folder(), name, &error)) {
        DM->ShowMessage(error);
        reopenLibraries(name);
        return;
    }
    reopenLibraries({});
}

void TfrmWHSBCL::exportLibraryArchive()
{
    const QString name = m_session.name();
    if (name.isEmpty() || m_model->rowCount() == 0)
        return;
    const QString archive = DM->prompter().chooseFileToSave(u"导出材料库"_s, UserDataPath + name + u".rar"_s,
                                                            u"材料库压缩包(*.rar)"_s, UserPrompter::Overwrite::Confirm);
    if (archive.isEmpty() || !packLibraryBack())
        return;
    QString error;
    if (!EquipmentLibraryFiles::exportArchive(m_session.folder(), name, archive, &error))
        DM->ShowMessage(error);
    reopenLibraries(name);
}
