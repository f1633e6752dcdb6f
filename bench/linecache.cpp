// SPDX-License-Identifier: MIT
// The line cache's figures: the look-ups for one request at 100,000 cached lines, the file's size
// per 10,000 characters cached, and the estimate for a 10,000-character text at level 3, both its
// time and how near it comes to what the stand-in then bills.
//   bench_linecache [--lines N] [--runs N] [--folder PATH]
// Figures go to standard error as "name=value" pairs.
#include "client/linecache.h"
#include "client/estimate.h"
#include "client/pieces.h"
#include "reword/levels.h"
#include "standin/service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace inkturn;

namespace {

const QString endpoint = QStringLiteral("https://fanyi-api.baidu.com/api/trans/vip/translate");
constexpr int maxChars = 1000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A Chinese sentence-like line: common characters, a comma now and then, a full stop at its end.
QString chineseLine(QRandomGenerator &random, int chars)
{
    QString line;
    for (int i = 0; i + 1 < chars; ++i)
        line += i % 12 == 11 ? QChar(0xFF0C) : QChar(char16_t(0x4E00 + random.bounded(3000)));
    return line + QChar(0x3002);
}

// Its "English": ASCII 3.3 times as long, as the service's answers run.
QString englishLine(QRandomGenerator &random, int chars)
{
    QString line;
    for (int i = 0; i < chars * 33 / 10; ++i)
        line += i % 6 == 5 ? QLatin1Char(' ') : QLatin1Char(char('a' + random.bounded(26)));
    return line;
}

// Paragraphs of sentences, with blank lines between them, of about chars characters.
QString chineseText(QRandomGenerator &random, int chars)
{
    QStringList paragraphs;
    int total = 0;
    while (total < chars) {
        QString paragraph;
        for (int s = 0; s < 8; ++s)
            paragraph += chineseLine(random, 20 + random.bounded(20));
        total += paragraph.size() + 2;
        paragraphs << paragraph;
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

std::vector<HopPair> hopsOf(const Chain &chain)
{
    std::vector<HopPair> hops;
    for (const Hop &hop : chain.hops)
        hops.push_back({QString::fromLatin1(hop.from), QString::fromLatin1(hop.to)});
    return hops;
}

// What the program sends today, without a cache, when the stand-in answers: each hop's pieces
// in full. With keepInto, every request's lines and their answers go into the cache, as a job
// would keep them.
qint64 billedOnStandin(const QString &text, const std::vector<HopPair> &hops, LineCache *keepInto)
{
    qint64 billed = 0;
    QString current = text;
    for (const HopPair &hop : hops) {
        const Cut cut = cutText(current, maxChars);
        QStringList results;
        for (const Piece &piece : cut.pieces) {
            billed += LineCache::serviceChars(piece.text);
            const QString answer = QString::fromStdString(
                standin::translateText(piece.text.toStdString(), hop.to.toStdString()));
            results << answer;
            if (keepInto)
                keepInto->keep(endpoint, hop.from, hop.to, requestLines(piece.text),
                               requestLines(answer));
        }
        current = joinPieces(cut, results, withinLineFor(hop.to));
    }
    return billed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const auto option = [&](const char *name, const QString &fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const int cachedLines = option("--lines", "100000").toInt();
    const int runs = option("--runs", "200").toInt();
    QTemporaryDir scratch;
    const QString folder = option("--folder", scratch.path());
    QRandomGenerator random(21);

    // The cache filled with lines of 20 to 59 characters, kept a request at a time.
    const QString path = folder + QStringLiteral("/bench-linecache.sqlite");
    QFile::remove(path);
    qint64 clock = 1'000'000'000;
    LineCacheOptions options;
    options.path = path;
    options.clock = [&clock] { return clock; };
    std::vector<QStringList> requests; // the kept requests, for hits later
    qint64 sourceChars = 0, targetChars = 0;
    {
        LineCache cache(options);
        QObject::connect(&cache, &LineCache::noticed, [](const CacheNotice &notice) {
            std::fprintf(stderr, "# cache notice %d: %s %s\n", int(notice.kind),
                         qPrintable(notice.path), qPrintable(notice.reason));
        });
        if (!cache.open())
            return 1;
        QElapsedTimer filling;
        filling.start();
        for (int kept = 0; kept < cachedLines;) {
            QStringList lines, translations;
            for (int chars = 0; chars < maxChars - 60 && kept < cachedLines; ++kept) {
                lines << chineseLine(random, 20 + random.bounded(40));
                translations << englishLine(random, int(lines.back().size()));
                chars += lines.back().size() + 1;
                sourceChars += lines.back().size();
                targetChars += translations.back().size();
            }
            cache.keep(endpoint, "zh", "en", lines, translations);
            requests.push_back(lines);
        }
        std::fprintf(stderr, "fill_lines=%d fill_s=%.1f requests=%zu\n", cachedLines,
                     double(filling.elapsed()) / 1000, requests.size());
    }
    const qint64 fileBytes = QFileInfo(path).size();
    std::fprintf(stderr,
                 "file_bytes=%lld source_chars=%lld target_chars=%lld "
                 "bytes_per_10000_source_chars=%.0f\n",
                 fileBytes, sourceChars, targetChars,
                 double(fileBytes) * 10000 / double(sourceChars));

    // Look-ups for one request of about 1,000 characters: all kept, none kept, and all kept with
    // last-use stamps old enough to be renewed (a line first used more than a minute ago).
    LineCache cache(options);
    if (!cache.open())
        return 1;
    const auto time = [&](auto &&request, bool ageStamps) {
        std::vector<double> times;
        std::size_t found = 0;
        for (int run = 0; run < runs; ++run) {
            const QStringList lines = request(run);
            if (ageStamps)
                clock += 3'600'000;
            QElapsedTimer timer;
            timer.start();
            const auto answers = cache.find(endpoint, "zh", "en", lines);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            found += std::size_t(std::count_if(answers.begin(), answers.end(),
                                               [](const auto &a) { return a.has_value(); }));
        }
        return std::make_pair(median(times), found);
    };
    const auto kept = [&](int) {
        return requests[std::size_t(random.bounded(int(requests.size())))];
    };
    const auto fresh = [&](int) {
        QStringList lines;
        for (int chars = 0; chars < maxChars - 60;) {
            lines << chineseLine(random, 20 + random.bounded(40));
            chars += lines.back().size() + 1;
        }
        return lines;
    };
    const auto [hitMs, hits] = time(kept, false);
    const auto [renewMs, renewed] = time(kept, true);
    const auto [missMs, misses] = time(fresh, false);
    std::fprintf(stderr,
                 "lookup_lines_per_request=%lld lookup_all_kept_ms=%.3f "
                 "lookup_all_kept_stamps_renewed_ms=%.3f lookup_none_kept_ms=%.3f "
                 "(found %zu, %zu, %zu)\n",
                 qint64(requests.front().size()), hitMs, renewMs, missMs, hits, renewed, misses);

    // The estimate for 10,000 characters at level 3: with an empty ledger (the defaults), with
    // the lengths learned from one run of another text on the stand-in, and for a text the cache
    // holds whole.
    const std::vector<HopPair> level3 = hopsOf(chain3());
    const QString text = chineseText(random, 10000);
    const QString other = chineseText(random, 10000);
    const qint64 billed = billedOnStandin(text, level3, nullptr);
    // Wall time, and the processor time that a machine shared with other work does not inflate.
    struct Timed {
        CostEstimate estimate;
        double ms, cpuMs;
    };
    const auto estimateTimed = [&](LineCache *with, const QString &of) {
        std::vector<double> times, cpuTimes;
        CostEstimate estimate;
        for (int run = 0; run < 20; ++run) {
            QElapsedTimer timer;
            timer.start();
            const std::clock_t cpu = std::clock();
            estimate = estimateCost(of, level3, endpoint, maxChars, with);
            cpuTimes.push_back(double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        return Timed{estimate, median(times), median(cpuTimes)};
    };
    QTemporaryDir ledgerFolder;
    LineCacheOptions ledgerOptions;
    ledgerOptions.path = ledgerFolder.filePath(QStringLiteral("ledger.sqlite"));
    LineCache ledger(ledgerOptions);
    if (!ledger.open())
        return 1;
    const Timed empty = estimateTimed(&ledger, text);
    billedOnStandin(other, level3, &ledger);
    const Timed learned = estimateTimed(&ledger, text);
    billedOnStandin(text, level3, &ledger);
    const Timed whole = estimateTimed(&ledger, text);
    std::fprintf(stderr, "text_chars=%lld standin_billed=%lld\n", qint64(text.size()), billed);
    const auto report = [&](const char *name, const Timed &timed) {
        std::fprintf(stderr, "%s=%lld (%.1f %% of billed) cached_lines=%d/%d ms=%.2f cpu_ms=%.2f\n",
                     name, timed.estimate.chars,
                     100.0 * double(timed.estimate.chars) / double(billed),
                     timed.estimate.cachedLines, timed.estimate.lines, timed.ms, timed.cpuMs);
    };
    report("estimate_default_factors", empty);
    report("estimate_learned_on_standin", learned);
    report("estimate_all_cached", whole);
    return 0;
}
