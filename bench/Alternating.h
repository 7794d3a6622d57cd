#pragma once

// Measuring a figure against its floor: the first run of each apart, then pairs run
// alternately, so that a load on the machine weighs on both alike; and the process's memory.
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

struct AlternatingResult {
    double firstFloor = 0;  // milliseconds
    double firstFigure = 0; // milliseconds
    std::vector<double> floors;
    std::vector<double> figures;
    std::vector<double> ratios; // figure over floor, pair by pair
};

inline double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

inline AlternatingResult runAlternately(int pairs, const std::function<void()> &floor,
                                        const std::function<void()> &figure)
{
    AlternatingResult result;
    result.firstFloor = elapsedMs(floor);
    result.firstFigure = elapsedMs(figure);
    for (int pair = 0; pair < pairs; ++pair) {
        result.floors.push_back(elapsedMs(floor));
        result.figures.push_back(elapsedMs(figure));
        result.ratios.push_back(result.figures.back() / result.floors.back());
    }
    return result;
}

inline double minimumOf(std::vector<double> values)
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

inline void printAlternating(const char *what, const AlternatingResult &result)
{
    std::printf("%s\n", what);
    std::printf("  first run apart: floor %9.1f ms  figure %9.1f ms  (%5.2fx)\n", result.firstFloor,
                result.firstFigure, result.firstFigure / result.firstFloor);
    std::printf("  %zu pairs: floor min %9.1f median %9.1f ms; figure min %9.1f median %9.1f ms\n",
                result.ratios.size(), minimumOf(result.floors), medianOf(result.floors), minimumOf(result.figures),
                medianOf(result.figures));
    std::printf("  ratio figure/floor: min %5.2fx  median %5.2fx\n", minimumOf(result.ratios),
                medianOf(result.ratios));
    std::fflush(stdout);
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
