/*
 * Reads and writes scheme files, which hold the titles one per line and then the first data row
 * number. Loading strips CR ends and trailing blank lines, so the last non-empty line becomes the
 * row line.
 */
#include "costing/excelimport/ImportScheme.h"

#include "core/data/SafeFileWrite.h"

#include <QFile>

std::optional<int> ImportScheme::firstDataRow() const
{
    bool ok = false;
    // " 3 " gives 3; "0" or "abc" gives nothing.
    const int row = firstRowLine.trimmed().toInt(&ok);
    if (!ok || row < 1)
        return std::nullopt;
    return row;
}

bool loadImportScheme(const QString &path, ImportScheme &scheme, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取方案文件：") + path;
        return false;
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // Without this, the CR LF after the last written line would leave an empty row line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // An empty file gives no titles and an empty row line.
    scheme = {};
    if (!lines.isEmpty())
        scheme.firstRowLine = lines.takeLast();
    scheme.titles = lines;
    return true;
}

bool saveImportScheme(const QString &path, const QStringList &titles, int firstDataRow, QString *error)
{
    QStringList lines = titles;
    lines << QString::number(firstDataRow);
    // Every line ends in CR LF, the row line too.
    if (!writeFileAtomically(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8())) {
        if (error)
            *error = QStringLiteral("无法保存方案文件：") + path;
        return false;
    }
    return true;
}
