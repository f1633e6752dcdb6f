// SPDX-License-Identifier: MIT
// The engine against a real server on 127.0.0.1: the line cache opened at first use and shared by
// its jobs, a rate per app ID, the month's check, the cache's options and the version gate.
#include "client/linecache.h"
#include "client/rate.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "noroom.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "testserver.h"
#include "testsetup.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <optional>

using namespace inkturn;

Q_DECLARE_METATYPE(inkturn::JobResult)
Q_DECLARE_METATYPE(inkturn::Verdict)

namespace {

const char *const ownAppid = userAppid;
const char *const ownSecret = userSecret;
const char *const otherAppid = "20268888888888888";

const QString text = QStringLiteral("今天天气很好，我们一起去公园散步。\n"
                                    "公园里的花都开了，红的黄的都有。");

standin::Config bothPairs(int qps = 0)
{
    standin::Config config = testPairs();
    config.qps = qps;
    return config;
}

// The shared pair, no pauses, a short time limit, the line cache in folder.
Settings settingsFor(const TestServer &server, const QTemporaryDir &folder)
{
    Settings settings = testSettings(server.url("/api/trans/vip/translate"));
    settings.cacheOn = true;
    settings.cachePath = folder.filePath(QStringLiteral("linecache.sqlite"));
    return settings;
}

void useOwnPair(Engine &engine)
{
    engine.setPair(QString::fromLatin1(ownAppid), QString::fromLatin1(ownSecret));
}

const Chain &firstLevel()
{
    return levels().at(0).chain();
}

// Runs the level's chain on text to its end.
JobResult run(Engine &engine, const QString &sent = text)
{
    std::unique_ptr<QSignalSpy> finished;
    RewordJob *job = engine.startJob(firstLevel(), sent, nullptr, [&finished](RewordJob &started) {
        finished = std::make_unique<QSignalSpy>(&started, &RewordJob::finished);
    });
    if (!job)
        return {};
    const auto gone = qScopeGuard([job] { delete job; });
    if (finished->isEmpty() && !finished->wait(30000))
        return {};
    return finished->first().first().value<JobResult>();
}

} // namespace

class EngineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cacheOpensAtFirstUseAndServesLaterJobs();
    void keptLines_data();
    void keptLines();
    void readOnlyWritesNothing();
    void cacheRenewedOnlyBetweenJobs();
    void ratePerAppid();
    void monthCheck_data();
    void monthCheck();
    void monthCheckForNothingSent();
    void diskFullDuringARun();
    void gate_data();
    void gate();
};

void EngineTest::initTestCase()
{
    qRegisterMetaType<JobResult>();
}

void EngineTest::cacheOpensAtFirstUseAndServesLaterJobs()
{
    TestServer server(bothPairs());
    QTemporaryDir folder;
    Settings settings = settingsFor(server, folder);
    Engine engine(settings);
    QVERIFY(!engine.cache());
    QVERIFY(!QFileInfo::exists(settings.cachePath));

    const JobResult first = run(engine);
    QVERIFY2(first.ok(), qPrintable(failureText(first.failure)));
    LineCache *cache = engine.cache();
    QVERIFY(cache);
    QVERIFY(QFileInfo::exists(settings.cachePath));
    const auto sent = server.translations().size();
    QVERIFY(sent > 0);

    // The same text again: every line from the cache the first job filled, nothing sent.
    const JobResult second = run(engine);
    QVERIFY(second.ok());
    QCOMPARE(engine.cache(), cache);
    QCOMPARE(server.translations().size(), sent);
    QCOMPARE(second.requests, 0);
    // Two lines on each of the level's three hops.
    QCOMPARE(second.cachedLines, 6);
    QCOMPARE(second.text, first.text);
    // The estimate reads the same cache: the whole text, or only the sentence a range touches.
    QCOMPARE(engine.estimate(text, firstLevel()).cachedLines, 2);
    const CostEstimate one = engine.estimate(text, {{2, 3}}, firstLevel());
    QCOMPARE(one.lines, 1);
    QCOMPARE(one.cachedLines, 1);
    QCOMPARE(one.chars, qint64(0)); // every hop known to the cache: nothing to send
    QCOMPARE(engine.sourcesFolder(), folder.filePath(QStringLiteral("sources")));
}

void EngineTest::keptLines_data()
{
    QTest::addColumn<bool>("cacheOn");    // INKTURN_CACHE
    QTest::addColumn<bool>("wanted");     // the menu's choice or --no-cache
    QTest::addColumn<bool>("keepsLines"); // what the engine's cache does
    QTest::newRow("kept") << true << true << true;
    QTest::newRow("switched off") << true << false << false;
    QTest::newRow("off for the run") << false << true << false;
}

void EngineTest::keptLines()
{
    QFETCH(bool, cacheOn);
    QFETCH(bool, wanted);
    QFETCH(bool, keepsLines);
    TestServer server(bothPairs());
    QTemporaryDir folder;
    Settings settings = settingsFor(server, folder);
    settings.cacheOn = cacheOn;
    Engine engine(settings);
    engine.setKeepLines(wanted);
    useOwnPair(engine);
    QCOMPARE(engine.keepsLines(), keepsLines);

    const JobResult first = run(engine);
    const auto sent = server.translations().size();
    const JobResult second = run(engine);
    QVERIFY(first.ok() && second.ok());
    QCOMPARE(server.translations().size(), keepsLines ? sent : 2 * sent);
    QCOMPARE(second.cachedLines, keepsLines ? 6 : 0); // two lines on each of three hops
    // Kept lines or not, the month counts every character the service accepted.
    QVERIFY(first.charsSent > 0);
    QCOMPARE(engine.monthCheck(0).used, first.charsSent + second.charsSent);
    QCOMPARE(engine.sourcesFolder().isEmpty(), !keepsLines);
}

void EngineTest::readOnlyWritesNothing()
{
    TestServer server(bothPairs());
    QTemporaryDir folder;
    Settings settings = settingsFor(server, folder);
    Engine engine(settings);
    engine.setReadOnly(true);
    useOwnPair(engine);
    const JobResult result = run(engine);
    QVERIFY2(result.ok(), qPrintable(failureText(result.failure)));
    QVERIFY(!QFileInfo::exists(settings.cachePath));
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), {});
}

void EngineTest::cacheRenewedOnlyBetweenJobs()
{
    standin::Service service(bothPairs());
    HeldAnswers held;
    std::atomic<bool> holding{true};
    TestServer server(
        [&](const standin::Request &request) {
            if (holding && request.path == "/api/trans/vip/translate")
                held.hold();
            return service.handle(request);
        },
        TestServer::SideBySide);
    const auto release = qScopeGuard([&held] { held.release(); });
    QTemporaryDir folder;
    Engine engine(settingsFor(server, folder));
    QSignalSpy finished(engine.startJob(firstLevel(), text, &engine, {}), &RewordJob::finished);
    QVERIFY(engine.busy());
    QPointer<LineCache> first = engine.cache();
    QVERIFY(first);
    QTRY_VERIFY(!server.translations().empty());

    // Asked for while the job holds it: the job's cache stays until the job ends.
    engine.setKeepLines(false);
    QCOMPARE(engine.openCache(), first.data());
    QVERIFY(first->isOn());
    held.release();
    QVERIFY(finished.wait(30000));
    QVERIFY(finished.first().first().value<JobResult>().ok());
    QVERIFY(!engine.busy());
    LineCache *renewed = engine.openCache();
    QVERIFY(!first);
    QVERIFY(renewed);
    QVERIFY(engine.sourcesFolder().isEmpty());

    // Stopped, a job ends at once and the engine is free again.
    holding = false;
    RewordJob *job = engine.startJob(firstLevel(), text, &engine, {});
    QSignalSpy stopped(job, &RewordJob::finished);
    engine.cancel();
    QTRY_COMPARE(stopped.count(), 1);
    QCOMPARE(stopped.first().first().value<JobResult>().failure.kind, Failure::Cancelled);
    QVERIFY(!engine.busy());
}

void EngineTest::ratePerAppid()
{
    // One request a second: side by side, the pieces meet refusals, and the pair's rate learns.
    TestServer server(bothPairs(1), TestServer::SideBySide);
    QTemporaryDir folder;
    Settings settings = settingsFor(server, folder);
    settings.maxChars = 20;
    Engine engine(settings);
    useOwnPair(engine);
    RateLimiter *own = engine.rateFor(QString::fromLatin1(ownAppid));
    QCOMPARE(own->perSecond(), 0);
    const JobResult result = run(engine);
    QVERIFY2(result.ok(), qPrintable(failureText(result.failure)));
    QCOMPARE(own->perSecond(), 1);
    // The same app ID's rate is the one its jobs taught; another app ID starts afresh.
    QCOMPARE(engine.rateFor(QString::fromLatin1(ownAppid)), own);
    RateLimiter *other = engine.rateFor(QString::fromLatin1(otherAppid));
    QVERIFY(other != own);
    QCOMPARE(other->perSecond(), 0);
}

void EngineTest::monthCheck_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<int>("spare"); // the allowance less what the month has used
    QTest::addColumn<qint64>("planned");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<bool>("passes");
    QTest::newRow("under") << false << 100 << qint64(99) << true << false;
    QTest::newRow("exactly at") << false << 100 << qint64(100) << true << false;
    QTest::newRow("over") << false << 100 << qint64(101) << true << true;
    QTest::newRow("shared pair") << true << 0 << qint64(100000) << false << false;
}

void EngineTest::monthCheck()
{
    QFETCH(bool, shared);
    QFETCH(int, spare);
    QFETCH(qint64, planned);
    QFETCH(bool, applies);
    QFETCH(bool, passes);
    TestServer server(bothPairs());
    QTemporaryDir folder;
    Settings settings = settingsFor(server, folder);
    qint64 used = 0;
    {
        // An earlier run of the program this month, on the same ledger.
        Engine earlier(settings);
        useOwnPair(earlier);
        const JobResult result = run(earlier);
        QVERIFY(result.ok());
        used = result.charsSent;
        // The first hop alone sends both lines and the line feed between them.
        QVERIFY(used > 34);
    }
    settings.monthlyChars = int(used) + spare;
    Engine engine(settings);
    if (!shared)
        useOwnPair(engine);
    const MonthCheck check = engine.monthCheck(planned);
    QCOMPARE(check.applies, applies);
    QCOMPARE(check.passes(), passes);
    if (!applies)
        return;
    QCOMPARE(check.used, used);
    QCOMPARE(check.planned, planned);
    QCOMPARE(check.allowance, used + spare);
    // Another app ID's month: nothing sent with it.
    QCOMPARE(engine.monthCheck(QString::fromLatin1(otherAppid), planned).used, 0);
}

void EngineTest::monthCheckForNothingSent()
{
    // The month already past its free characters: a run that sends nothing does not pass it.
    TestServer server(bothPairs());
    QTemporaryDir folder;
    Settings settings = settingsFor(server, folder);
    settings.monthlyChars = 1;
    Engine engine(settings);
    useOwnPair(engine);
    QVERIFY(run(engine).ok());
    QVERIFY(engine.monthCheck(1).passes());
    const MonthCheck nothing = engine.monthCheck(0);
    QVERIFY(nothing.applies);
    QVERIFY(nothing.used > nothing.allowance);
    QVERIFY(!nothing.passes());
}

void EngineTest::diskFullDuringARun()
{
#ifdef Q_OS_UNIX
    // The disk fills once the cache has kept its first lines: the run goes on, its log tells the
    // fault once and not where the cache keeps lines, and the month's check counts every
    // character sent. The first line's answer is held back until the second line is kept, so
    // that the notice of where the cache is comes first and waits for the first line's turn.
    HeldAnswers firstLine;
    standin::Service answering(bothPairs());
    TestServer server(
        [&](const standin::Request &request) {
            const auto q = request.params.find("q");
            if (q != request.params.end() && q->second.find("今天") != std::string::npos &&
                request.params.at("from") == "zh")
                firstLine.hold();
            return answering.handle(request);
        },
        TestServer::SideBySide);
    QTemporaryDir folder;
    Settings settings = settingsFor(server, folder);
    settings.maxChars = 20; // a piece for each line
    Engine engine(settings);
    useOwnPair(engine);
    LineCache *const cache = engine.openCache();
    QVERIFY(cache->isOn());
    QStringList faults;
    connect(&engine, &Engine::cacheNoticed, this, [&faults](const CacheNotice &notice) {
        if (notice.fault())
            faults << cacheNoticeText(notice);
    });
    std::optional<NoRoom> full;
    connect(cache, &LineCache::noticed, this, [&full, &firstLine](const CacheNotice &notice) {
        if (notice.kind == CacheNotice::Where && !full) {
            full.emplace();
            firstLine.release();
        }
    });
    QStringList log;
    std::unique_ptr<QSignalSpy> finished;
    RewordJob *job =
        engine.startJob(firstLevel(), text, nullptr, [&finished, &log](RewordJob &started) {
            finished = std::make_unique<QSignalSpy>(&started, &RewordJob::finished);
            QObject::connect(&started, &RewordJob::happened, [&log](const JobEvent &event) {
                for (const LogEntry &entry : logEntries(event))
                    log << entry.text;
            });
        });
    QVERIFY(job);
    const auto gone = qScopeGuard([job] { delete job; });
    QVERIFY(!finished->isEmpty() || finished->wait(30000));
    full.reset();
    const JobResult result = finished->first().first().value<JobResult>();
    QVERIFY2(result.ok(), qPrintable(failureText(result.failure)));
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults[0].startsWith(QStringLiteral("译文缓存无法写入")), qPrintable(faults[0]));
    QVERIFY2(log.filter(QStringLiteral("缓存")) == faults, qPrintable(log.join('\n')));
    QCOMPARE(engine.monthCheck(0).used, result.charsSent);
#else
    QSKIP("no file size limit to stand for a full disk here");
#endif
}

void EngineTest::gate_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QList<Verdict>>("recorded");
    QTest::addColumn<bool>("starts");
    QTest::newRow("no gate") << false << QList<Verdict>{} << true;
    QTest::newRow("not yet run") << true << QList<Verdict>{} << false;
    QTest::newRow("failed check") << true << QList<Verdict>{Verdict::FailedCheck} << false;
    QTest::newRow("newer version") << true << QList<Verdict>{Verdict::NewerVersion} << false;
    QTest::newRow("up to date") << true << QList<Verdict>{Verdict::UpToDate} << true;
}

void EngineTest::gate()
{
    QFETCH(bool, enabled);
    QFETCH(QList<Verdict>, recorded);
    QFETCH(bool, starts);
    TestServer server(bothPairs());
    QTemporaryDir folder;
    Settings settings = settingsFor(server, folder);
    if (enabled)
        settings.updateUrl = QString::fromLatin1(server.url("/version"));
    Engine engine(settings);
    for (Verdict verdict : recorded)
        engine.recordGate(verdict);
    QCOMPARE(engine.gatePassed(), starts);
    bool wired = false;
    RewordJob *job =
        engine.startJob(firstLevel(), text, &engine, [&wired](RewordJob &) { wired = true; });
    QCOMPARE(job != nullptr, starts);
    QCOMPARE(wired, starts);
    QCOMPARE(engine.busy(), starts);
    if (!starts) {
        // Refused before anything: no request, no cache opened.
        QVERIFY(server.requests().empty());
        QVERIFY(!engine.cache());
        return;
    }
    QSignalSpy finished(job, &RewordJob::finished);
    QVERIFY(finished.wait(30000));
    QVERIFY(finished.first().first().value<JobResult>().ok());
}

QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
