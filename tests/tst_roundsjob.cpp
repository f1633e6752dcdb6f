// SPDX-License-Identifier: MIT
// The rounds as one command, against the stand-in whose chains reword differently: what goes on
// the wire, what stays byte for byte, which wording is kept and when the rounds end.
#include "engine/words.h"
#include "finishedonce.h"
#include "reword/roundsjob.h"
#include "standin/transform.h"
#include "testserver.h"
#include "testsetup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QtTest>

#include <functional>
#include <memory>
#include <set>

using namespace inkturn;

namespace {

// The languages a sentence passes on each round chain, as the stand-in reads them back.
const std::set<std::string> firstChain{"fra", "ru"};
const std::set<std::string> secondChain{"spa", "th"};

// Sentences of 19 counted characters (the number one word): kept whole, each is a shared run.
QString candidate(int n)
{
    return QStringLiteral("第%1组实验表明这个方法可以明显提高效率。")
        .arg(n, 2, 10, QLatin1Char('0'));
}
bool changedBy(const QString &sentence, const std::set<std::string> &passed)
{
    const std::string text = sentence.toStdString();
    return standin::returnSentence(text, passed) != text;
}
// The n-th candidate (from 0) that the chains leave as asked: changed (true) or kept (false).
QString pick(int n, bool firstChanges, bool secondChanges = true)
{
    for (int i = 0;; ++i) {
        QString sentence = candidate(i);
        if (changedBy(sentence, firstChain) == firstChanges &&
            changedBy(sentence, secondChain) == secondChanges && n-- == 0)
            return sentence;
    }
}
const QString never = QStringLiteral("这一句里有〇所以它无论如何都不会改变。");
// Sentences that share nothing long with any candidate.
const QString freshA = QStringLiteral("咱们觉得此办法很关键并且管用。");
const QString freshB = QStringLiteral("学者早就于诸多试验里验证了此点。");

// The stand-in with its chains transform, whose back hop of the first round chain may be
// rewritten by the test.
struct Fixture {
    explicit Fixture(const std::function<std::string(const std::string &)> &firstBack = {})
        : server([firstBack, service = std::make_shared<standin::Service>(config())](
                     const standin::Request &request) {
              if (firstBack && request.params.count("from") && request.params.at("from") == "ru" &&
                  request.params.at("to") == "zh")
                  return rewritten(request, firstBack);
              return service->handle(request);
          })
    {
    }
    static standin::Config config()
    {
        standin::Config config = testPairs();
        config.transform = standin::Transform::Chains;
        return config;
    }
    // The service's own answer with each line's wording replaced.
    static standin::Reply rewritten(const standin::Request &request,
                                    const std::function<std::string(const std::string &)> &wording)
    {
        QJsonArray segments;
        for (const QString &line : QString::fromStdString(request.params.at("q")).split('\n')) {
            QString sentence = line;
            while (sentence.startsWith('['))
                sentence = sentence.mid(sentence.indexOf(QStringLiteral("] ")) + 2);
            segments.append(QJsonObject{
                {"src", line}, {"dst", QString::fromStdString(wording(sentence.toStdString()))}});
        }
        const QJsonObject body{{"from", "ru"}, {"to", "zh"}, {"trans_result", segments}};
        return {200, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString()};
    }

    RoundsInput input(const QString &original, const QString &result, int rounds, double target)
    {
        RoundsInput in;
        in.service = testService(server.url("/api/trans/vip/translate"));
        in.limits.pauseMs = 1;
        in.original = original;
        in.result = result;
        in.maxRounds = rounds;
        in.targetPercent = target;
        in.network = &network;
        return in;
    }
    // Runs the rounds to their end; onRound is called as each round starts.
    RoundsResult run(RoundsInput in, const std::function<void(RoundsJob &, int)> &onRound = {})
    {
        RoundsJob job(std::move(in));
        QObject::connect(&job, &RoundsJob::happened, [this](const JobEvent &event) {
            for (const LogEntry &entry : logEntries(event))
                log << entry.text;
        });
        if (onRound)
            QObject::connect(&job, &RoundsJob::roundStarted,
                             [&job, onRound](int round, int) { onRound(job, round); });
        return finishedOnce<RoundsResult>(job);
    }

    TestServer server;
    QNetworkAccessManager network;
    QStringList log;
};

} // namespace

class RoundsJobTest : public QObject {
    Q_OBJECT
private slots:
    void onlyFlaggedSentencesSent();
    void neighbourNotSentForARunReachingIn();
    void worseWordingKept();
    void ending_data();
    void ending();
    void cancelKeepsLastWholeRound();
    void estimate();
};

void RoundsJobTest::onlyFlaggedSentencesSent()
{
    const QString a = pick(0, true), b = pick(1, true), c = pick(2, true), d = pick(3, true);
    const QString original = a + b + "\r\n\r\n" + c + " " + d + "\n";
    // a and d are well reworded already: only b and c still match.
    const QString result = freshA + b + "\r\n\r\n" + c + " " + freshB + "\n";
    Fixture f;
    const RoundsResult done = f.run(f.input(original, result, 1, 0.0));
    QVERIFY2(done.ok(), qPrintable(failureText(done.failure)));
    QCOMPARE(f.server.sentFromChinese(), QStringList{b + "\n" + c});
    QCOMPARE(done.rounds, 1);
    QCOMPARE(done.requests, 3);
    const QString newB =
        QString::fromStdString(standin::returnSentence(b.toStdString(), firstChain));
    const QString newC =
        QString::fromStdString(standin::returnSentence(c.toStdString(), firstChain));
    QCOMPARE(done.text, freshA + newB + "\r\n\r\n" + newC + " " + freshB + "\n");
    QVERIFY(done.after.percent() < done.before.percent());
    QCOMPARE(f.log.filter(QStringLiteral("第1轮：")),
             QStringList{QStringLiteral("第1轮：改写2句，相同比例 %1% → %2%")
                             .arg(done.before.percent(), 0, 'f', 1)
                             .arg(done.after.percent(), 0, 'f', 1)});
    // The round chains end without a completion line.
    QVERIFY(!f.log.contains(QString()));
}

void RoundsJobTest::neighbourNotSentForARunReachingIn()
{
    const QString a = pick(0, true), b = pick(1, true);
    // The level reworded a but for its last four characters, which run on into b as in the
    // original: b's run reaches into a's new wording, and only b goes round.
    const QString ownA = QStringLiteral("咱们觉得此办法很关键并且") + a.right(5);
    Fixture f;
    const RoundsResult done = f.run(f.input(a + b, ownA + b, 1, 0.0));
    QVERIFY2(done.ok(), qPrintable(failureText(done.failure)));
    QCOMPARE(f.server.sentFromChinese(), QStringList{b});
}

void RoundsJobTest::worseWordingKept()
{
    const QString a = pick(0, true), b = pick(1, true);
    const QString original = a + b;
    // b half reworded: its first 13 characters still stand.
    const QString halfB = b.left(14) + QStringLiteral("令工作加快了许多。");
    const QString result = a + halfB;
    // The first chain brings a back reworded but b back whole: more of it matches than before.
    const std::string wholeB = b.toStdString();
    Fixture f([&](const std::string &sentence) {
        return sentence == halfB.toStdString() ? wholeB
                                               : standin::returnSentence(sentence, firstChain);
    });
    const RoundsResult done = f.run(f.input(original, result, 1, 0.0));
    QVERIFY2(done.ok(), qPrintable(failureText(done.failure)));
    QCOMPARE(done.rounds, 1);
    const QString newA =
        QString::fromStdString(standin::returnSentence(a.toStdString(), firstChain));
    QCOMPARE(done.text, newA + halfB);
}

void RoundsJobTest::ending_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<double>("target");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("sendings"); // requests of a first hop
    const QString changes = pick(0, true);
    const QString kept = pick(0, false, true);
    // A sentence the first chain changes, one only the second changes, one that never changes.
    QTest::newRow("already at the target") << changes + never << 100.0 << 0 << 0;
    QTest::newRow("target reached after one round") << changes + never << 55.0 << 1 << 1;
    QTest::newRow("nothing improves") << never << 0.0 << 1 << 1;
    QTest::newRow("each chain helps one, then nothing") << changes + kept + never << 0.0 << 3 << 3;
    QTest::newRow("limit of rounds") << changes + kept + never << 0.0 << 1 << 1;
    QTest::newRow("no rounds asked") << changes << 0.0 << 0 << 0;
}

void RoundsJobTest::ending()
{
    QFETCH(QString, result);
    QFETCH(double, target);
    QFETCH(int, rounds);
    QFETCH(int, sendings);
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    const int maxRounds = tag == "limit of rounds" ? 1 : tag == "no rounds asked" ? 0 : 3;
    Fixture f;
    const RoundsResult done = f.run(f.input(result, result, maxRounds, target));
    QVERIFY2(done.ok(), qPrintable(failureText(done.failure)));
    QCOMPARE(done.rounds, rounds);
    QCOMPARE(f.server.sentFromChinese().size(), sendings);
    QCOMPARE(f.log.filter(QStringLiteral("轮：")).size(), rounds);
    QCOMPARE(done.before.percent(), 100.0);
}

void RoundsJobTest::cancelKeepsLastWholeRound()
{
    // Round 1 changes the first sentence only; round 2 is under way when stopped.
    const QString original = pick(0, true) + pick(0, false, true) + never;
    Fixture f;
    const RoundsResult one = f.run(f.input(original, original, 1, 0.0));
    QCOMPARE(one.rounds, 1);
    QVERIFY(one.text != original);
    const RoundsResult stopped =
        f.run(f.input(original, original, 3, 0.0), [](RoundsJob &job, int round) {
            if (round == 2)
                job.cancel();
        });
    QCOMPARE(stopped.failure.kind, Failure::Cancelled);
    QCOMPARE(stopped.rounds, 1);
    QCOMPARE(stopped.text, one.text);
    QCOMPARE(stopped.after.percent(), one.after.percent());
}

void RoundsJobTest::estimate()
{
    const QString a = pick(0, true), b = pick(1, true);
    // Only b matches: three hops of its characters.
    QCOMPARE(RoundsJob::estimateRound(a + b, freshA + b, 13), qint64(b.size()) * 3);
    QCOMPARE(RoundsJob::estimateRound(a + b, freshA + freshB, 13), qint64(0));
}

QTEST_MAIN(RoundsJobTest)
#include "tst_roundsjob.moc"
