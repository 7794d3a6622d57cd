#pragma once

#include <QString>

// The rules every file name the program proposes, or takes from a save dialog, goes through.
namespace FileNames {

// True for a name that names a file inside a folder: not empty, not "." or "..", and without
// "/" or "\".
bool isPlainFileName(const QString &name);

// The save-name rule: the characters that file dialogs read as lists or patterns, or that name
// folders (" / \ : * ? < > | and control characters), each become "_", and so do the dots of
// "." and "..", which name folders. Anything else is kept as it stands.
QString safeFileName(const QString &name);

// The extension a dialog filter names first, without the dot: "xlsx" for
// "Microsoft Excel 文件(*.xlsx)"; empty for a filter without one, such as "所有文件(*)".
QString filterExtension(const QString &filter);

// path with "." and extension appended unless it already ends so (case ignored); path as it
// is for an empty extension.
QString withExtension(const QString &path, const QString &extension);

// The longest file name the file systems take, in bytes of its UTF-8 form.
constexpr qsizetype MaxNameBytes = 255;

// text cut at the end, never inside a character, to at most maxBytes bytes of UTF-8.
QString cutToBytes(const QString &text, qsizetype maxBytes);

// The absolute, canonical form of a path, also for one that does not exist yet.
QString canonicalPath(const QString &path);

} // namespace FileNames
