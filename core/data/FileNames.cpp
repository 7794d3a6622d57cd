/*
 * Helpers that turn user text into file names and paths: checking and cleaning names, taking the
 * extension from a dialog filter, adding it once, cutting text to a UTF-8 byte budget and
 * resolving paths that may not exist yet.
 */
#include "core/data/FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace FileNames {

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString safeFileName(const QString &name)
{
    static const QString Special = QStringLiteral("\"/\\:*?<>|");
    QString safe = name;
    for (QChar &character : safe) {
        if (Special.contains(character) || character.category() == QChar::Other_Control)
            character = QLatin1Char('_');
    }
    // Only "." or ".." can still fail here; they become "__" or "_", and an empty name stays
    // empty.
    if (!safe.isEmpty() && !isPlainFileName(safe))
        safe.fill(QLatin1Char('_'));
    return safe;
}

QString filterExtension(const QString &filter)
{
    // "Data (*.lsdt *.db)" gives "lsdt"; "All (*)" gives "" because * ends the capture.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^\\s;*?)]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString withExtension(const QString &path, const QString &extension)
{
    if (extension.isEmpty() || path.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        return path;
    return path + QLatin1Char('.') + extension;
}

QString cutToBytes(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is measured and kept whole; "中a" cut to 3 bytes gives "中".
        const qsizetype next = end + (text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1);
        bytes += QStringView(text).sliced(end, next - end).toUtf8().size();
        if (bytes > maxBytes)
            break;
        end = next;
    }
    return text.left(end);
}

QString canonicalPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // For a file that does not exist yet, the canonical folder plus its name; a cleaned absolute
    // path when the folder is missing too.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

} // namespace FileNames
