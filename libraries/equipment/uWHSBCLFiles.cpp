// The equipment-material library editor's commands over the whole library: clearing the market
// prices, writing the library to an Excel workbook, deleting it, exporting it to an archive,
// importing one from an archive and copying it under a new name.
#include "libraries/equipment/uWHSBCL.h"

#include "core/data/UserPrompter.h"
#include "core/data/uDM.h"
#include "core/frame/DialogFolders.h"
#include "core/frame/uPubIn.h"
#include "core/jobs/BackgroundJob.h"
#include "libraries/equipment/EquipmentLibraryExport.h"
#include "libraries/equipment/EquipmentLibraryFiles.h"
#include "libraries/equipment/EquipmentLibraryRecords.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

// Does nothing without an open library or when the library has no rows. The pending cell edit is
// posted before asking, so the typed value is written through the connection before the whole
// table is cleared and reread, not left over the old rows.
void TfrmWHSBCL::clearMarketPrices()
{
    if (!m_session.isOpen() || m_model->rowCount() == 0)
        return;
    ehSBCL->postPendingEdit();
    if (!DM->prompter().askYesNo(u"确实要把当前库，所有材料市场价格清零吗？"_s))
        return;
    // The place is kept by shown row and column, not by key. After the reread, the same position
    // is made current again if that row still exists. The reread and the restore happen whether or
    // not the clear succeeded.
    const QModelIndex current = ehSBCL->currentIndex();
    QString error;
    reportFailure(EquipmentLibraryRecords::clearMarketPrices(m_session.connection(), &error), error);
    reread();
    if (current.isValid() && current.row() < m_proxy->rowCount())
        ehSBCL->setCurrentIndex(m_proxy->index(current.row(), current.column()));
}

void TfrmWHSBCL::exportWorkbook()
{
    // Only the rows the grid shows count here, so a filter that leaves no rows exports nothing.
    if (!m_session.isOpen() || m_proxy->rowCount() == 0)
        return;
    ehSBCL->postPendingEdit();
    const QString target = DM->prompter().chooseFileToSave(
        u"导出材料库"_s, DialogFolders::startFolder(u"导出材料库"_s) + u"/"_s + m_session.name() + u".xlsx"_s,
        u"Microsoft Excel 文件(*.xlsx)"_s, UserPrompter::Overwrite::Confirm);
    DialogFolders::remember(u"导出材料库"_s, target);
    if (target.isEmpty())
        return;
    // Columns, keys, the working-copy path and the name are gathered here into local values. The
    // job then reads only these copies and a connection it opens itself on the working-copy file.
    QList<GridColumn> columns;
    for (int column = 0; column < m_model->columnCount(); ++column)
        columns << m_model->column(column);
    // The rows the grid shows after a search, a filter or a sort, in its order.
    QList<qint64> shown;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        shown << m_model->key(m_proxy->mapToSource(m_proxy->index(row, 0)).row()).toLongLong();
    const QString copy = m_session.workingCopy();
    const QString name = m_session.name();
    QString error;
    const JobStatus status = runJob(
        u"正在导出Excel数据，请稍候..."_s,
        [&](JobContext &job, QString *jobError) {
            const QSqlDatabase library = job.openDatabase(copy, jobError);
            return library.isOpen()
                   && EquipmentLibraryExport::write(library, columns, name, shown, target, job.progress(),
                                                             jobError);
        },
        &error);
    // Only a failed job is reported; a cancelled one shows nothing.
    if (status == JobStatus::Failed)
        DM->ShowMessage(error);
}

// The open library is packed back and closed before its file is archived or replaced, so that
// no working copy is ever packed over a newer file.
bool TfrmWHSBCL::packLibraryBack()
{
    // The pending edit is posted so that the last typed value is in the packed file. On failure
    // the session stays open, and every caller stops before touching the library file.
    ehSBCL->postPendingEdit();
    QString error;
    if (m_session.close(&error))
        return true;
    DM->ShowMessage(error);
    return false;
}

void TfrmWHSBCL::reopenLibraries(const QString &name)
{
    // Keeps the box from signalling while it is cleared and refilled; the library is chosen once,
    // explicitly, below.
    const QSignalBlocker blocker(cbZCBB);
    cbZCBB->clear();
    const QStringList names = m_session.libraryNames();
    cbZCBB->addItems(names);
    if (names.isEmpty()) {
        // No library files are left, so the editor is shown with nothing open.
        showLibrary();
        return;
    }
    // A name that is gone or empty, as after a deletion, falls back to the first library listed.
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
    // The question comes before packing, so a refusal leaves the library open. The file is moved
    // only once packing has succeeded.
    if (!DM->prompter().askYesNo(u"确实要删除本期「"_s + name + u"」材料库？"_s) || !packLibraryBack())
        return;
    QString error;
    if (!EquipmentLibraryFiles::moveToRecycleBin(m_session.folder(), name, &error)) {
        DM->ShowMessage(error);
        // Packing closed the library, so on failure it is opened again from its still-present
        // file.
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
    const QString proposed = DialogFolders::startFolder(u"导出材料库"_s) + u"/"_s + name + u".rar"_s;
    const QString archive = DM->prompter().chooseFileToSave(u"导出材料库"_s, proposed, u"材料库压缩包(*.rar)"_s,
                                                            UserPrompter::Overwrite::Confirm);
    DialogFolders::remember(u"导出材料库"_s, archive);
    // Packing comes after the file is chosen, so cancelling leaves the library open; the archive
    // is made from the packed file.
    if (archive.isEmpty() || !packLibraryBack())
        return;
    QString error;
    if (!EquipmentLibraryFiles::exportArchive(m_session.folder(), name, archive, &error))
        DM->ShowMessage(error);
    // The library is reopened whether or not the archive was written.
    reopenLibraries(name);
}

QString TfrmWHSBCL::askNewLibraryName(const QString &title, const QString &label, const QString &proposed)
{
    TfrmPubIn input(this);
    input.setWindowTitle(title);
    input.lbInfo->setText(label);
    input.edIn->setText(proposed);
    input.setFileNameCheck(true);
    if (input.exec() != QDialog::Accepted)
        return {};
    QString error;
    // An unusable name comes back empty with a reason. It is shown here and the empty name is
    // returned like a cancel.
    const QString name = EquipmentLibraryFiles::libraryName(input.edIn->text(), &error);
    if (name.isEmpty())
        DM->ShowMessage(error);
    else if (QFile::exists(m_session.libraryFile(name))
             && !DM->prompter().askYesNo(u"材料库「"_s + name + u"」已存在，是否覆盖？"_s))
        return {};
    return name;
}

// The open working copy is packed before the file is written, so it never overwrites a file that
// replaced its library under the same name: that library opens again from the new file.
void TfrmWHSBCL::writeLibraryAndOpen(const QString &name, const std::function<bool(QString *error)> &write)
{
    // The name is taken before packing closes the session, so the library can be reopened after a
    // failed write.
    const QString previous = m_session.name();
    if (!packLibraryBack())
        return;
    QString error;
    if (write(&error)) {
        reopenLibraries(name);
        return;
    }
    // A cancelled write leaves error empty, so nothing is shown.
    if (!error.isEmpty())
        DM->ShowMessage(error);
    // When nothing was open before, previous is empty and the first library is opened.
    reopenLibraries(previous);
}

void TfrmWHSBCL::importLibraryArchive()
{
    const QString archive = DM->prompter().chooseFileToOpen(u"导入材料库"_s, DialogFolders::startFolder(u"导入材料库"_s),
                                                            u"材料库压缩包(*.rar *.zip *.7z)"_s);
    DialogFolders::remember(u"导入材料库"_s, archive);
    if (archive.isEmpty())
        return;
    const QString name = askNewLibraryName(u"导入材料库"_s, u"设定主材版本"_s, QFileInfo(archive).completeBaseName());
    if (name.isEmpty())
        return;
    const QString folder = m_session.folder();
    writeLibraryAndOpen(name, [&](QString *error) {
        const JobStatus status = runJob(
            u"正在导入材料库，请稍候..."_s,
            [&](JobContext &, QString *jobError) {
                return EquipmentLibraryFiles::importArchive(*DM, archive, folder, name, jobError);
            },
            error);
        // A cancelled import clears the job's error, so the write counts as failed but silent and
        // the previous library comes back.
        if (status == JobStatus::Cancelled)
            error->clear();
        return status == JobStatus::Succeeded;
    });
}

void TfrmWHSBCL::copyToNewLibrary()
{
    const QString current = m_session.name();
    if (current.isEmpty()) {
        DM->ShowMessage(u"没有选择材料库。"_s);
        return;
    }
    const QString name = askNewLibraryName(u"生成新材料库"_s, u"设定材料库"_s, current + u" 复制"_s);
    if (name.isEmpty())
        return;
    writeLibraryAndOpen(name, [&](QString *error) {
        // The write runs after packing, so the copy is made from the packed file and holds all
        // edits made so far.
        return EquipmentLibraryFiles::copyLibrary(m_session.folder(), current, name, error);
    });
}
