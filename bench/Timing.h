#pragma once

// Running SQL through SQLite's C API and timing repeated work, for the benchmarks.
#include <QElapsedTimer>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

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

// A floor and a figure timed in alternation, so that a change of the machine's load falls on
// both; the first pair is shown apart from the minimum and median of the pairs after it.
class PairedTimings
{
public:
    void add(const std::function<void()> &floor, const std::function<void()> &figure)
    {
        m_floors.push_back(milliseconds(floor));
        m_figures.push_back(milliseconds(figure));
    }

    void print(const char *floorName, const char *figureName) const
    {
        if (m_floors.size() < 2)
            return;
        std::printf("first pair: %s %.0f ms, %s %.0f ms\n", floorName, m_floors.front(), figureName, m_figures.front());
        const std::vector<double> floors(m_floors.begin() + 1, m_floors.end());
        const std::vector<double> figures(m_figures.begin() + 1, m_figures.end());
        const double floorMin = *std::min_element(floors.begin(), floors.end());
        const double figureMin = *std::min_element(figures.begin(), figures.end());
        std::printf("%s: min %.0f ms, median %.0f ms\n", floorName, floorMin, median(floors));
        std::printf("%s: min %.0f ms, median %.0f ms\n", figureName, figureMin, median(figures));
        std::printf("ratio: min %.2f, median %.2f (%zu pairs after the first)\n", figureMin / floorMin,
                    median(figures) / median(floors), floors.size());
    }

private:
    static double milliseconds(const std::function<void()> &work)
    {
        QElapsedTimer timer;
        timer.start();
        work();
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    std::vector<double> m_floors;
    std::vector<double> m_figures;
};
