#include "app/frame/FileDialogColumns.h"

#include "core/data/FileSizeText.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHash>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeView>
#include <QXmlStreamReader>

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

// The Chinese name the desktop's type database gives a type ("纯文本文档"), whatever the
// locale the program was started in; empty when it has none.
QString chineseTypeName(const QMimeType &type)
{
    static QHash<QString, QString> names;
    const auto known = names.constFind(type.name());
    if (known != names.cend())
        return *known;
    QString name;
    const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("mime/") + type.name() + QStringLiteral(".xml"));
    QFile source(file);
    if (!file.isEmpty() && source.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&source);
        while (name.isEmpty() && xml.readNextStartElement()) {
            if (xml.name() == u"comment" && xml.attributes().value(QStringLiteral("xml:lang")) == u"zh_CN")
                name = xml.readElementText();
            else if (xml.name() != u"mime-type")
                xml.skipCurrentElement();
        }
    }
    names.insert(type.name(), name);
    return name;
}

// The widest size the column makes room for, of a file just short of 10 GB.
constexpr qint64 WidestSize = 9'999'999'999;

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
        if (role != Qt::DisplayRole || files == nullptr || index.column() == NameColumn)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == SizeColumn)
            return info.isDir() ? QString() : fileSizeText(info.size());
        if (index.column() == DateColumn)
            return m_chinese.toString(info.lastModified(), QStringLiteral("yyyy/MM/dd HH:mm"));
        if (info.isDir())
            return QStringLiteral("文件夹");
        QString name = m_typeNames.value(info.suffix().toLower());
        if (name.isEmpty())
            name = chineseTypeName(m_types.mimeTypeForFile(info));
        if (name.isEmpty())
            name = info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
        return name;
    }

    // The translation shipped with Qt calls a file's size "体积"; file managers say "大小".
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList titles = {QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("类型"),
                                           QStringLiteral("修改日期")};
        if (orientation == Qt::Horizontal && section < titles.size() && role == Qt::DisplayRole)
            return titles.at(section);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    QHash<QString, QString> m_typeNames;
    QMimeDatabase m_types;
    QLocale m_chinese{QLocale::Chinese, QLocale::China};
};

} // namespace

void showFileColumnsInChinese(QFileDialog &dialog)
{
    const QHash<QString, QString> typeNames = typeNamesOf(dialog.nameFilters());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ChineseFileColumns(typeNames, &dialog));
    // Room for a whole date and the longest type name, which the dialog's own widths cut, and
    // for every column in a dialog that still fits a 1024×768 screen.
    dialog.resize(qMax(dialog.width(), 860), qMax(dialog.height(), 500));
    if (auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics = list->fontMetrics();
        int typeWidth = list->header()->sectionSize(TypeColumn);
        for (const QString &name : typeNames)
            typeWidth = qMax(typeWidth, metrics.horizontalAdvance(name) + 24);
        list->header()->resizeSection(TypeColumn, qMin(typeWidth, 260));
        list->header()->resizeSection(SizeColumn, metrics.horizontalAdvance(fileSizeText(WidestSize)) + 24);
        list->header()->resizeSection(DateColumn, metrics.horizontalAdvance(QStringLiteral("0000/00/00 00:00")) + 24);
        // The names take the room the other columns leave, rather than being cut beside it.
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    }
}
