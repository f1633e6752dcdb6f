// SPDX-License-Identifier: MIT
// The measure against sources: generated sources indexed (and indexed again from the kept
// indexes), a 100,000-character text measured against them, a PDF's text extracted.
//   bench_sources generate DIR MB FILES TEXT  sources of MB megabytes in FILES files, and a text
//                                             of 100,000 characters a fifth copied from them
//   bench_sources index CACHE FILE...         adds the files; prints the time and the characters
//   bench_sources measure CACHE TEXT FILE...  adds them, measures the text once (building the
//                                             filter), then 21 times more (median)
//   bench_sources pdf FILE                    reads a PDF page by page (median of 5)
#include "sources/sourcefile.h"
#include "sources/sourceset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace inkturn;

namespace {

QString sentence(QRandomGenerator &random)
{
    // Characters of the main Han block, sentences of 15 to 40 of them.
    QString text;
    const int length = 15 + int(random.bounded(26));
    for (int i = 0; i < length; ++i)
        text += QChar(0x4E00 + int(random.bounded(6000)));
    return text + QStringLiteral("。");
}

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
}

int generate(const QStringList &args)
{
    const QString dir = args.value(0);
    const qint64 bytes = args.value(1).toLongLong() * 1024 * 1024;
    const int files = args.value(2).toInt();
    QRandomGenerator random(7);
    QStringList copyable;
    for (int f = 0; f < files; ++f) {
        QString text;
        while (text.size() * 3 < bytes / files) {
            for (int s = 0; s < 10; ++s) {
                const QString one = sentence(random);
                if (random.bounded(200) == 0)
                    copyable << one;
                text += one;
            }
            text += QLatin1Char('\n');
        }
        if (!writeFile(QStringLiteral("%1/source%2.txt").arg(dir).arg(f, 3, 10, QLatin1Char('0')),
                       text))
            return 1;
    }
    // A fifth of the text's characters are copied sentences, the rest the writer's own.
    QString text;
    int copied = 0;
    while (text.size() < 100000) {
        const bool copy = copied * 5 < text.size() && !copyable.isEmpty();
        const QString one =
            copy ? copyable[int(random.bounded(copyable.size()))] : sentence(random);
        if (copy)
            copied += int(one.size());
        text += one;
        if (random.bounded(8) == 0)
            text += QLatin1Char('\n');
    }
    return writeFile(args.value(3), text + QLatin1Char('\n')) ? 0 : 1;
}

void add(SourceSet &set, const QStringList &files)
{
    for (const QString &file : files) {
        const SourceSet::Added added = set.add(file);
        if (!added.ok)
            std::fprintf(stderr, "%s\n", qPrintable(added.message));
    }
}

int index(const QStringList &args)
{
    SourceSet set(13, args.value(0));
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpu = std::clock();
    add(set, args.mid(1));
    const qint64 ms = timer.elapsed();
    const double cpuMs = double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC;
    qint64 chars = 0;
    int cached = 0;
    for (int i = 0; i < set.size(); ++i) {
        chars += set.info(i).chars;
        cached += set.info(i).fromCache ? 1 : 0;
    }
    std::printf(
        "index: %d sources (%d from kept indexes), %lld characters, %lld ms (processor %.0f "
        "ms)\n",
        set.size(), cached, chars, ms, cpuMs);
    return 0;
}

int measure(const QStringList &args)
{
    QFile file(args.value(1));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(file.readAll());
    SourceSet set(13, args.value(0));
    // Wall time, and the process's processor time: on a loaded machine the two differ.
    QElapsedTimer timer;
    timer.start();
    std::clock_t cpu = std::clock();
    add(set, args.mid(2));
    const double added = double(timer.nsecsElapsed()) / 1e6;
    const double addedCpu = double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC;
    timer.restart();
    cpu = std::clock();
    SourceMeasure result = set.measure(text);
    std::printf("add: %.0f ms (processor %.0f ms); first measure, with the filter over all "
                "sources: %.0f ms (processor %.0f ms)\n",
                added, addedCpu, double(timer.nsecsElapsed()) / 1e6,
                double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC);
    std::vector<double> times, cpuTimes;
    for (int run = 0; run < 21; ++run) {
        timer.restart();
        cpu = std::clock();
        result = set.measure(text);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuTimes.push_back(double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    std::printf("measure: %d characters, %.1f %% matching in %d passages, median %.1f ms (min "
                "%.1f), processor median %.1f ms\n",
                result.textChars, result.percent(), int(result.passages.size()), times[10],
                times[0], cpuTimes[10]);
    return 0;
}

int pdf(const QStringList &args)
{
    QFile file(args.value(0));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    std::vector<double> times;
    int pages = 0;
    qint64 chars = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto read = readSource(file.fileName(), bytes);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        const SourceText *text = std::get_if<SourceText>(&read);
        if (!text)
            return 1;
        pages = int(text->pages.size());
        chars = 0;
        for (const QString &page : text->pages)
            chars += page.size();
    }
    std::sort(times.begin(), times.end());
    std::printf("pdf: %d pages, %lld characters, median %.0f ms: %.0f pages/s, %.0f characters/s\n",
                pages, chars, times[2], pages / times[2] * 1000, double(chars) / times[2] * 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("generate"))
        return generate(args.mid(1));
    if (mode == QLatin1String("index"))
        return index(args.mid(1));
    if (mode == QLatin1String("measure"))
        return measure(args.mid(1));
    if (mode == QLatin1String("pdf"))
        return pdf(args.mid(1));
    std::fprintf(stderr, "usage: bench_sources generate|index|measure|pdf ...\n");
    return 2;
}
