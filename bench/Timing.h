#pragma once

// Running SQL through SQLite's C API and timing repeated work, for the benchmarks.
#include <QElapsedTimer>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

// Runs statements separated by ";"; false, with SQLite's message on stderr, when one fails.
inline bool execAll(sqlite3 *handle, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s\n", message);
    sqlite3_free(message);
    return false;
}

// Milliseconds of the first run and of the fastest.
struct Timing {
    double first = 0;
    double best = 1e300;
};

inline Timing measure(int rounds, const std::function<void()> &work)
{
    Timing timing;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (round == 0)
            timing.first = ms;
        timing.best = std::min(timing.best, ms);
    }
    return timing;
}
