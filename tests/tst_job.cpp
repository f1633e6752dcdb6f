// SPDX-License-Identifier: MIT
// A rewording job against a real server on 127.0.0.1, built from values alone: its log, its
// result, its pieces side by side, its rate, its cancel and its failures.
#include "client/answer.h"
#include "client/linecache.h"
#include "client/network.h"
#include "client/rate.h"
#include "client/request.h"
#include "engine/words.h"
#include "reword/job.h"
#include "reword/references.h"
#include "testserver.h"
#include "testsetup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QtTest>

#include <atomic>

using namespace inkturn;

namespace {

Service serviceOf(const TestServer &server, bool shared)
{
    return testService(server.url("/api/trans/vip/translate"), shared);
}

struct Ran {
    QStringList log; // one entry per message
    QList<LogKind> kinds;
    JobResult result;
    int finishedCount = 0;
};

// Runs the job to its end, waiting on its finished signal.
Ran run(RewordJob &job)
{
    Ran ran;
    QObject::connect(&job, &RewordJob::happened, [&ran](const JobEvent &event) {
        for (const LogEntry &entry : logEntries(event)) {
            ran.log << entry.text;
            ran.kinds << entry.kind;
        }
    });
    QSignalSpy finished(&job, &RewordJob::finished);
    job.start();
    if (finished.isEmpty())
        finished.wait(60000);
    ran.finishedCount = finished.count();
    if (!finished.isEmpty())
        ran.result = finished.first().first().value<JobResult>();
    return ran;
}

Ran runText(const Service &service, const Limits &limits, const Chain &chain, const QString &text,
            NetworkPool *pool, RateLimiter *rate = nullptr, LineCache *cache = nullptr)
{
    JobInput input;
    input.service = service;
    input.limits = limits;
    input.chain = &chain;
    input.text = text;
    input.pool = pool;
    input.rate = rate;
    input.cache = cache;
    RewordJob job(input);
    return run(job);
}

// The stand-in's service at the given rate, on its own thread per connection, counting the
// requests it refuses over that rate.
struct RateLimitedServer {
    // latencyMs: translations held back this long, refusals answered at once, as the real
    // service does.
    explicit RateLimitedServer(int qps, int latencyMs = 0)
        : service(withRate(qps, latencyMs)),
          server([this](const standin::Request &request) { return counted(request); },
                 TestServer::SideBySide)
    {
    }
    static standin::Config withRate(int qps, int latencyMs)
    {
        standin::Config config = testPairs();
        config.qps = qps;
        config.latencyMs = latencyMs;
        config.refuseAtOnce = true;
        return config;
    }
    standin::Reply counted(const standin::Request &request)
    {
        standin::Reply answer = service.handle(request);
        if (answer.body.find("54003") != std::string::npos)
            ++refusals;
        return answer;
    }
    std::atomic<int> refusals{0};
    standin::Service service;
    TestServer server;
};

// A line cache in a folder of its own, gone with it.
struct CacheFile {
    explicit CacheFile(bool keepLines = true) : cache(optionsIn(folder, keepLines)) {}
    static LineCacheOptions optionsIn(const QTemporaryDir &folder, bool keepLines)
    {
        LineCacheOptions options;
        options.path = folder.filePath(QStringLiteral("linecache.sqlite"));
        options.keepLines = keepLines;
        return options;
    }
    QTemporaryDir folder;
    LineCache cache;
};

const QString oneLine = QStringLiteral("我们认为这个方法很重要");

// Lines of 9 characters with a mark each, so that a test can tell the pieces apart. With a limit
// of 15 each is a piece of its own, and stays one when a hop tags it ("[en] ").
QString markedLines(int count)
{
    const QString marks = QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑");
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("第%1行我们认为重要").arg(marks[i % marks.size()]);
    return lines.join('\n');
}
constexpr int linePerPiece = 15;

} // namespace

Q_DECLARE_METATYPE(inkturn::JobResult)

class JobTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void levelLogs_data();
    void levelLogs();
    void guardedSentenceKept();
    void sameAsOneAtATime_data();
    void sameAsOneAtATime();
    void sharedPairOneAtATime();
    void cancelWithRequestsOut();
    void failingPiece_data();
    void failingPiece();
    void emptyTextAndBadAppid_data();
    void emptyTextAndBadAppid();
    void knownRateMeetsNoRefusal();
    void learnedRateLosesNothing();
    void instantRefusalsTeachTheRate_data();
    void instantRefusalsTeachTheRate();
    void cachedTextSendsNothing_data();
    void cachedTextSendsNothing();
    void resumeSendsOnlyLaterHops();
    void editedLineAloneIsSent();
    void editedParagraphCostsWhatItWouldAlone();
    void lineFeedInTranslation_data();
    void lineFeedInTranslation();
    void emptyTranslation_data();
    void emptyTranslation();
    void blankLinesComeBackAsSent_data();
    void blankLinesComeBackAsSent();
    void referenceLinesStayUnsent_data();
    void referenceLinesStayUnsent();

private:
    NetworkPool pool;
};

void JobTest::initTestCase()
{
    qRegisterMetaType<JobResult>();
}

void JobTest::levelLogs_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("level 1, default pair: a pause between hops")
        << 1 << true
        << QStringList{
               "中文>>>英文完成：[en] 我们认为这个方法很重要", "延时1s后继续，稍等...",
               "英文>>>德语完成：[de] 我们认为这个方法很重要", "延时1s后继续，稍等...",
               "德语>>>中文完成：咱们觉得这个办法挺关键",      "简单去重已完成！请查看输出窗口"};
    QTest::newRow("level 2, own pair: no pause, the last hop not logged")
        << 2 << false
        << QStringList{"中文>>>英文完成：[en] 我们认为这个方法很重要",
                       "英文>>>德语完成：[de] 我们认为这个方法很重要",
                       "德语>>>日语完成：[jp] 我们认为这个方法很重要",
                       "日语>>>葡萄牙语完成：[pt] 我们认为这个方法很重要",
                       "中级去重已完成！请查看输出窗口"};
}

void JobTest::levelLogs()
{
    QFETCH(int, level);
    QFETCH(bool, shared);
    QFETCH(QStringList, log);
    TestServer server(testPairs());
    const Chain &chain = levels().at(std::size_t(level - 1)).chain();
    const Ran ran = runText(serviceOf(server, shared), quickLimits(), chain, oneLine, &pool);
    QCOMPARE(ran.log, log);
    QCOMPARE(ran.finishedCount, 1);
    QVERIFY(ran.result.ok());
    QCOMPARE(ran.result.text, QStringLiteral("咱们觉得这个办法挺关键"));
    QCOMPARE(ran.result.requests, int(chain.hops.size()));
    QCOMPARE(server.translations().size(), chain.hops.size());
    qint64 chars = 0;
    for (const standin::Request &request : server.translations())
        chars += QString::fromStdString(request.params.at("q")).size();
    QCOMPARE(ran.result.charsSent, chars);
    QCOMPARE(ran.result.cachedLines, 0);
}

void JobTest::guardedSentenceKept()
{
    // Numbers come back changed from German (level 1) and from Russian (the second chain).
    standin::Config config = testPairs();
    config.harmFrom = {"de", "ru"};
    TestServer server(config);
    const QString kept = QStringLiteral("我们在2008年成立。");
    const Ran ran = runText(serviceOf(server, false), quickLimits(), chain1(),
                            kept + oneLine + QStringLiteral("。\n") + oneLine, &pool);
    QCOMPARE(ran.finishedCount, 1);
    QVERIFY(ran.result.ok());
    // Only the line that broke a number goes again, a sentence a line; the other keeps its answer.
    QCOMPARE(ran.result.text,
             kept + QStringLiteral("咱们觉得这个办法挺关键。\n咱们觉得这个办法挺关键"));
    QCOMPARE(ran.result.kept.size(), std::size_t(1));
    QCOMPARE(ran.result.kept.front().text, kept);
    QCOMPARE(ran.result.kept.front().guarded, GuardedSpan::Number);
    QCOMPARE(ran.log.mid(ran.log.size() - 3),
             (QStringList{"有2句的数字或术语在译回后改变，改经法语、俄语再译一次",
                          "两次翻译都改变了其中的数字，保留原句：我们在2008年成立。",
                          "简单去重已完成！请查看输出窗口"}));
    QCOMPARE(ran.result.requests, 6);
    qint64 chars = 0;
    for (const standin::Request &request : server.translations())
        chars += QString::fromStdString(request.params.at("q")).size();
    QCOMPARE(ran.result.charsSent, chars);
}

void JobTest::sameAsOneAtATime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::newRow("one line") << oneLine << 1000;
    QTest::newRow("paragraphs between blank lines")
        << QStringLiteral("\n我们认为这个方法很重要，因为它可以提高效率。\n\n但是目前的研究还不够，"
                          "学生们非常努力。\n\n\n如果可以的话，我们开始新的研究。\n")
        << 30;
    QTest::newRow("a line cut at the limit, grown past it on the way")
        << QString(30, QChar(0x4e00)) + QStringLiteral("。") + QString(40, QChar(0x4e8c)) << 30;
    QTest::newRow("CRLF line ends")
        << QStringLiteral(
               "我们认为这个方法很重要\r\n但是目前的研究还不够\r\n\r\n学生们非常努力\r\n")
        << 15;
    QTest::newRow("many short lines") << markedLines(12) << 25;
}

void JobTest::sameAsOneAtATime()
{
    // The shared pair sends one request at a time, hop after hop; a user's own pair sends its
    // pieces side by side. The log (but for the shared pair's pauses) and the result agree.
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    standin::Config config = testPairs();
    config.maxChars = maxChars; // refuses any longer request
    config.dropEmptyLines = true;
    TestServer oneAtATime(config);
    TestServer sideBySide(config, TestServer::SideBySide);
    const Ran sequential =
        runText(serviceOf(oneAtATime, true), quickLimits(maxChars), chain3(), text, &pool);
    const Ran parallel =
        runText(serviceOf(sideBySide, false), quickLimits(maxChars), chain3(), text, &pool);
    QVERIFY2(sequential.result.ok(), qPrintable(sequential.log.join('\n')));
    QVERIFY2(parallel.result.ok(), qPrintable(parallel.log.join('\n')));
    QStringList withoutPauses = sequential.log;
    withoutPauses.removeAll(QStringLiteral("延时1s后继续，稍等..."));
    QCOMPARE(parallel.log, withoutPauses);
    QCOMPARE(parallel.result.text, sequential.result.text);
    QCOMPARE(parallel.result.requests, sequential.result.requests);
    QCOMPARE(parallel.result.charsSent, sequential.result.charsSent);
    QCOMPARE(sideBySide.translations().size(), oneAtATime.translations().size());
    for (const standin::Request &request : sideBySide.translations())
        QVERIFY(QString::fromStdString(request.params.at("q")).size() <= maxChars);
}

void JobTest::sharedPairOneAtATime()
{
    // Three pieces, level 1: every hop's pieces in order, never two requests out at once.
    std::atomic<int> out{0};
    std::atomic<int> most{0};
    standin::Service service(testPairs());
    TestServer server(
        [&](const standin::Request &request) {
            most = std::max(most.load(), ++out);
            standin::Reply answer = service.handle(request);
            --out;
            return answer;
        },
        TestServer::SideBySide);
    const Ran ran = runText(serviceOf(server, true), quickLimits(linePerPiece), chain1(),
                            markedLines(3), &pool);
    QVERIFY(ran.result.ok());
    QCOMPARE(most.load(), 1);
    QStringList sent;
    for (const standin::Request &request : server.translations())
        sent << QString::fromStdString(request.params.at("to") + " " +
                                       request.params.at("q").substr(0, 12));
    QCOMPARE(sent.size(), 9);
    const QStringList tos{"en", "en", "en", "de", "de", "de", "zh", "zh", "zh"};
    for (int i = 0; i < sent.size(); ++i)
        QVERIFY2(sent[i].startsWith(tos[i] + ' '), qPrintable(sent.join('\n')));
    QCOMPARE(ran.log.count(QStringLiteral("延时1s后继续，稍等...")), 2);
}

void JobTest::cancelWithRequestsOut()
{
    // Six pieces out at once, every answer held: cancel ends the job at once, once, and nothing
    // more reaches the server.
    standin::Service service(testPairs());
    HeldAnswers held;
    std::atomic<int> arrived{0};
    TestServer holding(
        [&](const standin::Request &request) {
            ++arrived;
            held.hold();
            return service.handle(request);
        },
        TestServer::SideBySide);
    const auto release = qScopeGuard([&] { held.release(); });
    JobInput input;
    input.service = serviceOf(holding, false);
    input.limits = quickLimits(linePerPiece);
    input.chain = &chain3();
    input.text = markedLines(6);
    input.pool = &pool;
    RewordJob job(input);
    QStringList log;
    QObject::connect(&job, &RewordJob::happened, [&log](const JobEvent &event) {
        for (const LogEntry &entry : logEntries(event))
            log << entry.text;
    });
    QSignalSpy finished(&job, &RewordJob::finished);
    job.start();
    QTRY_COMPARE_WITH_TIMEOUT(arrived.load(), 6, 20000);
    job.cancel();
    QCOMPARE(finished.count(), 1);
    const JobResult result = finished.first().first().value<JobResult>();
    QCOMPARE(result.failure.kind, Failure::Cancelled);
    QCOMPARE(failureText(result.failure), QStringLiteral("已停止"));
    QVERIFY(result.text.isEmpty());
    QCOMPARE(log, QStringList{"已停止"});
    job.cancel(); // a second cancel says nothing more
    held.release();

    // A job run afterwards on the same server goes through; by then the cancelled job's replies
    // have come and gone.
    const Ran probe = runText(serviceOf(holding, false), quickLimits(), chain1(), oneLine, &pool);
    QVERIFY(probe.result.ok());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(log, QStringList{"已停止"});
    QCOMPARE(holding.translations().size(), std::size_t(6 + 3));
}

void JobTest::failingPiece_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("502") << 502 << QByteArray("bad gateway") << int(Failure::Refused)
                         << "翻译服务拒绝了请求：HTTP状态502（服务器出错，请稍后再试）";
    QTest::newRow("bad sign") << 200
                              << QByteArray(R"({"error_code":"54001","error_msg":"Invalid Sign"})")
                              << int(Failure::Credentials)
                              << "翻译服务拒绝了请求：密钥不正确（错误码54001，Invalid Sign）\n"
                                 "请检查appid和密钥是否填写正确";
    QTest::newRow("not json") << 200 << QByteArray("<html>") << int(Failure::Malformed)
                              << "翻译结果格式错误，服务器的应答无法识别";
}

void JobTest::failingPiece()
{
    // The piece of the lines marked 丙 fails on its way into German; the others go on meanwhile.
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, message);
    standin::Service service(testPairs());
    TestServer failing(
        [&](const standin::Request &request) {
            const bool marked = request.params.at("q").find("第丙行") != std::string::npos;
            if (marked && request.params.at("to") == "de")
                return reply(status, body);
            return service.handle(request);
        },
        TestServer::SideBySide);
    const Ran ran = runText(serviceOf(failing, false), quickLimits(linePerPiece), chain2(),
                            markedLines(5), &pool);
    QCOMPARE(ran.finishedCount, 1);
    QCOMPARE(int(ran.result.failure.kind), kind);
    const QString stopped = QStringLiteral("英文>>>德语失败，去重已中止");
    QCOMPARE(failureText(ran.result.failure), message + '\n' + stopped);
    QVERIFY(ran.result.text.isEmpty());
    QCOMPARE(ran.log.mid(ran.log.size() - 2), (QStringList{message, stopped}));
    QCOMPARE(ran.kinds.mid(ran.kinds.size() - 2),
             (QList<LogKind>{LogKind::Failure, LogKind::Failure}));
    QVERIFY(!ran.log.join('\n').contains(QStringLiteral("已完成")));
}

void JobTest::emptyTextAndBadAppid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("appid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("empty text") << QString() << QString::fromLatin1(userAppid)
                                << int(Failure::Input) << QStringList{"翻译内容为空！"};
    QTest::newRow("appid with a space")
        << oneLine << QString::fromLatin1(userAppid) + " " << int(Failure::Credentials)
        << QStringList{"appid中含有空格、换行或符号，无法发送请求，请检查填写的appid",
                       "中文>>>英文失败，去重已中止"};
}

void JobTest::emptyTextAndBadAppid()
{
    QFETCH(QString, text);
    QFETCH(QString, appid);
    QFETCH(int, kind);
    QFETCH(QStringList, log);
    TestServer server(testPairs());
    Service service = serviceOf(server, false);
    service.appid = appid;
    const Ran ran = runText(service, quickLimits(), chain1(), text, &pool);
    QCOMPARE(ran.finishedCount, 1);
    QCOMPARE(int(ran.result.failure.kind), kind);
    QCOMPARE(failureText(ran.result.failure), log.join('\n'));
    QCOMPARE(ran.log, log);
    QVERIFY(server.requests().empty());
}

void JobTest::knownRateMeetsNoRefusal()
{
    // The tier named (10 a second): twelve pieces at once meet no refusal.
    RateLimitedServer limited(10);
    std::atomic<int> &refusals = limited.refusals;
    RateLimiter rate(10);
    const Ran ran = runText(serviceOf(limited.server, false), quickLimits(linePerPiece, 10),
                            chain1(), markedLines(12), &pool, &rate);
    QVERIFY2(ran.result.ok(), qPrintable(ran.log.join('\n')));
    QCOMPARE(refusals.load(), 0);
    QCOMPARE(limited.server.translations().size(), std::size_t(36));
    QVERIFY(!ran.log.join('\n').contains(QStringLiteral("限制了请求频率")));
}

void JobTest::learnedRateLosesNothing()
{
    // The tier unknown: the first burst meets refusals, no more than were out, each sent again;
    // the rate learned from them holds from then on.
    RateLimitedServer limited(5);
    std::atomic<int> &refusals = limited.refusals;
    RateLimiter rate(0);
    const QString text = markedLines(12);
    const Ran ran = runText(serviceOf(limited.server, false), quickLimits(linePerPiece), chain1(),
                            text, &pool, &rate);
    QVERIFY2(ran.result.ok(), qPrintable(ran.log.join('\n')));
    QVERIFY(refusals.load() >= 1);
    QVERIFY2(refusals.load() <= 12, qPrintable(QString::number(refusals.load())));
    QCOMPARE(limited.server.translations().size(), std::size_t(36 + refusals.load()));
    QCOMPARE(ran.log.count(QStringLiteral("延时1s后继续，稍等...")), refusals.load());
    QVERIFY(rate.perSecond() >= 1 && rate.perSecond() <= 5);

    // The same text, the pair's rate now known: not one refusal more.
    const int before = refusals.load();
    const Ran again = runText(serviceOf(limited.server, false), quickLimits(linePerPiece), chain1(),
                              text, &pool, &rate);
    QVERIFY(again.result.ok());
    QCOMPARE(refusals.load(), before);
    QCOMPARE(again.result.text, ran.result.text);
}

void JobTest::instantRefusalsTeachTheRate_data()
{
    QTest::addColumn<int>("qps");
    QTest::addColumn<int>("pieces");
    QTest::newRow("5 a second") << 5 << 12;
    QTest::newRow("the lowest tier") << 1 << 4;
}

void JobTest::instantRefusalsTeachTheRate()
{
    // Refusals come back at once, before any translation: the rate is what the service accepted,
    // the translations still on their way included, and never below the lowest tier.
    QFETCH(int, qps);
    QFETCH(int, pieces);
    RateLimitedServer limited(qps, 300);
    RateLimiter rate(0);
    const Chain oneHop{{{"zh", "en", false}}, ""};
    const Ran ran = runText(serviceOf(limited.server, false), quickLimits(linePerPiece), oneHop,
                            markedLines(pieces), &pool, &rate);
    QVERIFY2(ran.result.ok(), qPrintable(ran.log.join('\n')));
    // A later second miscounted by the network's jitter may take one off; the fault took it to 1.
    QVERIFY2(rate.perSecond() >= std::max(RateLimiter::lowestTier, qps - 1) &&
                 rate.perSecond() <= qps,
             qPrintable(QString::number(rate.perSecond())));
    // The first burst's refusals, each sent again; hardly any once the rate was learned.
    const int refusals = limited.refusals.load();
    QVERIFY2(refusals >= pieces - qps && refusals <= pieces, qPrintable(QString::number(refusals)));
    QCOMPARE(limited.server.translations().size(), std::size_t(pieces + refusals));
    QCOMPARE(
        ran.log.filter(QStringLiteral("限制了请求频率")),
        QStringList(
            QStringLiteral("翻译服务限制了请求频率，此后这个appid每秒最多发送%1个请求").arg(qps)));
}

namespace {

const QString pauseLine = QStringLiteral("延时1s后继续，稍等...");

// A service that gives every line back unchanged, so that a right result is the text itself,
// but for one line it answers as told, for as many answers as told (-1: every one).
struct EchoServer {
    explicit EchoServer(bool leaveOutBlankLines = false)
        : leaveOutBlank(leaveOutBlankLines),
          server([this](const standin::Request &request) { return answer(request); },
                 TestServer::SideBySide)
    {
    }
    standin::Reply answer(const standin::Request &request)
    {
        const QString q = QString::fromStdString(request.params.at("q"));
        QJsonArray segments;
        for (const QString &line : q.split('\n')) {
            if (leaveOutBlank && line.trimmed().isEmpty())
                continue;
            QString dst = line;
            if (line == faulty && faults != 0) {
                dst = faultyDst;
                faults = std::max(-1, faults - 1);
            }
            segments.append(QJsonObject{{"src", line}, {"dst", dst}});
        }
        const QJsonObject body{{"from", QString::fromStdString(request.params.at("from"))},
                               {"to", QString::fromStdString(request.params.at("to"))},
                               {"trans_result", segments}};
        return reply(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    const bool leaveOutBlank;
    QString faulty, faultyDst;
    std::atomic<int> faults{-1};
    TestServer server;
};

// Characters of q the server received, as the service bills them.
qint64 receivedChars(const std::vector<standin::Request> &requests)
{
    qint64 chars = 0;
    for (const standin::Request &request : requests)
        chars += QString::fromStdString(request.params.at("q")).size();
    return chars;
}

// Lines with text in the requests the server received.
int linesWithText(const std::vector<standin::Request> &requests)
{
    int lines = 0;
    for (const standin::Request &request : requests)
        for (const QString &line : QString::fromStdString(request.params.at("q")).split('\n'))
            lines += line.trimmed().isEmpty() ? 0 : 1;
    return lines;
}

} // namespace

void JobTest::cachedTextSendsNothing_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("keepLines");
    QTest::newRow("own pair") << false << true;
    QTest::newRow("shared pair") << true << true;
    QTest::newRow("cache off") << false << false;
}

void JobTest::cachedTextSendsNothing()
{
    // The same text twice: the second run is answered from the file alone, with the same hop
    // lines and result; the shared pair leaves out its pauses, which nothing needs.
    QFETCH(bool, shared);
    QFETCH(bool, keepLines);
    CacheFile file(keepLines);
    LineCache &cache = file.cache;
    QVERIFY(cache.open());
    TestServer server(testPairs(), TestServer::SideBySide);
    const QString text = markedLines(4) + QStringLiteral("\n\n") + oneLine;
    const Service service = serviceOf(server, shared);

    const Ran first =
        runText(service, quickLimits(linePerPiece), chain2(), text, &pool, nullptr, &cache);
    QVERIFY(first.result.ok());
    const auto sent = server.translations();
    QCOMPARE(first.result.requests, int(sent.size()));
    QCOMPARE(first.result.charsSent, receivedChars(sent));
    QCOMPARE(first.result.cachedLines, 0);
    // What the service was paid for is what the ledger says.
    QCOMPARE(cache.monthUsage(service.appid, QDateTime::currentDateTime()), receivedChars(sent));

    const Ran second =
        runText(service, quickLimits(linePerPiece), chain2(), text, &pool, nullptr, &cache);
    QVERIFY(second.result.ok());
    const int sentAgain = int(server.translations().size() - sent.size());
    if (!keepLines) {
        QCOMPARE(sentAgain, int(sent.size()));
        QCOMPARE(second.result.cachedLines, 0);
        return;
    }
    QCOMPARE(sentAgain, 0);
    QCOMPARE(second.result.requests, 0);
    QCOMPARE(second.result.charsSent, 0);
    QCOMPARE(second.result.cachedLines, linesWithText(sent));
    QCOMPARE(second.result.text, first.result.text);
    QStringList expected = first.log;
    expected.removeAll(pauseLine);
    // The notice of where the cache is came with the first run's answers only.
    QCOMPARE(expected.removeAll(cacheNoticeText({CacheNotice::Where, cache.path()})), 1);
    QCOMPARE(second.log, expected);
    QCOMPARE(first.log.count(pauseLine), shared ? int(chain2().hops.size()) - 1 : 0);
}

void JobTest::resumeSendsOnlyLaterHops()
{
    // Failed on its way into German, then started again: only that hop and the later ones are
    // sent.
    CacheFile file;
    LineCache &cache = file.cache;
    QVERIFY(cache.open());
    standin::Service service(testPairs());
    std::atomic<bool> failing{true};
    TestServer server(
        [&](const standin::Request &request) {
            if (failing && request.params.at("to") == "de")
                return reply(502, "bad gateway");
            return service.handle(request);
        },
        TestServer::SideBySide);
    const QString text = markedLines(3);
    const Ran failed = runText(serviceOf(server, true), quickLimits(linePerPiece), chain2(), text,
                               &pool, nullptr, &cache);
    QVERIFY(!failed.result.ok());
    const std::size_t before = server.translations().size();
    QCOMPARE(before, std::size_t(3 + 1)); // the first hop, and the failed request

    failing = false;
    const Ran resumed = runText(serviceOf(server, true), quickLimits(linePerPiece), chain2(), text,
                                &pool, nullptr, &cache);
    QVERIFY(resumed.result.ok());
    const auto all = server.translations();
    QCOMPARE(all.size() - before, std::size_t(3 * (chain2().hops.size() - 1)));
    for (std::size_t i = before; i < all.size(); ++i)
        QVERIFY(all[i].params.at("from") != "zh");
    QCOMPARE(resumed.result.cachedLines, 3);
    // Its first hop sent nothing, but the second sends: the log is the same as ever.
    QCOMPARE(resumed.log.count(pauseLine), int(chain2().hops.size()) - 1);
}

void JobTest::editedLineAloneIsSent()
{
    // One line of a request edited: that request carries only it, and the answer is merged in its
    // place.
    CacheFile file;
    LineCache &cache = file.cache;
    QVERIFY(cache.open());
    TestServer server(testPairs(), TestServer::SideBySide);
    const QString text = markedLines(4);
    const Service service = serviceOf(server, false);
    QVERIFY(runText(service, quickLimits(), chain1(), text, &pool, nullptr, &cache).result.ok());
    const std::size_t before = server.translations().size();
    QString edited = text;
    edited.replace(QStringLiteral("第丙行"), QStringLiteral("第丙句"));
    const Ran again = runText(service, quickLimits(), chain1(), edited, &pool, nullptr, &cache);
    QVERIFY(again.result.ok());
    const auto all = server.translations();
    QCOMPARE(all.size() - before, chain1().hops.size());
    const QString firstSent = QString::fromStdString(all[before].params.at("q"));
    QCOMPARE(firstSent, edited.split('\n').at(2));

    TestServer fresh(testPairs(), TestServer::SideBySide);
    const Ran whole = runText(serviceOf(fresh, false), quickLimits(), chain1(), edited, &pool);
    QCOMPARE(again.result.text.split('\n').size(), whole.result.text.split('\n').size());
    QCOMPARE(again.result.cachedLines, 3 * int(chain1().hops.size()));
}

void JobTest::editedParagraphCostsWhatItWouldAlone()
{
    // Cut as a whole, the text packs the paragraph's first lines with the line before it; once the
    // paragraph is edited, its lines are packed among themselves again, as they would be alone.
    const auto paragraph = [](const QString &mark) {
        return QStringLiteral("第%1段一行\n第%1段二行\n第%1段三行").arg(mark);
    };
    const auto textWith = [&](const QString &mark) {
        return QStringLiteral("甲段的一行\n\n") + paragraph(mark) +
               QStringLiteral("\n\n丙段的一行");
    };
    CacheFile file;
    LineCache &cache = file.cache;
    QVERIFY(cache.open());
    TestServer server(testPairs(), TestServer::SideBySide);
    const Service service = serviceOf(server, false);
    QVERIFY(runText(service, quickLimits(20), chain1(), textWith("乙"), &pool, nullptr, &cache)
                .result.ok());
    const std::size_t before = server.translations().size();
    const Ran edited =
        runText(service, quickLimits(20), chain1(), textWith("丁"), &pool, nullptr, &cache);
    QVERIFY(edited.result.ok());

    TestServer fresh(testPairs(), TestServer::SideBySide);
    const Ran alone =
        runText(serviceOf(fresh, false), quickLimits(20), chain1(), paragraph("丁"), &pool);
    QVERIFY(alone.result.ok());
    QCOMPARE(server.translations().size() - before, fresh.translations().size());
    QVERIFY(edited.result.text.contains(alone.result.text));
}

void JobTest::lineFeedInTranslation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("faulty");
    QTest::addColumn<QString>("dst");
    QTest::addColumn<bool>("cached");
    const QString chinese = QStringLiteral("第一行我们认为\n第二行很重要\n第三行");
    const QString latin = QStringLiteral("第一行我们认为\nHello world\n第三行");
    for (const bool cached : {false, true}) {
        const char *const with = cached ? ", line cache" : "";
        QTest::addRow("between Chinese characters%s", with)
            << chinese << QStringLiteral("第二行很重要") << QStringLiteral("第二行\n很重要")
            << cached;
        QTest::addRow("CRLF between Latin words%s", with)
            << latin << QStringLiteral("Hello world") << QStringLiteral("Hello\r\nworld") << cached;
        QTest::addRow("after a space%s", with) << latin << QStringLiteral("Hello world")
                                               << QStringLiteral("Hello \n\nworld") << cached;
        QTest::addRow("at both ends%s", with) << chinese << QStringLiteral("第一行我们认为")
                                              << QStringLiteral("\n第一行我们认为\n") << cached;
    }
}

void JobTest::lineFeedInTranslation()
{
    // A line's translation that holds line ends is one line: it is joined back into one, and no
    // other line moves, whether it is kept in the cache or not. The service answers every other
    // line unchanged, so the right result is the text.
    QFETCH(QString, text);
    QFETCH(QString, faulty);
    QFETCH(QString, dst);
    QFETCH(bool, cached);
    EchoServer echo;
    echo.faulty = faulty;
    echo.faultyDst = dst;
    CacheFile file;
    LineCache *const cache = cached ? &file.cache : nullptr;
    if (cache)
        QVERIFY(cache->open());
    const Service service = serviceOf(echo.server, false);
    const Ran first = runText(service, quickLimits(), chain1(), text, &pool, nullptr, cache);
    QVERIFY2(first.result.ok(), qPrintable(first.log.join('\n')));
    QCOMPARE(first.result.text, text);
    if (!cache)
        return;
    const std::size_t sent = echo.server.translations().size();
    const Ran again = runText(service, quickLimits(), chain1(), text, &pool, nullptr, cache);
    QVERIFY(again.result.ok());
    QCOMPARE(again.result.text, text);
    QCOMPARE(echo.server.translations().size(), sent);
}

void JobTest::emptyTranslation_data()
{
    QTest::addColumn<QString>("dst");
    QTest::addColumn<int>("faults");
    QTest::addColumn<bool>("ok");
    QTest::newRow("empty every time") << QString() << -1 << false;
    QTest::newRow("white space every time") << QStringLiteral(" \t ") << -1 << false;
    QTest::newRow("empty once, then whole") << QString() << 1 << true;
}

void JobTest::emptyTranslation()
{
    // A line with text answered by nothing is repeated like the service's passing faults; if it
    // stays so, the hop fails, and nothing of it is kept in the cache.
    QFETCH(QString, dst);
    QFETCH(int, faults);
    QFETCH(bool, ok);
    EchoServer echo;
    echo.faulty = QStringLiteral("第二行很重要");
    echo.faultyDst = dst;
    echo.faults = faults;
    CacheFile file;
    QVERIFY(file.cache.open());
    const QString text = QStringLiteral("第一行我们认为\n第二行很重要\n第三行");
    const Ran ran = runText(serviceOf(echo.server, false), quickLimits(), chain1(), text, &pool,
                            nullptr, &file.cache);
    const int repeats = ok ? faults : maxRepeats;
    QCOMPARE(ran.log.count(pauseLine), repeats);
    QCOMPARE(ran.result.ok(), ok);
    if (ok) {
        QCOMPARE(ran.result.text, text);
        QCOMPARE(echo.server.translations().size(), chain1().hops.size() + std::size_t(repeats));
        QCOMPARE(ran.result.requests, int(chain1().hops.size()));
        return;
    }
    QCOMPARE(ran.result.failure.kind, Failure::Malformed);
    QVERIFY2(failureText(ran.result.failure)
                 .startsWith(
                     QStringLiteral("翻译结果中有一行是空的，而原文这一行有字，重试%1次后仍然如此，"
                                    "服务器的应答无法使用\n")
                         .arg(maxRepeats)),
             qPrintable(failureText(ran.result.failure)));
    QCOMPARE(ran.log.last(), QStringLiteral("中文>>>英文失败，去重已中止"));
    QCOMPARE(echo.server.translations().size(), std::size_t(1 + maxRepeats));
    const auto found =
        file.cache.find(serviceOf(echo.server, false).endpoint, "zh", "en", text.split('\n'));
    for (const std::optional<QString> &line : found)
        QVERIFY(!line);
}

void JobTest::blankLinesComeBackAsSent_data()
{
    QTest::addColumn<bool>("leaveOutBlankLines");
    QTest::newRow("the service gives them back") << false;
    QTest::newRow("the service leaves them out") << true;
}

void JobTest::blankLinesComeBackAsSent()
{
    // Lines of white space inside a request come back as they were, the first time and from the
    // cache alike: the same text gives the same result.
    QFETCH(bool, leaveOutBlankLines);
    EchoServer echo(leaveOutBlankLines);
    echo.faults = 0;
    CacheFile file;
    QVERIFY(file.cache.open());
    const QString text = QStringLiteral("第一行我们认为\n    \n第三行\r\n\t\r\n第五行");
    const Service service = serviceOf(echo.server, false);
    const Ran first = runText(service, quickLimits(), chain1(), text, &pool, nullptr, &file.cache);
    QVERIFY(first.result.ok());
    QCOMPARE(first.result.text, text);
    const std::size_t sent = echo.server.translations().size();
    const Ran again = runText(service, quickLimits(), chain1(), text, &pool, nullptr, &file.cache);
    QVERIFY(again.result.ok());
    QCOMPARE(again.result.text, text);
    QCOMPARE(echo.server.translations().size(), sent);
    const Ran uncached = runText(service, quickLimits(), chain1(), text, &pool);
    QCOMPARE(uncached.result.text, text);
}

void JobTest::referenceLinesStayUnsent_data()
{
    const QString stray =
        QStringLiteral("Brown, T. (2008). Design thinking. Harvard Business Review, 86(6), 84–92.");
    const QString entry =
        QStringLiteral("[1] 张三, 李四. 设计思维研究[J]. 管理世界, 2019, 35(2): 12-20.");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepReferences");
    QTest::newRow("a list and a stray entry")
        << oneLine + "\n" + stray + "\r\n第三行 a+b&c=d\n文献参考\n" + entry << true;
    QTest::newRow("kept no longer") << oneLine + "\n文献参考\n" + entry << false;
    QTest::newRow("references alone") << "参考文献\n" + entry + "\n" + stray << true;
}

void JobTest::referenceLinesStayUnsent()
{
    // The reference lines are left out of what is sent and come back byte for byte; a text of
    // them alone sends nothing.
    QFETCH(QString, text);
    QFETCH(bool, keepReferences);
    TestServer server(testPairs());
    JobInput input;
    input.service = serviceOf(server, false);
    input.limits = quickLimits();
    input.chain = &chain1();
    input.text = text;
    input.pool = &pool;
    input.keepReferences = keepReferences;
    RewordJob job(input);
    const Ran ran = run(job);
    QVERIFY2(ran.result.ok(), qPrintable(failureText(ran.result.failure)));
    const QString sent = server.sentFromChinese().join('\n');
    const QStringList was = text.split('\n'), now = ran.result.text.split('\n');
    QCOMPARE(now.size(), was.size());
    const std::vector<bool> kept = referenceLines(text);
    bool anySent = false;
    for (int i = 0; i < was.size(); ++i) {
        const QString line = was[i].trimmed();
        if (!keepReferences || !kept[std::size_t(i)]) {
            anySent = true;
            QVERIFY2(sent.contains(line), qPrintable(line));
            continue;
        }
        QVERIFY2(!sent.contains(line), qPrintable(line));
        QCOMPARE(now[i], was[i]);
    }
    QCOMPARE(ran.result.requests > 0, anySent);
    if (!anySent)
        QCOMPARE(ran.result.text, text);
}

QTEST_MAIN(JobTest)
#include "tst_job.moc"
