// SPDX-License-Identifier: MIT
// The window's commands without a window: how a command ends and what result it leaves, what is
// refused before anything is sent, and a start while one runs, against the stand-in's protocol on
// 127.0.0.1.
#include "app/rewordsession.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "testserver.h"
#include "testsetup.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace inkturn;

Q_DECLARE_METATYPE(inkturn::JobResult)

namespace {

const QString first = QStringLiteral("我们认为这个方法很重要\n第二行 a+b&c=d");
const QString firstResult = QStringLiteral("咱们觉得这个办法挺关键\n第二行 a+b&c=d");

// The stand-in, each translation held back while holding is set, until released.
struct HoldingServer {
    HoldingServer()
        : server(
              [this](const standin::Request &request) {
                  if (holding)
                      held.hold();
                  return service.handle(request);
              },
              TestServer::SideBySide)
    {
    }
    ~HoldingServer() { held.release(); }
    QByteArray endpoint() const { return server.url("/api/trans/vip/translate"); }

    standin::Service service{testPairs()};
    HeldAnswers held;
    std::atomic<bool> holding{false};
    TestServer server;
};

// A session on the server's endpoint, with the shared pair and the first level.
struct TestSession {
    explicit TestSession(const Settings &settings) : engine(settings), session(engine)
    {
        session.setLevel(&levels().at(0));
        QObject::connect(&session, &RewordSession::logged,
                         [this](const QString &line) { log << line; });
    }
    // Starts a command on the whole original; false when it is refused or cannot start.
    bool start()
    {
        const auto planned = session.plan();
        return std::holds_alternative<CommandPlan>(planned) &&
               session.start(std::get<CommandPlan>(planned));
    }
    // Runs a command on text to its end.
    JobResult run(const QString &text)
    {
        session.setOriginal(text);
        QSignalSpy ended(&session, &RewordSession::commandFinished);
        if (!start() || !ended.wait(30000))
            return {};
        return ended.first().first().value<JobResult>();
    }

    Engine engine;
    RewordSession session;
    QStringList log;
};

} // namespace

class RewordSessionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondCommand_data();
    void secondCommand();
    void refused_data();
    void refused();
    void startWhileRunning();
    void roundsOnlyOnTheOriginalShown();
    void referencesAloneSendNothing();
};

void RewordSessionTest::initTestCase()
{
    qRegisterMetaType<JobResult>();
}

void RewordSessionTest::secondCommand_data()
{
    // After a first command's result, a second one ends, fails or is stopped.
    QTest::addColumn<QString>("how");
    QTest::addColumn<RewordSession::Stage>("stage");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("madeFrom");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("ends with its result")
        << "ends" << RewordSession::Stage::Ended << "这个办法挺关键"
        << "这个方法很重要"
        << "简单去重已完成！请查看输出窗口";
    QTest::newRow("failure leaves the earlier result")
        << "fails" << RewordSession::Stage::Failed << firstResult << first
        << "中文>>>英文失败，去重已中止";
    QTest::newRow("stop keeps the earlier result")
        << "stopped" << RewordSession::Stage::Stopped << firstResult << first << "已停止";
}

void RewordSessionTest::secondCommand()
{
    QFETCH(QString, how);
    QFETCH(RewordSession::Stage, stage);
    QFETCH(QString, result);
    QFETCH(QString, madeFrom);
    QFETCH(QString, lastLine);
    HoldingServer service;
    TestSession t(testSettings(service.endpoint()));
    QCOMPARE(t.session.stage(), RewordSession::Stage::Idle);
    QVERIFY(t.run(first).ok());
    QCOMPARE(t.session.resultText(), firstResult);

    const QString second = QStringLiteral("这个方法很重要");
    t.session.setOriginal(second);
    if (how == QLatin1String("fails"))
        t.session.setPair(QString::fromLatin1(userAppid), QStringLiteral("NotTheKey"));
    service.holding = how == QLatin1String("stopped");
    QSignalSpy ended(&t.session, &RewordSession::commandFinished);
    const std::size_t before = service.server.translations().size();
    QVERIFY(t.start());
    QCOMPARE(t.session.stage(), RewordSession::Stage::Running);
    QVERIFY(t.session.busy());
    if (service.holding) {
        QTRY_VERIFY(service.server.translations().size() > before);
        t.session.stop();
    }
    QVERIFY(ended.count() == 1 || ended.wait(30000));
    QCOMPARE(t.session.stage(), stage);
    QVERIFY(!t.session.busy());
    QVERIFY(!t.session.job());
    QCOMPARE(t.session.resultText(), result);
    QCOMPARE(t.session.madeFrom(), madeFrom);
    QCOMPARE(t.session.madeFromShown(), madeFrom);
    QCOMPARE(t.log.last(), lastLine);
}

void RewordSessionTest::refused_data()
{
    QTest::addColumn<bool>("sharedPair"); // the build carries one
    QTest::addColumn<QString>("original");
    QTest::addColumn<bool>("level");
    QTest::addColumn<bool>("selection"); // only what the white space after the first sentence
    QTest::addColumn<QString>("reason");
    QTest::newRow("no pair") << false << first << true << false
                             << "请先在右侧填入自己的appid和密钥";
    QTest::newRow("empty original") << true << "" << true << false << "翻译内容为空！";
    QTest::newRow("no level") << true << first << false << false << "请先选择等级！";
    QTest::newRow("selection of white space") << true << "我们认为这个方法很重要。   第二句。"
                                              << true << true << "选中的文字里没有要改写的句子";
    QTest::newRow("selection of a reference entry")
        << true << "我们认为这个方法很重要。\n[1] 张三, 李四. 设计思维研究[J]. 管理世界, 2019."
        << true << true << "选中的文字里没有要改写的句子";
}

void RewordSessionTest::refused()
{
    QFETCH(bool, sharedPair);
    QFETCH(QString, original);
    QFETCH(bool, level);
    QFETCH(bool, selection);
    QFETCH(QString, reason);
    TestServer server(testPairs());
    Settings settings = testSettings(server.url("/api/trans/vip/translate"));
    if (!sharedPair) {
        settings.defaultAppid.clear();
        settings.defaultSecret.clear();
    }
    TestSession t(settings);
    t.session.setOriginal(original);
    if (!level)
        t.session.setLevel(nullptr);
    const QVector<QPair<int, int>> whiteSpace{{13, 1}};
    const auto planned = t.session.plan(selection ? &whiteSpace : nullptr);
    QVERIFY(std::holds_alternative<QString>(planned));
    QCOMPARE(std::get<QString>(planned), reason);
    QCOMPARE(t.session.stage(), RewordSession::Stage::Idle);
    QVERIFY(server.requests().empty());
}

void RewordSessionTest::startWhileRunning()
{
    // Refused while the first runs, as a second press is: nothing more is sent or logged.
    HoldingServer service;
    service.holding = true;
    TestSession t(testSettings(service.endpoint()));
    t.session.setOriginal(first);
    QSignalSpy ended(&t.session, &RewordSession::commandFinished);
    QVERIFY(t.start());
    RewordJob *const running = t.session.job();
    QVERIFY(running);
    QTRY_COMPARE(service.server.translations().size(), std::size_t(1));
    QVERIFY(!t.session.canStart());
    QVERIFY(!t.start());
    QCOMPARE(t.session.job(), running);
    QCOMPARE(t.log.count(QStringLiteral("选择了简单去重")), 1);

    service.holding = false;
    service.held.release();
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(t.session.stage(), RewordSession::Stage::Ended);
    QCOMPARE(t.session.resultText(), firstResult);
    // One request a hop.
    QCOMPARE(service.server.translations().size(), std::size_t(3));
}

void RewordSessionTest::roundsOnlyOnTheOriginalShown()
{
    TestServer server(testPairs());
    TestSession t(testSettings(server.url("/api/trans/vip/translate")));
    QVERIFY(!t.session.roundsMayStart()); // no result yet
    QVERIFY(t.run(first).ok());
    QVERIFY(t.session.roundsMayStart());
    // Edited since, the original no longer fits the result; back as it was, it does again.
    t.session.setOriginal(first + QStringLiteral("。"));
    QVERIFY(!t.session.roundsMayStart());
    QVERIFY(!t.session.startRounds());
    t.session.setOriginal(first);
    QVERIFY(t.session.roundsMayStart());
    // A new original clears the result: nothing for rounds to work on.
    t.session.clearResult();
    QVERIFY(!t.session.roundsMayStart());
    QVERIFY(t.session.resultText().isNull());
}

void RewordSessionTest::referencesAloneSendNothing()
{
    // A reference list alone is the result as it was, at once, with nothing sent.
    TestServer server(testPairs());
    TestSession t(testSettings(server.url("/api/trans/vip/translate")));
    const QString list = QStringLiteral(
        "参考文献\n[1] 张三, 李四. 设计思维研究[J]. 管理世界, 2019, 35(2): 12-20.\n");
    const JobResult result = t.run(list);
    QVERIFY(result.ok());
    QCOMPARE(result.requests, 0);
    QCOMPARE(t.session.resultText(), list);
    QCOMPARE(t.session.stage(), RewordSession::Stage::Ended);
    QVERIFY(server.requests().empty());
}

QTEST_GUILESS_MAIN(RewordSessionTest)
#include "tst_rewordsession.moc"
