// SPDX-License-Identifier: MIT
// Times a rewording level through the program's own client, chain and log against a server.
//   bench_level --base URL --appid ID --secret KEY [--default] [--level N] [--runs N]
//               [--bytes N | --chars N --line-chars N] [--no-status]
//   bench_level --print-urls --base URL --appid ID --secret KEY [--bytes N]
// --default makes the pair the default one, so the chain pauses between hops as it does for
// users without their own pair; --no-status leaves the status bar without progress reports, to
// weigh what its updates cost. Figures go to standard error as "name=value" pairs; standard
// output carries the client's trace.
#include "app/mainwindow.h"
#include "app/status.h"
#include "base/state.h"
#include "client/translator.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "standin/service.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

using namespace inkturn;

namespace {

QString option(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

// A Chinese text of about the given size in UTF-8 bytes: a sentence repeated, ten to a line.
QString chineseText(int bytes)
{
    const QString sentence = QStringLiteral("我们认为这个方法非常重要，因为它可以迅速提高效率。");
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
    const QString sentence = QStringLiteral("我们认为这个方法非常重要，因为它可以迅速提高效率。");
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
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    base_url = option(args, "--base") + "/api/trans/vip/translate";
    appid = option(args, "--appid");
    appseceret = option(args, "--secret");
    const QString text =
        args.contains("--chars")
            ? chineseLines(option(args, "--chars").toInt(), option(args, "--line-chars").toInt())
            : chineseText(option(args, "--bytes", "120").toInt());
    const int level = option(args, "--level", "3").toInt();
    const Chain &chain = levels().at(std::size_t(level - 1)).chain();

    if (args.contains("--print-urls")) {
        // The same requests as one level run, for an outside client to send.
        QString current = text;
        for (const Hop &hop : chain.hops) {
            std::printf("%s\n", requestAddress(current, hop.from, hop.to, drawSalt()).constData());
            current = QString::fromStdString(standin::translateText(current.toStdString(), hop.to));
        }
        return 0;
    }

    Settings settings = Settings::fromEnvironment();
    settings.baseUrl = base_url;
    MainWindow window(settings);
    Ui_MainWindow &form = window.form();
    window.show();
    const bool status = !args.contains("--no-status");
    JobInput input;
    input.service = {appid, appseceret, base_url, args.contains("--default")};
    input.limits = {settings.maxChars, settings.timeoutMs, settings.pauseMs, settings.qps};
    input.chain = &chain;
    input.text = text;

    const int runs = option(args, "--runs", "5").toInt();
    QList<double> perHop;
    for (int run = 0; run < runs; ++run) {
        form.textBrowser->clear();
        if (status)
            window.status().started(QString::fromUtf8(levels().at(std::size_t(level - 1)).name));
        // The window's log and status bar take the job's reports, as during a command.
        RewordJob job(input);
        QObject::connect(&job, &RewordJob::logged, &window, &MainWindow::log);
        if (status)
            QObject::connect(&job, &RewordJob::progressed, &window.status(),
                             &CommandStatus::report);
        QEventLoop loop;
        JobResult result;
        QObject::connect(&job, &RewordJob::finished, [&](const JobResult &done) {
            result = done;
            loop.quit();
        });
        QElapsedTimer timer;
        timer.start();
        job.start();
        loop.exec();
        const double elapsedMs = double(timer.nsecsElapsed()) / 1e6;
        if (!result.ok()) {
            std::fprintf(stderr, "level failed:\n%s\n",
                         qPrintable(form.textBrowser->toPlainText()));
            return 1;
        }
        perHop << elapsedMs / double(chain.hops.size());
        std::fprintf(stderr, "run=%d total_ms=%.3f per_hop_ms=%.3f\n", run, elapsedMs,
                     perHop.last());
    }
    std::sort(perHop.begin(), perHop.end());
    std::fprintf(stderr, "median_per_hop_ms=%.3f bytes=%d chars=%d\n", perHop[perHop.size() / 2],
                 int(text.toUtf8().size()), int(text.size()));
    return 0;
}
