#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The roles of one import kind remembered in a text file: one line per column with a role, in
// column order, equal to its title ("C|单位↓"), then the sheet row number of the first data row.
struct ImportScheme {
    QStringList titles;
    QString firstRowLine; // the last line as written

    // The first data row; nothing when the last line is no row number.
    std::optional<int> firstDataRow() const;
};

// Reads the scheme file; false with the reason in error when it cannot be read.
bool loadImportScheme(const QString &path, ImportScheme &scheme, QString *error);
// Writes the scheme file in UTF-8 with CR LF line ends, replacing it whole.
bool saveImportScheme(const QString &path, const QStringList &titles, int firstDataRow, QString *error);
