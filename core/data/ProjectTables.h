#pragma once

#include <QStringList>

// Every table of a project database that holds rows of a sub-project (by GCID) besides its
// JBXX row.
inline const QStringList SubProjectTables = {
    QStringLiteral("GCCS"), QStringLiteral("GCFJ"), QStringLiteral("GCL"),   QStringLiteral("ZCSB"),
    QStringLiteral("ZMCJ"), QStringLiteral("DETZ"), QStringLiteral("ZSTZ"),  QStringLiteral("QFB"),
    QStringLiteral("QTF"),  QStringLiteral("BZJC"), QStringLiteral("GCBL"),  QStringLiteral("pYSB"),
    QStringLiteral("pCLJX"), QStringLiteral("pZCSB"), QStringLiteral("pHZQF"), QStringLiteral("HZB")};
