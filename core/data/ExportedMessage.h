#pragma once

#include <QString>

// What an export says when it has finished: the file it wrote.
inline QString exportedMessage(const QString &path)
{
    return QStringLiteral("导出成功［") + path + QStringLiteral("］。");
}
