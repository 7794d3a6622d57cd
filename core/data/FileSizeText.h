#pragma once

#include <QLocale>
#include <QString>

// A file's size as the program shows it everywhere: whole kilobytes, rounded up as file managers
// show them (a file of one byte is not empty), grouped in thousands: "10,254 KB".
inline QString fileSizeText(qint64 bytes)
{
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    return chinese.toString((bytes + 1023) / 1024) + QStringLiteral(" KB");
}
