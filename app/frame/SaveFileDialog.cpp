/*
 * Carries out the save dialog's checks when it is accepted. The typed text is split into a folder,
 * which is opened, and a last part, which is made safe, given the filter's extension and written
 * back into the name box. The full path goes to m_chosen, and the dialog closes, only after the
 * user has agreed to any renaming and, when asked, to replacing a file. A name that turns out to
 * be a folder opens that folder instead, both before and after the extension is added.
 */
#include "app/frame/SaveFileDialog.h"

#include "app/frame/FileDialogColumns.h"
#include "core/data/FileNames.h"
#include "core/data/UserPrompter.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

// The proposed path's folder becomes the starting directory, and only its file name goes into the
// name box.
SaveFileDialog::SaveFileDialog(QWidget *parent, const QString &title, const QString &proposed, const QString &filter,
                               UserPrompter &asker, bool askBeforeReplacing)
    : QFileDialog(parent, title, QFileInfo(proposed).absolutePath(), filter)
    , m_asker(asker)
    , m_extension(FileNames::filterExtension(filter))
    , m_askBeforeReplacing(askBeforeReplacing)
{
    // A desktop's native dialog would hand back its own reading of the name.
    setOptions(DontUseNativeDialog | DontConfirmOverwrite);
    setAcceptMode(AcceptSave);
    setFileMode(AnyFile);
    selectFile(QFileInfo(proposed).fileName());
    showFileColumnsInChinese(*this);
}

void SaveFileDialog::accept()
{
    // With no name box found, typed stays empty and accept returns at once, so nameBox is never
    // used while null below.
    auto *nameBox = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = nameBox != nullptr ? nameBox->text() : QString();
    if (typed.isEmpty() || openedFolder(typed))
        return;
    const QString last = typedName(typed);
    if (last.isNull())
        return;
    const QString safe = FileNames::safeFileName(last);
    const QString name = FileNames::withExtension(safe, m_extension);
    // The final name is shown before any question is asked, so the user sees what would be
    // written.
    nameBox->setText(name);
    if (safe != last
        && !m_asker.askYesNo(QStringLiteral("文件名中的 \" / \\ : * ? < > | 和控制字符已换成“_”。\n将保存为［")
                             + name + QStringLiteral("］，是否继续？")))
        return;
    // Adding the extension can turn the text into the name of an existing folder, which then opens
    // instead.
    if (openedFolder(name))
        return;
    const QString path = directory().absoluteFilePath(name);
    if (m_askBeforeReplacing && QFileInfo::exists(path)
        && !m_asker.askYesNo(QStringLiteral("已有文件［") + name + QStringLiteral("］，是否进行覆盖？")))
        return;
    m_chosen = path;
    QDialog::accept();
}

QString SaveFileDialog::typedName(const QString &typed)
{
    const qsizetype slash = typed.lastIndexOf(u'/');
    if (slash < 0)
        return typed;
    // A typed path names its folder, as in every desktop program; only its last part is a name.
    const QFileInfo folder(directory().absoluteFilePath(slash == 0 ? QStringLiteral("/") : typed.left(slash)));
    if (!folder.isDir()) {
        QMessageBox::warning(this, QStringLiteral("提示"),
                             QStringLiteral("找不到文件夹［") + QDir::toNativeSeparators(folder.absoluteFilePath())
                                 + QStringLiteral("］，请检查路径。"));
        return {};
    }
    setDirectory(folder.absoluteFilePath());
    return typed.mid(slash + 1);
}

bool SaveFileDialog::openedFolder(const QString &name)
{
    const QFileInfo typed(directory().absoluteFilePath(name));
    if (!typed.isDir())
        return false;
    // Opening a folder clears the name box, so the next accept starts from nothing typed.
    setDirectory(typed.absoluteFilePath());
    if (auto *nameBox = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        nameBox->clear();
    return true;
}
