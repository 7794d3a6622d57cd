#include "core/data/XlsxFile.h"

#include "core/data/SafeFileWrite.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <malloc.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook *workbook) const { workbook_close(workbook); }
};

} // namespace

bool writeXlsxFile(const QString &path, const std::function<void(lxw_workbook *workbook)> &fill, QString *error)
{
    const QFileInfo target(path);
    ScopedTemporaryPath temporary(target.absolutePath(), target.fileName());
    if (!temporary.isValid()) {
        *error = u"无法在［%1］中写入文件。"_s.arg(target.absolutePath());
        return false;
    }
    {
        std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
            workbook_new(QFile::encodeName(temporary.path()).constData()));
        if (!workbook) {
            *error = u"无法创建工作簿［%1］。"_s.arg(path);
            return false;
        }
        fill(workbook.get());
        const lxw_error closed = workbook_close(workbook.release());
        // The workbook's cells were many small blocks, all freed now: handed back, they neither
        // stay with the process nor leave a fragmented heap behind for what follows.
        malloc_trim(0);
        if (closed != LXW_NO_ERROR) {
            *error = u"无法写入工作簿［%1］：%2"_s.arg(path, QString::fromUtf8(lxw_strerror(closed)));
            return false;
        }
    }
    if (!renameOver(temporary.path(), path)) {
        *error = u"无法写入文件［%1］。"_s.arg(path);
        return false;
    }
    temporary.release();
    return true;
}
