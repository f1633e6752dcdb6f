// SPDX-License-Identifier: MIT
// The command line, through the real executable with no display, against a local service.
#include "base/settings.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "testserver.h"
#include "testwindow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>

namespace {

const QString sentence = QStringLiteral("我们认为这个方法很重要");

// What the service's stand-in translation makes of a text over a level's chain.
QString roundTrip(int level, const QString &text)
{
    std::string current = text.toStdString();
    for (const inkturn::Hop &hop : inkturn::levels().at(std::size_t(level - 1)).chain().hops)
        current = standin::translateText(current, hop.to);
    return QString::fromStdString(current);
}

// What the log says of a text that went round a level's chain; the shared pair pauses between
// hops.
QStringList levelLog(int level, const QString &text, bool shared)
{
    const inkturn::Level &chosen = inkturn::levels().at(std::size_t(level - 1));
    QStringList log{QStringLiteral("选择了") + QString::fromUtf8(chosen.name)};
    std::string current = text.toStdString();
    for (const inkturn::Hop &hop : chosen.chain().hops) {
        current = standin::translateText(current, hop.to);
        if (hop.logged)
            log << inkturn::languageName(hop.from) + ">>>" + inkturn::languageName(hop.to) +
                       "完成：" + QString::fromStdString(current);
        if (shared && &hop != &chosen.chain().hops.back())
            log << QStringLiteral("延时1s后继续，稍等...");
    }
    const inkturn::Overlap overlap = inkturn::measureOverlap(
        text, QString::fromStdString(current), inkturn::Settings::fromEnvironment().runChars);
    log << QString::fromUtf8(chosen.chain().completion)
        << inkturn::overlapText(overlap) + QStringLiteral("　") + inkturn::lengthText(overlap);
    return log.join('\n').split('\n');
}

struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

} // namespace

class CliTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void standardInput_data();
    void standardInput();
    void files();
    void jsonLines();
    void jsonLinesSideBySide_data();
    void jsonLinesSideBySide();
    void exitStatus_data();
    void exitStatus();
    void ownPair_data();
    void ownPair();
    void quietKeepsFailuresOnly();
    void versionGate_data();
    void versionGate();
    void numericSettingsChecked_data();
    void numericSettingsChecked();

private:
    Run run(const QStringList &args, const QByteArray &input = {},
            const QStringList &extraEnv = {});
    QString write(const QString &name, const QByteArray &bytes);

    std::unique_ptr<TestServer> server;
    QTemporaryDir dir;
};

void CliTest::initTestCase()
{
    QVERIFY(dir.isValid());
}

void CliTest::init()
{
    // A text holding "坏" makes the service fail with a server error, for the failure paths.
    auto service = std::make_shared<standin::Service>(
        standin::Config{{{defaultAppid, defaultSecret}, {userAppid, userSecret}}});
    server = std::make_unique<TestServer>([service](const standin::Request &request) {
        const auto q = request.params.find("q");
        if (q != request.params.end() && q->second.find("坏") != std::string::npos)
            return standin::Reply{500, "{}"};
        return service->handle(request);
    });
}

Run CliTest::run(const QStringList &args, const QByteArray &input, const QStringList &extraEnv)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display of any kind: the command line must not need one.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("INKTURN_USER_APPID"));
    env.remove(QStringLiteral("INKTURN_USER_SECRET"));
    env.remove(QStringLiteral("INKTURN_TRACE"));
    env.insert(QStringLiteral("INKTURN_APPID"), defaultAppid);
    env.insert(QStringLiteral("INKTURN_SECRET"), defaultSecret);
    env.insert(QStringLiteral("INKTURN_PAUSE_MS"), QStringLiteral("0"));
    env.insert(QStringLiteral("INKTURN_TIMEOUT_MS"), QStringLiteral("5000"));
    env.insert(QStringLiteral("INKTURN_BASE_URL"), server->url("/api/trans/vip/translate"));
    env.insert(QStringLiteral("INKTURN_UPDATE_URL"), server->url("/inkturn/version.json"));
    for (const QString &variable : extraEnv)
        env.insert(variable.section('=', 0, 0), variable.section('=', 1));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(INKTURN_EXE), args);
    program.write(input);
    program.closeWriteChannel();
    Run result;
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) {
        // What the program said before it crashed or hung (a sanitizer's report, for one).
        qWarning("%s", program.readAllStandardError().constData());
        return result;
    }
    result.status = program.exitCode();
    result.out = program.readAllStandardOutput();
    result.err = QString::fromUtf8(program.readAllStandardError());
    return result;
}

QString CliTest::write(const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return file.fileName();
}

void CliTest::standardInput_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("completion");
    QTest::newRow("level 1") << 1 << sentence + "\n"
                             << "简单去重已完成！请查看输出窗口";
    QTest::newRow("level 2, two lines") << 2 << sentence + "\n第二行 a+b&c\n"
                                        << "中级去重已完成！请查看输出窗口";
    QTest::newRow("level 3, no final line feed")
        << 3 << sentence << "超级去重已完成！请查看输出窗口";
    QTest::newRow("level 1, CRLF") << 1 << sentence + "\r\n"
                                   << "简单去重已完成！请查看输出窗口";
}

void CliTest::standardInput()
{
    QFETCH(int, level);
    QFETCH(QString, input);
    QFETCH(QString, completion);
    const Run done = run({"--level", QString::number(level)}, input.toUtf8());
    QCOMPARE(done.status, 0);
    // Standard output carries the result alone, with the input's final line end kept.
    QString body = input;
    const QString ending = body.endsWith("\r\n") ? "\r\n" : body.endsWith('\n') ? "\n" : "";
    body.chop(ending.size());
    QCOMPARE(QString::fromUtf8(done.out), roundTrip(level, body) + ending);
    const QStringList log = done.err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(log.first(), QStringLiteral("已经是最新版本！"));
    // The completion, then how much of the text the result keeps in long runs.
    const inkturn::Overlap overlap = inkturn::measureOverlap(
        body, roundTrip(level, body), inkturn::Settings::fromEnvironment().runChars);
    QCOMPARE(log.mid(log.size() - 2),
             QStringList({completion, inkturn::overlapText(overlap) + QStringLiteral("　") +
                                          inkturn::lengthText(overlap)}));
    QCOMPARE(server->translations().size(), std::size_t(level == 1 ? 3 : level == 2 ? 5 : 9));
}

void CliTest::files()
{
    const QString thesis = write("thesis.txt", sentence.toUtf8() + "\n");
    const QString notes = write("notes", "很好");
    const QString kept = write("kept.txt", "我们");
    const QString keptResult = write("kept.reworded.txt", "earlier");
    const QString latin1 = write("latin1.txt", "caf\xe9");
    const QString broken = write("broken.txt", "坏的文本");

    Run done = run({"--level", "1", thesis, notes, kept, latin1, broken, "missing.txt"});
    QCOMPARE(done.status, 1);
    QVERIFY(done.out.isEmpty());
    const auto contents = [this](const QString &name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QCOMPARE(contents("thesis.reworded.txt"), roundTrip(1, sentence) + "\n");
    QCOMPARE(contents("notes.reworded"), roundTrip(1, "很好"));
    QCOMPARE(contents("kept.reworded.txt"), QStringLiteral("earlier"));
    QVERIFY(done.err.contains(keptResult + " 已存在，没有覆盖（加 --force 可以覆盖）"));
    // Failed files write nothing, and the others still went on.
    QVERIFY(!QFile::exists(dir.filePath("latin1.reworded.txt")));
    QVERIFY(!QFile::exists(dir.filePath("broken.reworded.txt")));
    QVERIFY(done.err.contains("输入不是有效的UTF-8文本"));
    QVERIFY(done.err.contains("翻译服务拒绝了请求：HTTP状态500（服务器出错，请稍后再试）"));
    QVERIFY(done.err.contains(broken + " 去重失败，没有写出结果"));
    QVERIFY(done.err.contains("无法读取 missing.txt"));

    done = run({"--level", "1", "--force", kept});
    QCOMPARE(done.status, 0);
    QCOMPARE(contents("kept.reworded.txt"), roundTrip(1, "我们"));
}

void CliTest::jsonLines()
{
    const QByteArray input = R"({"text":"我们很好","id":1})"
                             "\n\n"
                             R"({"text":"坏的","id":2})"
                             "\n"
                             R"({"id":3})"
                             "\n"
                             "not json\n";
    const Run done = run({"--level", "2", "--jsonl"}, input);
    QCOMPARE(done.status, 1);
    const QList<QByteArray> out = done.out.split('\n');
    QCOMPARE(out.size(), 5); // four records and the final line feed
    const auto record = [&](int i) { return QJsonDocument::fromJson(out.at(i)).object(); };
    QCOMPARE(record(0), (QJsonObject{{"text", "我们很好"},
                                     {"id", 1},
                                     {"reworded", roundTrip(2, "我们很好")},
                                     {"level", 2}}));
    QCOMPARE(record(1).value("id"), QJsonValue(2));
    QCOMPARE(record(1).value("error").toString(),
             QStringLiteral("翻译服务拒绝了请求：HTTP状态500（服务器出错，请稍后再试）\n中文>>>"
                            "英文失败，去重已中止"));
    QVERIFY(!record(1).contains("reworded"));
    QCOMPARE(record(2), (QJsonObject{{"id", 3}, {"error", "第4行没有字符串字段text"}}));
    QCOMPARE(record(3), (QJsonObject{{"error", "第5行不是JSON对象"}}));
    QVERIFY(out.at(4).isEmpty());
}

void CliTest::jsonLinesSideBySide_data()
{
    QTest::addColumn<bool>("ownPair");
    QTest::newRow("own pair") << true;
    QTest::newRow("shared pair") << false;
}

void CliTest::jsonLinesSideBySide()
{
    // The first record's first request is held until the last record's last hop has arrived,
    // where texts run side by side: the log still gives each text's lines together, in input
    // order. The shared pair sends one request at a time.
    QFETCH(bool, ownPair);
    const QString first = QStringLiteral("我们很好");
    const QString last = QStringLiteral("他们很好");
    auto service = std::make_shared<standin::Service>(
        standin::Config{{{defaultAppid, defaultSecret}, {userAppid, userSecret}}});
    std::mutex mutex;
    std::condition_variable lastDone;
    int lastHops = 0, inFlight = 0, mostInFlight = 0;
    server = std::make_unique<TestServer>([&](const standin::Request &request) {
        const auto q = request.params.find("q");
        if (q == request.params.end())
            return service->handle(request);
        const QString text = QString::fromStdString(q->second);
        std::unique_lock<std::mutex> lock(mutex);
        mostInFlight = std::max(mostInFlight, ++inFlight);
        if (text.contains(last) && ++lastHops == 2)
            lastDone.notify_all();
        if (ownPair && text == first)
            lastDone.wait_for(lock, std::chrono::seconds(2), [&] { return lastHops == 2; });
        lock.unlock();
        const standin::Reply reply = text.contains(QStringLiteral("坏")) ? standin::Reply{500, "{}"}
                                                                         : service->handle(request);
        lock.lock();
        --inFlight;
        return reply;
    });
    const QByteArray input = R"({"text":")" + first.toUtf8() +
                             R"("})"
                             "\n"
                             R"({"text":"坏的","id":2})"
                             "\n"
                             R"({"id":3})"
                             "\n"
                             R"({"text":")" +
                             last.toUtf8() +
                             R"("})"
                             "\n";
    QStringList env;
    if (ownPair)
        env << QString("INKTURN_USER_APPID=") + userAppid
            << QString("INKTURN_USER_SECRET=") + userSecret;
    const Run done = run({"--level", "1", "--jsonl"}, input, env);
    QCOMPARE(done.status, 1);
    const QString refused = "翻译服务拒绝了请求：HTTP状态500（服务器出错，请稍后再试）";
    QStringList expected{"已经是最新版本！"};
    expected << levelLog(1, first, !ownPair) << "选择了简单去重" << refused
             << "中文>>>英文失败，去重已中止"
             << "第2行去重失败"
             << "第3行没有字符串字段text" << levelLog(1, last, !ownPair) << "";
    QCOMPARE(done.err.split('\n'), expected);
    const QList<QByteArray> out = done.out.split('\n');
    QCOMPARE(out.size(), 5);
    const auto record = [&](int i) { return QJsonDocument::fromJson(out.at(i)).object(); };
    QCOMPARE(record(0).value("reworded").toString(), roundTrip(1, first));
    QCOMPARE(record(1).value("error").toString(), refused + "\n中文>>>英文失败，去重已中止");
    QCOMPARE(record(2).value("error").toString(), QStringLiteral("第3行没有字符串字段text"));
    QCOMPARE(record(3).value("reworded").toString(), roundTrip(1, last));
    if (!ownPair)
        QCOMPARE(mostInFlight, 1);
}

void CliTest::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // on standard error
    QTest::addColumn<bool>("sent");    // a translation request went out

    const QString usage = "使用 --help 查看用法。";
    QTest::newRow("done") << QStringList{"--level", "1"} << QStringList() << 0 << "简单去重已完成"
                          << true;
    QTest::newRow("text failed") << QStringList{"--level", "1"}
                                 << QStringList{"INKTURN_BASE_URL=http://127.0.0.1:1/"} << 1
                                 << "翻译请求失败" << false;
    QTest::newRow("no level") << QStringList{"--quiet"} << QStringList() << 2 << usage << false;
    QTest::newRow("level 4") << QStringList{"--level", "4"} << QStringList() << 2 << usage << false;
    QTest::newRow("unknown option") << QStringList{"--level", "1", "--secret", "k"} << QStringList()
                                    << 2 << "不认识的选项：secret" << false;
    QTest::newRow("app ID without key")
        << QStringList{"--level", "1"} << QStringList{QString("INKTURN_USER_APPID=") + userAppid}
        << 2 << "自己的appid和密钥要一起提供" << false;
    QTest::newRow("unreadable key file")
        << QStringList{"--level", "1", "--secret-file", "none"}
        << QStringList{"INKTURN_USER_APPID=1"} << 2 << "无法读取密钥文件 none" << false;
    QTest::newRow("gate closed") << QStringList{"--level", "1"}
                                 << QStringList{"INKTURN_UPDATE_URL=http://127.0.0.1:1/"} << 3
                                 << "请检查网络连接！" << false;
    QTest::newRow("help") << QStringList{"--help"} << QStringList() << 0 << "" << false;
}

void CliTest::exitStatus()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, env);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(bool, sent);
    const Run done = run(args, sentence.toUtf8(), env);
    QCOMPARE(done.status, status);
    QVERIFY2(done.err.contains(said), qPrintable(done.err));
    QCOMPARE(!server->translations().empty(), sent);
    if (status != 0)
        QVERIFY(done.out.isEmpty());
}

void CliTest::ownPair_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("key from a file") << true;
    QTest::newRow("key from the environment") << false;
}

void CliTest::ownPair()
{
    QFETCH(bool, fromFile);
    QStringList args{"--level", "2"};
    QStringList env{QString("INKTURN_USER_APPID=") + userAppid};
    if (fromFile)
        args << "--secret-file" << write("key", QByteArray(userSecret) + "\n");
    else
        env << QString("INKTURN_USER_SECRET=") + userSecret;
    const Run done = run(args, sentence.toUtf8(), env);
    QCOMPARE(done.status, 0);
    QCOMPARE(QString::fromUtf8(done.out), roundTrip(2, sentence));
    // The service checked each signature against the user's key; no pause with one's own pair.
    for (const standin::Request &request : server->translations())
        QCOMPARE(request.params.at("appid"), std::string(userAppid));
    QVERIFY(!done.err.contains("延时1s后继续"));
    QVERIFY(!done.err.contains(userSecret));
}

void CliTest::quietKeepsFailuresOnly()
{
    Run done = run({"--level", "3", "--quiet"}, sentence.toUtf8());
    QCOMPARE(done.status, 0);
    QCOMPARE(done.err, QString());
    done = run({"--level", "3", "--quiet"}, "坏");
    QCOMPARE(done.status, 1);
    QCOMPARE(done.err, QStringLiteral("翻译服务拒绝了请求：HTTP状态500（服务器出错，请稍后再试）\n"
                                      "中文>>>英文失败，去重已中止\n"));
}

void CliTest::versionGate_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<bool>("checked");
    QTest::newRow("update address") << QStringList() << true;
    // A build or deployment with no update address has no gate: no version request at all.
    QTest::newRow("no update address") << QStringList{"INKTURN_UPDATE_URL="} << false;
}

void CliTest::versionGate()
{
    QFETCH(QStringList, env);
    QFETCH(bool, checked);
    const Run done = run({"--level", "1"}, sentence.toUtf8(), env);
    QCOMPARE(done.status, 0);
    QCOMPARE(QString::fromUtf8(done.out), roundTrip(1, sentence));
    QCOMPARE(done.err.contains(QStringLiteral("已经是最新版本！")), checked);
    const std::size_t translations = server->translations().size();
    QCOMPARE(translations, std::size_t(3));
    QCOMPARE(server->requests().size(), translations + (checked ? 1 : 0));
}

void CliTest::numericSettingsChecked_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no time limit") << "INKTURN_TIMEOUT_MS=0" << true;
    QTest::newRow("negative time limit") << "INKTURN_TIMEOUT_MS=-5" << true;
    QTest::newRow("time limit in words") << "INKTURN_TIMEOUT_MS=5s" << true;
    QTest::newRow("negative pause") << "INKTURN_PAUSE_MS=-1" << true;
    QTest::newRow("empty pause") << "INKTURN_PAUSE_MS=" << true;
    QTest::newRow("no pause") << "INKTURN_PAUSE_MS=0" << false;
    QTest::newRow("decimal time limit") << "INKTURN_TIMEOUT_MS=010000" << false;
    QTest::newRow("rate of no tier") << "INKTURN_QPS=5" << true;
    QTest::newRow("rate of a tier") << "INKTURN_QPS=10" << false;
}

void CliTest::numericSettingsChecked()
{
    QFETCH(QString, setting);
    QFETCH(bool, refused);
    // Three hops read both settings several times; the run still succeeds on the defaults.
    const Run done = run({"--level", "1"}, sentence.toUtf8(), {setting});
    QCOMPARE(done.status, 0);
    const QString variable = setting.section('=', 0, 0);
    const QStringList named = done.err.split('\n').filter(variable);
    QCOMPARE(named.size(), refused ? 1 : 0);
    if (refused)
        QVERIFY2(named.first().contains("无效") && named.first().contains("改用默认值"),
                 qPrintable(named.first()));
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
