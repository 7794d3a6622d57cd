#include "app/frame/SaveFileDialog.h"

#include "core/data/FileNames.h"
#include "core/data/UserPrompter.h"

#include <QFileInfo>
#include <QLineEdit>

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
}

void SaveFileDialog::accept()
{
    auto *nameBox = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = nameBox != nullptr ? nameBox->text() : QString();
    if (typed.isEmpty() || openedFolder(typed))
        return;
    const QString safe = FileNames::safeFileName(typed);
    const QString name = FileNames::withExtension(safe, m_extension);
    nameBox->setText(name);
    if (safe != typed
        && !m_asker.askYesNo(QStringLiteral("文件名中的 \" / \\ : * ? < > | 和控制字符已换成“_”。\n将保存为［")
                             + name + QStringLiteral("］，是否继续？")))
        return;
    if (openedFolder(name))
        return;
    const QString path = directory().absoluteFilePath(name);
    if (m_askBeforeReplacing && QFileInfo::exists(path)
        && !m_asker.askYesNo(QStringLiteral("已有文件［") + name + QStringLiteral("］，是否进行覆盖？")))
        return;
    m_chosen = path;
    QDialog::accept();
}

bool SaveFileDialog::openedFolder(const QString &name)
{
    const QFileInfo typed(directory().absoluteFilePath(name));
    if (!typed.isDir())
        return false;
    setDirectory(typed.absoluteFilePath());
    if (auto *nameBox = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        nameBox->clear();
    return true;
}
