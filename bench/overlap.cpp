// SPDX-License-Identifier: MIT
// Times the overlap measure on an original and a result of the given length in characters.
//   bench_overlap --chars N [--runs N]
// The result keeps a third of the original in runs of 20 and rewrites the rest, so that both the
// hits and the misses of the window lookup are exercised. Figures go to standard error.
#include "reword/overlap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace inkturn;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const auto option = [&](const char *name, int fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int chars = option("--chars", 100000);
    const int runs = option("--runs", 10);

    // Common Chinese characters, with a full stop now and then.
    QRandomGenerator random(12);
    const auto someChar = [&] { return QChar(char16_t(0x4E00 + random.bounded(3000))); };
    QString original, result;
    for (int i = 0; i < chars; ++i) {
        original += i % 30 == 29 ? QChar(0x3002) : someChar();
        const bool kept = (i / 20) % 3 == 0;
        result += kept ? original.back() : someChar();
    }

    // Wall time, and the processor time that a machine shared with other work does not inflate.
    QList<double> times, cpuTimes;
    Overlap overlap;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const std::clock_t cpu = std::clock();
        overlap = measureOverlap(original, result, 13);
        cpuTimes << double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    std::fprintf(stderr, "chars=%d median_ms=%.3f median_cpu_ms=%.3f share=%.1f\n", chars,
                 times[times.size() / 2], cpuTimes[cpuTimes.size() / 2], overlap.percent());
    return 0;
}
