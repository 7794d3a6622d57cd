#include "app/frame/FileDialogColumns.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QRegularExpression>

namespace {

// The columns of QFileSystemModel.
enum FileColumn { NameColumn, SizeColumn, TypeColumn, DateColumn };

// "name(*.a *.b)" filters as the name of each extension they list, in lower case.
QHash<QString, QString> typeNamesOf(const QStringList &filters)
{
    static const QRegularExpression filter(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
    QHash<QString, QString> names;
    for (const QString &text : filters) {
        const QRegularExpressionMatch match = filter.match(text);
        if (!match.hasMatch())
            continue;
        for (const QString &pattern : match.captured(2).split(u' ', Qt::SkipEmptyParts)) {
            if (pattern.startsWith(QStringLiteral("*.")) && !names.contains(pattern.mid(2).toLower()))
                names.insert(pattern.mid(2).toLower(), match.captured(1).trimmed());
        }
    }
    return names;
}

class ChineseFileColumns : public QIdentityProxyModel
{
public:
    ChineseFileColumns(QHash<QString, QString> typeNames, QObject *parent)
        : QIdentityProxyModel(parent)
        , m_typeNames(std::move(typeNames))
    {
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr
            || (index.column() != TypeColumn && index.column() != DateColumn))
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == DateColumn)
            return m_chinese.toString(info.lastModified(), QStringLiteral("yyyy/MM/dd HH:mm"));
        const QString name = info.isFile() ? m_typeNames.value(info.suffix().toLower()) : QString();
        return name.isEmpty() ? QIdentityProxyModel::data(index, role) : name;
    }

private:
    QHash<QString, QString> m_typeNames;
    QLocale m_chinese{QLocale::Chinese, QLocale::China};
};

} // namespace

void showFileColumnsInChinese(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ChineseFileColumns(typeNamesOf(dialog.nameFilters()), &dialog));
}
