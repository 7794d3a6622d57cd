#pragma once

// Measuring a figure against its floor: the first run of each apart (caches and the allocator
// are cold then), then pairs run alternately, so that a load on the machine weighs on both
// alike; the min and median of the pairs' ratios. And the process's memory.
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Set by the ctest entries that only check that every benchmark still runs: each then runs at
// its smallest size, with one pair.
inline bool smallestRun()
{
    return qEnvironmentVariableIsSet("KOVA_BENCH_SMALLEST");
}

inline int sizeOfRun(int full, int smallest)
{
    return smallestRun() ? smallest : full;
}

inline double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

inline double minimumOf(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds of a floor and a figure: the first run of each apart, then pairs, each figure
// against the floor measured beside it. Benchmarks that time only part of a run (leaving out
// its setting up) add their own times.
class AlternatingTimings
{
public:
    void setFirst(double floorMs, double figureMs) { m_first = {floorMs, figureMs}; }

    void addPair(double floorMs, double figureMs)
    {
        m_floors.push_back(floorMs);
        m_figures.push_back(figureMs);
        m_ratios.push_back(figureMs / floorMs);
    }

    double medianFigure() const { return medianOf(m_figures); }

    void print(const char *what) const
    {
        std::printf("%s\n", what);
        printRuns();
        std::fflush(stdout);
    }

private:
    void printRuns() const
    {
        if (m_first)
            std::printf("  first run apart: floor %9.1f ms  figure %9.1f ms  (%5.2fx)\n", m_first->first,
                        m_first->second, m_first->second / m_first->first);
        if (m_ratios.empty())
            return;
        std::printf("  %zu pairs: floor min %9.1f median %9.1f ms; figure min %9.1f median %9.1f ms\n",
                    m_ratios.size(), minimumOf(m_floors), medianOf(m_floors), minimumOf(m_figures),
                    medianOf(m_figures));
        std::printf("  ratio figure/floor: min %5.2fx  median %5.2fx\n", minimumOf(m_ratios), medianOf(m_ratios));
    }

    std::optional<std::pair<double, double>> m_first;
    std::vector<double> m_floors;
    std::vector<double> m_figures;
    std::vector<double> m_ratios;
};

// Runs floor and figure once each apart, then the given number of pairs alternately.
inline AlternatingTimings runAlternately(int pairs, const std::function<void()> &floor,
                                         const std::function<void()> &figure)
{
    AlternatingTimings timings;
    const double firstFloor = elapsedMs(floor);
    timings.setFirst(firstFloor, elapsedMs(figure));
    for (int pair = 0; pair < pairs; ++pair) {
        const double floorMs = elapsedMs(floor);
        timings.addPair(floorMs, elapsedMs(figure));
    }
    return timings;
}

// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM"); 0 when it cannot be read.
inline qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

inline double residentMb()
{
    return static_cast<double>(statusKilobytes("VmRSS")) / 1024;
}

// Starts a new peak: the peak resident size becomes the present one.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

inline double peakMb()
{
    return static_cast<double>(statusKilobytes("VmHWM")) / 1024;
}
