// SPDX-License-Identifier: MIT
// Rounds on what still matches against running the whole text through level 3 again: the share
// of the result still matching the original, and the characters each way sends.
//   bench_rounds [--paragraphs N] [--sentences N] [--rounds N] [--print-text]
// A stand-in in this process rewords by the languages a sentence passed (its chains transform),
// so the level chains leave about one sentence in three as it was; one sentence in ten holds "〇"
// and never changes. The characters of q that reach the server are counted at its handler.
// Figures go to standard error as "name=value" pairs.
#include "reword/job.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "reword/roundsjob.h"
#include "standin/httpserver.h"
#include "standin/service.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QStringList>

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

// Distinct sentences of 20-30 characters, so that no long run is shared between two of them by
// their wording alone; every tenth holds "〇".
QString sentence(int n)
{
    static const QStringList who = {
        QStringLiteral("研究小组"), QStringLiteral("这位学者"), QStringLiteral("多数读者"),
        QStringLiteral("评审专家"), QStringLiteral("实验人员"), QStringLiteral("项目成员"),
        QStringLiteral("地方政府"), QStringLiteral("青年教师"), QStringLiteral("企业代表"),
        QStringLiteral("调查对象"), QStringLiteral("工程团队")};
    static const QStringList did = {
        QStringLiteral("在第%1次讨论中发现"), QStringLiteral("根据第%1份报告认为"),
        QStringLiteral("经过第%1轮测试证明"), QStringLiteral("从第%1组数据里看出"),
        QStringLiteral("在第%1个案例中指出"), QStringLiteral("按照第%1条建议确认"),
        QStringLiteral("通过第%1项调查得知")};
    static const QStringList what = {
        QStringLiteral("这种方法能够明显提高效率"), QStringLiteral("原有的流程仍然存在缺陷"),
        QStringLiteral("新的模型更加符合实际情况"), QStringLiteral("样本的分布并不十分均匀"),
        QStringLiteral("成本的变化主要来自材料"),   QStringLiteral("用户更关心系统的稳定性"),
        QStringLiteral("长期的影响还需要继续观察"), QStringLiteral("结果与最初的假设基本一致"),
        QStringLiteral("气候因素的作用被低估了"),   QStringLiteral("培训可以减少操作中的错误"),
        QStringLiteral("数据的来源需要更加透明"),   QStringLiteral("合作让项目进展得更顺利"),
        QStringLiteral("设备老化影响了测量精度")};
    QString text = who[n % who.size()] + did[n % did.size()].arg(n + 1) + QStringLiteral("，") +
                   what[n % what.size()];
    if (n % 10 == 9)
        text.insert(2, QStringLiteral("〇"));
    return text + QStringLiteral("。");
}

struct Counter {
    std::atomic<qint64> chars{0};
    std::atomic<int> requests{0};
};

JobResult runLevel(const Service &service, QNetworkAccessManager &network, const QString &text)
{
    Limits limits;
    limits.timeoutMs = 60000;
    JobInput input{service, limits, &levels().at(2).chain(), text, &network, nullptr,
                   nullptr, nullptr};
    RewordJob job(input);
    JobResult result;
    QObject::connect(&job, &RewordJob::finished, [&result](const JobResult &r) {
        result = r;
        QCoreApplication::exit(0);
    });
    job.start();
    QCoreApplication::exec();
    return result;
}

RoundsResult runRounds(const Service &service, QNetworkAccessManager &network,
                       const QString &original, const QString &result, int rounds, double target)
{
    RoundsInput input;
    input.service = service;
    input.limits.timeoutMs = 60000;
    input.original = original;
    input.result = result;
    input.maxRounds = rounds;
    input.targetPercent = target;
    input.network = &network;
    RoundsJob job(std::move(input));
    RoundsResult ended;
    QObject::connect(&job, &RoundsJob::finished, [&ended](const RoundsResult &r) {
        ended = r;
        QCoreApplication::exit(0);
    });
    job.start();
    QCoreApplication::exec();
    return ended;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int paragraphs = option(args, "--paragraphs", "20").toInt();
    const int perParagraph = option(args, "--sentences", "5").toInt();
    const int maxRounds = option(args, "--rounds", "3").toInt();

    standin::Config config{{{"bench", "benchkey"}}};
    config.transform = standin::Transform::Chains;
    auto service = std::make_shared<standin::Service>(config);
    Counter counter;
    standin::HttpServer server([service, &counter](const standin::Request &request) {
        const auto q = request.params.find("q");
        if (q != request.params.end()) {
            counter.chars += QString::fromStdString(q->second).size();
            ++counter.requests;
        }
        return service->handle(request);
    });
    if (!server.start(0)) {
        std::fprintf(stderr, "cannot start the stand-in\n");
        return 1;
    }
    const Service pair{
        "bench", "benchkey",
        QStringLiteral("http://127.0.0.1:%1/api/trans/vip/translate").arg(server.port()), false};
    QNetworkAccessManager network;

    QStringList lines;
    for (int p = 0, n = 0; p < paragraphs; ++p) {
        QString line;
        for (int s = 0; s < perParagraph; ++s)
            line += sentence(n++);
        lines << line;
    }
    const QString original = lines.join(QStringLiteral("\n\n"));
    if (args.contains("--print-text")) {
        // The same text for the window's screenshot.
        std::printf("%s\n", original.toUtf8().constData());
        return 0;
    }
    const auto share = [&original](const QString &text) {
        return measureOverlap(original, text, 13).percent();
    };

    const JobResult level = runLevel(pair, network, original);
    if (!level.ok()) {
        std::fprintf(stderr, "level 3 failed\n");
        return 1;
    }
    std::fprintf(stderr, "chars=%d sentences=%d level3_share=%.2f level3_sent=%lld\n",
                 int(original.size()), paragraphs * perParagraph, share(level.text),
                 qint64(counter.chars));

    // Each round count from scratch, with no target to end it early: the transform answers alike
    // every time, so the first r rounds of a longer run are these.
    qint64 roundsChars = 0;
    double roundsShare = share(level.text);
    for (int rounds = 1; rounds <= maxRounds; ++rounds) {
        const qint64 before = counter.chars;
        const RoundsResult result = runRounds(pair, network, original, level.text, rounds, 0.0);
        if (!result.ok()) {
            std::fprintf(stderr, "rounds failed\n");
            return 1;
        }
        roundsChars = counter.chars - before;
        roundsShare = share(result.text);
        std::fprintf(stderr,
                     "rounds=%d ran=%d share_before=%.2f share=%.2f rounds_sent=%lld "
                     "rounds_requests=%d\n",
                     rounds, result.rounds, result.before.percent(), roundsShare,
                     qint64(roundsChars), result.requests);
    }
    // The command line's default: three rounds, ending at a share of 5 %.
    {
        const qint64 before = counter.chars;
        const RoundsResult result = runRounds(pair, network, original, level.text, 3, 5.0);
        std::fprintf(stderr, "default_rounds_ran=%d default_share=%.2f default_sent=%lld\n",
                     result.rounds, share(result.text), qint64(counter.chars - before));
    }

    const qint64 before = counter.chars;
    const JobResult again = runLevel(pair, network, level.text);
    if (!again.ok()) {
        std::fprintf(stderr, "level 3 again failed\n");
        return 1;
    }
    const qint64 againChars = counter.chars - before;
    std::fprintf(stderr, "rerun_share=%.2f rerun_sent=%lld rounds_over_rerun=%.1f%%\n",
                 share(again.text), qint64(againChars),
                 100.0 * double(roundsChars) / double(againChars));
    server.stop();
    return 0;
}
