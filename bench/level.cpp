// SPDX-License-Identifier: MIT
// Times a rewording level through the program's own job (client, chain and log) against a server.
//   bench_level --base URL --appid ID --secret KEY [--default] [--level N] [--runs N]
//               [--bytes N | --chars N --line-chars N | --paragraphs N --paragraph-chars N]
//               [--max-chars N] [--qps N] [--one-manager]
//   bench_level --serve-latency-ms N [--serve-qps N] [--serve-max-chars N] ...
//   bench_level --print-urls --base URL --appid ID --secret KEY [--bytes N]
// --default makes the pair the shared one, paced between hops; --qps names the tier (0 learns
// it); --one-manager sends on one access manager instead of a pool. --serve-latency-ms starts a
// stand-in in this process with the stand-in's --latency-ms, each connection on its own thread.
// Figures go to standard error as "name=value" pairs; standard output carries the client's trace.
#include "client/network.h"
#include "client/rate.h"
#include "client/request.h"
#include "engine/words.h"
#include "reword/job.h"
#include "standin/httpserver.h"
#include "standin/service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

using namespace inkturn;

namespace {

QString option(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

const QString sentence = QStringLiteral("我们认为这个方法非常重要，因为它可以迅速提高效率。");

// A Chinese text of about the given size in UTF-8 bytes: a sentence repeated, ten to a line.
QString chineseText(int bytes)
{
    const int sentenceBytes = sentence.toUtf8().size();
    QStringList lines;
    QString line;
    for (int used = 0; used + sentenceBytes <= bytes; used += sentenceBytes) {
        line += sentence;
        if (line.size() == 10 * sentence.size()) {
            lines << line;
            line.clear();
        }
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines.join('\n');
}

// A Chinese text of exactly chars characters, not counting line feeds, in lines of lineChars.
QString chineseLines(int chars, int lineChars)
{
    QString body;
    while (body.size() < chars)
        body += sentence;
    body.truncate(chars);
    QStringList lines;
    for (int at = 0; at < chars; at += lineChars)
        lines << body.mid(at, lineChars);
    return lines.join('\n');
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString appid = option(args, "--appid", "bench");
    const QString secret = option(args, "--secret", "benchkey");

    // An in-process stand-in that holds every answer back, each connection on its own thread.
    std::unique_ptr<standin::HttpServer> server;
    std::atomic<int> refusals{0}, served{0};
    if (args.contains("--serve-latency-ms")) {
        standin::Config config{{{appid.toStdString(), secret.toStdString()}}};
        config.qps = option(args, "--serve-qps", "0").toInt();
        config.maxChars = option(args, "--serve-max-chars", "0").toInt();
        // The stand-in's own latency: every translation answer held back, the stand-in's stop
        // ending the holds at once.
        config.latencyMs = option(args, "--serve-latency-ms").toInt();
        auto service = std::make_shared<standin::Service>(config);
        server = std::make_unique<standin::HttpServer>(
            [service, &refusals, &served](const standin::Request &request) {
                standin::Reply answer = service->handle(request);
                ++served;
                if (answer.body.find("54003") != std::string::npos)
                    ++refusals;
                return answer;
            });
        server->useThreadPerConnection();
        if (!server->start(0, 256 * 1024)) {
            std::fprintf(stderr, "cannot start the stand-in\n");
            return 1;
        }
    }
    const QString base =
        server ? QStringLiteral("http://127.0.0.1:%1").arg(server->port()) : option(args, "--base");
    Service service{appid, secret, base + "/api/trans/vip/translate", args.contains("--default")};
    Limits limits;
    limits.maxChars = option(args, "--max-chars", "1000").toInt();
    limits.qps = option(args, "--qps", "0").toInt();
    limits.timeoutMs = 60000;

    QString text;
    if (args.contains("--paragraphs")) {
        const int chars = option(args, "--paragraph-chars", "990").toInt();
        QStringList paragraphs;
        for (int i = 0; i < option(args, "--paragraphs").toInt(); ++i)
            paragraphs << chineseLines(chars, chars);
        text = paragraphs.join(QStringLiteral("\n\n"));
    } else if (args.contains("--chars")) {
        text = chineseLines(option(args, "--chars").toInt(), option(args, "--line-chars").toInt());
    } else {
        text = chineseText(option(args, "--bytes", "120").toInt());
    }
    const int level = option(args, "--level", "3").toInt();
    const Chain &chain = levels().at(std::size_t(level - 1)).chain();

    if (args.contains("--print-urls")) {
        // The same requests as one level run, for an outside client to send.
        QString current = text;
        for (const Hop &hop : chain.hops) {
            std::printf("%s\n", outgoingRequest(service, current, hop.from, hop.to, drawSalt())
                                    .address.constData());
            current = QString::fromStdString(standin::translateText(current.toStdString(), hop.to));
        }
        return 0;
    }

    NetworkPool pool;
    QNetworkAccessManager one;
    NetworkPool::prepare(one);
    const bool pooled = !args.contains("--one-manager");
    const int runs = option(args, "--runs", "5").toInt();
    QList<double> perHop, totals;
    for (int run = 0; run < runs; ++run) {
        if (run > 0 && server) {
            // The stand-in's window of the last second must not carry one run's requests into
            // the next run's.
            QTimer::singleShot(1100, &app, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        // A new limiter each run: each run learns the rate afresh, as a new process would.
        RateLimiter rate(limits.qps);
        JobInput input{service, limits, &chain, text, &one, pooled ? &pool : nullptr,
                       &rate,   nullptr};
        RewordJob job(input);
        QString logText;
        QObject::connect(&job, &RewordJob::happened, [&logText](const JobEvent &event) {
            for (const LogEntry &entry : logEntries(event))
                logText += entry.text + QLatin1Char('\n');
        });
        JobResult result;
        bool ended = false;
        QObject::connect(&job, &RewordJob::finished, [&](const JobResult &r) {
            result = r;
            ended = true;
            QCoreApplication::exit(0);
        });
        const int refusedBefore = refusals, servedBefore = served;
        QElapsedTimer timer;
        timer.start();
        job.start();
        if (!ended)
            QCoreApplication::exec();
        const double elapsedMs = double(timer.nsecsElapsed()) / 1e6;
        if (!result.ok()) {
            std::fprintf(stderr, "level failed:\n%s\n", qPrintable(logText));
            return 1;
        }
        perHop << elapsedMs / double(chain.hops.size());
        totals << elapsedMs;
        std::fprintf(stderr,
                     "run=%d total_ms=%.3f per_hop_ms=%.3f requests=%d served=%d refusals=%d "
                     "learned_qps=%d managers=%d\n",
                     run, elapsedMs, perHop.last(), result.requests, served - servedBefore,
                     refusals - refusedBefore, rate.perSecond(), pool.managers());
    }
    std::sort(perHop.begin(), perHop.end());
    std::sort(totals.begin(), totals.end());
    std::fprintf(stderr, "median_per_hop_ms=%.3f median_total_ms=%.3f bytes=%d chars=%d\n",
                 perHop[perHop.size() / 2], totals[totals.size() / 2], int(text.toUtf8().size()),
                 int(text.size()));
    return 0;
}
