/*
 * Reference ways to run statements through SQLite's C API: execAll runs a script, bindValue turns
 * a QVariant into a binding of matching type, and stepThrough prepares, binds and reads every row,
 * giving the benchmarks a floor to compare against.
 */
#pragma once

// What the benchmarks measure against: statements run through SQLite's C API.
#include <QString>
#include <QVariantList>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

// Runs statements separated by ";"; false, with SQLite's message on stderr, when one fails.
inline bool execAll(sqlite3 *handle, const QString &sql)
{
    char *message = nullptr;
    // With no callback, any rows a statement returns are dropped; the error message is allocated
    // by SQLite and freed here.
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s\n", message);
    sqlite3_free(message);
    return false;
}

inline void bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    // Int and LongLong bind as 64-bit integers and Double as a real. Any other type binds as text
    // from toString(), which SQLITE_TRANSIENT makes SQLite copy because the local byte array goes
    // out of scope.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(statement, index, value.toDouble());
        break;
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(statement, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// Steps through the statement reading every value by its type; returns the rows, adds the
// values' bytes to sink so that nothing read goes unused.
inline int stepThrough(sqlite3 *handle, const QString &text, const QVariantList &values, std::size_t *sink)
{
    sqlite3_stmt *prepared = nullptr;
    const QByteArray sql = text.toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &prepared, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot prepare: %s\n", sqlite3_errmsg(handle));
        // A failed prepare ends the process at once.
        std::exit(1);
    }
    for (int i = 0; i < values.size(); ++i)
        bindValue(prepared, i + 1, values.at(i));
    const int columns = sqlite3_column_count(prepared);
    int rows = 0;
    while (sqlite3_step(prepared) == SQLITE_ROW) {
        ++rows;
        for (int column = 0; column < columns; ++column) {
            // Each value is read by its stored type and added into sink, where unsigned overflow
            // just wraps around. Text adds its first byte and its length, so "ab" adds 97 and 2; a
            // NULL adds nothing.
            switch (sqlite3_column_type(prepared, column)) {
            case SQLITE_INTEGER:
                *sink += static_cast<std::size_t>(sqlite3_column_int64(prepared, column));
                break;
            case SQLITE_FLOAT:
                *sink += static_cast<std::size_t>(sqlite3_column_double(prepared, column));
                break;
            case SQLITE_TEXT:
                *sink += static_cast<std::size_t>(sqlite3_column_text(prepared, column)[0]);
                *sink += static_cast<std::size_t>(sqlite3_column_bytes(prepared, column));
                break;
            case SQLITE_BLOB:
                *sink += static_cast<std::size_t>(sqlite3_column_bytes(prepared, column));
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(prepared);
    return rows;
}

