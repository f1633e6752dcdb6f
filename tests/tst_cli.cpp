// SPDX-License-Identifier: MIT
// The command line, through the real executable with no display, against a local service.
#include "client/estimate.h"
#include "docxfixture.h"
#include "programrun.h"
#include "testserver.h"
#include "testsetup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Root writes into a read-only folder, as does anyone on Windows, whose folders have no such bit.
bool writesIntoReadOnlyFolders()
{
#ifdef Q_OS_WIN
    return true;
#else
    return ::geteuid() == 0;
#endif
}

// What only a POSIX system has: named as the test's reason to skip on Windows.
#ifdef Q_OS_WIN
#define SKIP_ON_WINDOWS(reason) QSKIP(reason)
#else
#define SKIP_ON_WINDOWS(reason)
#endif

const QString sentence = QStringLiteral("我们认为这个方法很重要");
// What the stand-in makes of it round any level's chain: its synonyms swapped on the way back.
const QString reworded = QStringLiteral("咱们觉得这个办法挺关键");

// The summary of a text of four characters round level 1: three requests, billed 4 + 9 + 9.
const QString shortSummary =
    QStringLiteral("完成：相同比例 0.0%（目标 5.0%，已达到），请求 3 次，计费 22 字符");

// What the log says with --verbose of a text of four characters that went round level 1 and came
// back as `back`; the shared pair pauses between hops. The completion line does not point at a
// window.
QStringList levelOneLog(const QString &text, const QString &back, bool shared)
{
    const QString pause = QStringLiteral("延时1s后继续，稍等...");
    QStringList log{QStringLiteral("选择了简单去重"),
                    QStringLiteral("中文>>>英文完成：[en] ") + text};
    if (shared)
        log << pause;
    log << QStringLiteral("英文>>>德语完成：[de] ") + text;
    if (shared)
        log << pause;
    return log << QStringLiteral("德语>>>中文完成：") + back << QStringLiteral("简单去重已完成！")
               << QStringLiteral("与原文连续13字以上相同：0.0%　结果4字／原文4字");
}

using Run = ProgramRun;

// The log without the lines of the line cache (where it is) and each text's summary of what it
// sent, for tests of the order of the rest.
QStringList withoutCacheLines(const QString &err)
{
    QStringList lines;
    for (const QString &line : err.split('\n'))
        if (!line.startsWith(QStringLiteral("完成：")) &&
            !line.startsWith(QStringLiteral("译文已逐行缓存在")))
            lines << line;
    return lines;
}

// How the executable is started, beyond its arguments.
// Started through the shell with its standard streams redirected as given (">&-" closes
// standard output), after the umask is set.
Launch throughShell(const QString &redirections, const QString &umask = QStringLiteral("022"))
{
    return Launch{
        {"sh", "-c", QStringLiteral("umask %1; exec \"$0\" \"$@\" %2").arg(umask, redirections)},
        {}};
}

// The translations a server answers with for a text holding "控": control characters a terminal
// would act on (a window title, a cleared screen).
const char controlAnswer[] = "\x1b]0;标题\x07清屏\x1b[2J";

// Runs the executable in a mount namespace of its own, on a tmpfs of the given size mounted on
// folder mnt and holding the files of folder src, read-only when access is "ro"; then lists mnt
// into the file listing. Exit status 99: the namespace or the mount was refused.
const char mountScript[] = R"(mnt=$1; src=$2; size=$3; access=$4; listing=$5; shift 5
mount -t tmpfs -o "size=$size" tmpfs "$mnt" || exit 99
cp -p "$src"/* "$mnt"/ || exit 99
if [ "$access" = ro ]; then mount -o remount,ro "$mnt" || exit 99; fi
"$@"; status=$?
ls -A "$mnt" > "$listing"
exit $status
)";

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
    void jsonLinesFileLogInOrder();
    void exitStatus_data();
    void exitStatus();
    void ownPair_data();
    void ownPair();
    void quietKeepsFailuresOnly();
    void versionGate_data();
    void versionGate();
    void numericSettingsChecked_data();
    void numericSettingsChecked();
    void standardOutputChecked_data();
    void standardOutputChecked();
    void writeFailures_data();
    void writeFailures();
    void linksRefused_data();
    void linksRefused();
    void permissionsKept_data();
    void permissionsKept();
    void inputsRefused_data();
    void inputsRefused();
    void fileNamedLikeOption();
    void controlCharactersEscaped_data();
    void controlCharactersEscaped();
    void browserGetsNoKey();
    void cacheAcrossRuns_data();
    void cacheAcrossRuns();
    void dryRunSendsNothing();
    void readOnlyCacheFolder();
    void overTheMonthWarns();
    void secretFileReadableByOthers_data();
    void secretFileReadableByOthers();
    void rounds_data();
    void rounds();
    void roundsCachedAndCounted();
    void jsonLinesByteOrderMark();
    void recordsWrittenAsTheyAreDone();
    void standardStreamsClosed_data();
    void standardStreamsClosed();
    void cacheFaultTold_data();
    void cacheFaultTold();
    void qtMessagesOnlyWhenVerbose_data();
    void qtMessagesOnlyWhenVerbose();
    void summaryOnItsOwnLine_data();
    void summaryOnItsOwnLine();
    void referencesNeverSent_data();
    void referencesNeverSent();
    void trackChanges();
    void guardedSpansKept_data();
    void guardedSpansKept();

private:
    Run run(const QStringList &args, const QByteArray &input = {}, const QStringList &extraEnv = {},
            const Launch &launch = {});
    QString write(const QString &name, const QByteArray &bytes);

    std::unique_ptr<TestServer> server;
    QTemporaryDir dir;
    std::unique_ptr<QTemporaryDir> cacheHome; // a fresh line cache for each test
};

void CliTest::initTestCase()
{
    QVERIFY(dir.isValid());
}

void CliTest::init()
{
    cacheHome = std::make_unique<QTemporaryDir>();
    // A text holding "坏" makes the service fail with a server error, for the failure paths.
    auto service = std::make_shared<standin::Service>(testPairs());
    server = std::make_unique<TestServer>([service](const standin::Request &request) {
        const auto q = request.params.find("q");
        const auto has = [&q](const char *text) {
            return q->second.find(text) != std::string::npos;
        };
        if (q != request.params.end() && has("坏"))
            return standin::Reply{500, "{}"};
        if (q != request.params.end() && has("拒") && has("控"))
            return standin::Reply{
                200, R"({"error_code":"52001","error_msg":"超时\u001b]0;标题\u0007"})"};
        if (q != request.params.end() && has("控")) {
            QJsonObject answer{{"from", "zh"}, {"to", "en"}};
            answer.insert("trans_result",
                          QJsonArray{QJsonObject{{"src", QString::fromStdString(q->second)},
                                                 {"dst", QString::fromUtf8(controlAnswer)}}});
            return standin::Reply{200, QJsonDocument(answer).toJson().toStdString()};
        }
        if (request.path == "/inkturn/newer.json")
            return standin::Reply{
                200, R"({"version_code":"9.9\u001b[2J","newUrl":"http://127.0.0.1:9/new"})"};
        return service->handle(request);
    });
}

Run CliTest::run(const QStringList &args, const QByteArray &input, const QStringList &extraEnv,
                 const Launch &launch)
{
    return runProgram(QStringLiteral(INKTURN_EXE), args, input,
                      commandLineEnvironment(*server, cacheHome->path(), extraEnv), dir.path(),
                      launch);
}

QString CliTest::write(const QString &name, const QByteArray &bytes)
{
    return writeFile(dir.filePath(name), bytes);
}

void CliTest::standardInput_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("said"); // the log's last lines
    // The service bills every hop's text: from the second hop on, each line carries its tag.
    const QStringList levelOne{"简单去重已完成！",
                               "与原文连续13字以上相同：0.0%　结果11字／原文11字",
                               "完成：相同比例 0.0%（目标 5.0%，已达到），请求 3 次，计费 43 字符"};
    QTest::newRow("level 1") << 1 << sentence + "\n" << reworded + "\n" << levelOne;
    QTest::newRow("level 2, two lines")
        << 2 << sentence + "\n第二行 a+b&c\n"
        << reworded + "\n第二行 a+b&c\n"
        << QStringList{"中级去重已完成！", "与原文连续13字以上相同：0.0%　结果18字／原文18字",
                       "完成：相同比例 0.0%（目标 5.0%，已达到），请求 5 次，计费 145 字符"};
    QTest::newRow("level 3, no final line feed")
        << 3 << sentence << reworded
        << QStringList{"超级去重已完成！", "与原文连续13字以上相同：0.0%　结果11字／原文11字",
                       "完成：相同比例 0.0%（目标 5.0%，已达到），请求 9 次，计费 141 字符"};
    QTest::newRow("level 1, CRLF") << 1 << sentence + "\r\n" << reworded + "\r\n" << levelOne;
}

void CliTest::standardInput()
{
    QFETCH(int, level);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, said);
    const Run done = run({"--level", QString::number(level), "--verbose"}, input.toUtf8());
    QCOMPARE(done.status, 0);
    // Standard output carries the result alone, with the input's final line end kept.
    QCOMPARE(QString::fromUtf8(done.out), output);
    const QStringList log = done.err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(log.first(), QStringLiteral("已经是最新版本！"));
    // The completion, how much of the text the result keeps in long runs, the summary.
    QCOMPARE(log.mid(log.size() - 3), said);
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
    QCOMPARE(contents("thesis.reworded.txt"), reworded + "\n");
    QCOMPARE(contents("notes.reworded"), QStringLiteral("挺好"));
    QCOMPARE(contents("kept.reworded.txt"), QStringLiteral("earlier"));
    QVERIFY(done.err.contains(keptResult + " 已存在，没有覆盖（加 --force 可以覆盖）"));
    // Failed files write nothing, and the others still went on.
    QVERIFY(!QFile::exists(dir.filePath("latin1.reworded.txt")));
    QVERIFY(!QFile::exists(dir.filePath("broken.reworded.txt")));
    QVERIFY(done.err.contains("输入不是有效的UTF-8、UTF-16或GB18030文本"));
    QVERIFY(done.err.contains("翻译服务拒绝了请求：HTTP状态500（服务器出错，请稍后再试）"));
    QVERIFY(done.err.contains(broken + " 去重失败，没有写出结果"));
    QVERIFY(done.err.contains("无法读取 missing.txt"));

    done = run({"--level", "1", "--force", kept});
    QCOMPARE(done.status, 0);
    QCOMPARE(contents("kept.reworded.txt"), QStringLiteral("咱们"));
}

void CliTest::jsonLines()
{
    // Records come back as written, field order and big numbers kept, with this run's fields.
    const QByteArray input = R"({"text":"我们很好","id": 9007199254740993,"b":[1,{"c":"}"}],"a":2})"
                             "\n\n  \n"
                             R"({"text":"坏的","id":2,"reworded":"旧的","level":1})"
                             "\n"
                             R"({"id":3,"error":"上次的"})"
                             "\n"
                             "not json\n"
                             "\xff{}\n"
                             R"({"\u0065rror":"上次的","text":"我们"})"
                             "\r\n";
    const Run done = run({"--level", "2", "--jsonl"}, input);
    QCOMPARE(done.status, 1);
    const auto quoted = [](const QString &text) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    const QByteArray failed = quoted("翻译服务拒绝了请求：HTTP状态500（服务器出错，请稍后再试）\n"
                                     "中文>>>英文失败，去重已中止");
    const QList<QByteArray> expected{
        R"({"text":"我们很好","id": 9007199254740993,"b":[1,{"c":"}"}],"a":2,"reworded":)" +
            quoted("咱们挺好") + R"(,"level":2})",
        "",
        "  ",
        R"({"text":"坏的","id":2,"error":)" + failed + "}",
        R"({"id":3,"error":"第5行没有字符串字段text"})",
        R"({"line":6,"error":"第6行不是JSON对象","raw":"not json"})",
        R"({"line":7,"error":"第7行不是有效的UTF-8文本","raw_base64":"/3t9"})",
        R"({"text":"我们","reworded":)" + quoted("咱们") +
            R"(,"level":2})"
            "\r",
        "", // after the final line feed
    };
    QCOMPARE(done.out.split('\n'), expected);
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
    auto service = std::make_shared<standin::Service>(testPairs());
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
        standin::Reply reply = text.contains(QStringLiteral("坏")) ? standin::Reply{500, "{}"}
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
        env = userPairEnvironment();
    const Run done = run({"--level", "1", "--jsonl", "--verbose"}, input, env);
    QCOMPARE(done.status, 1);
    const QString refused = "翻译服务拒绝了请求：HTTP状态500（服务器出错，请稍后再试）";
    QStringList expected{"已经是最新版本！"};
    expected << levelOneLog(first, "咱们挺好", !ownPair) << "第1行　" + shortSummary
             << "选择了简单去重" << refused << "中文>>>英文失败，去重已中止"
             << "第2行去重失败"
             << "第3行没有字符串字段text" << levelOneLog(last, "他们挺好", !ownPair)
             << "第4行　" + shortSummary << "";
    QCOMPARE(withoutCacheLines(done.err), expected);
    const QList<QByteArray> out = done.out.split('\n');
    QCOMPARE(out.size(), 5);
    const auto record = [&](int i) { return QJsonDocument::fromJson(out.at(i)).object(); };
    QCOMPARE(record(0).value("reworded").toString(), QStringLiteral("咱们挺好"));
    QCOMPARE(record(1).value("error").toString(), refused + "\n中文>>>英文失败，去重已中止");
    QCOMPARE(record(2).value("error").toString(), QStringLiteral("第3行没有字符串字段text"));
    QCOMPARE(record(3).value("reworded").toString(), QStringLiteral("他们挺好"));
    if (!ownPair)
        QCOMPARE(mostInFlight, 1);
}

void CliTest::jsonLinesFileLogInOrder()
{
    // A JSON Lines file: its first line, its records' lines, then where its result went.
    const QString path = write("records.jsonl", R"({"text":"我们很好"})"
                                                "\n"
                                                R"({"text":"他们很好"})"
                                                "\n");
    const Run done = run({"--level", "1", "--jsonl", "--verbose", path}, {}, userPairEnvironment());
    QCOMPARE(done.status, 0);
    const QString target = dir.filePath("records.reworded.jsonl");
    QStringList expected{"已经是最新版本！", "处理文件：" + path};
    expected << levelOneLog("我们很好", "咱们挺好", false) << "第1行　" + shortSummary
             << levelOneLog("他们很好", "他们挺好", false) << "第2行　" + shortSummary
             << "结果已写入 " + target << "";
    QCOMPARE(withoutCacheLines(done.err), expected);
}

void CliTest::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // on standard error
    QTest::addColumn<bool>("sent");    // a translation request went out

    const QString usage = "使用 --help 查看用法。";
    QTest::newRow("done") << QStringList{"--level", "1"} << QStringList() << 0 << "完成：相同比例"
                          << true;
    QTest::newRow("text failed") << QStringList{"--level", "1"}
                                 << QStringList{"INKTURN_BASE_URL=http://127.0.0.1:1/"} << 1
                                 << "翻译请求失败" << false;
    QTest::newRow("no level") << QStringList{"--quiet"} << QStringList() << 2 << usage << false;
    QTest::newRow("level 4") << QStringList{"--level", "4"} << QStringList() << 2 << usage << false;
    QTest::newRow("unknown option") << QStringList{"--level", "1", "--secret", "k"} << QStringList()
                                    << 2 << "不认识的选项：--secret" << false;
    QTest::newRow("unknown option, as typed")
        << QStringList{"--lvl", "1"} << QStringList() << 2 << "不认识的选项：--lvl\n"
        << false;
    QTest::newRow("unknown short option among known ones")
        << QStringList{"--level", "1", "-vz"} << QStringList() << 2 << "不认识的选项：-z\n"
        << false;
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
    QCOMPARE(QString::fromUtf8(done.out), reworded);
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
    // A failure is one line: its reasons joined.
    QCOMPARE(done.err, QStringLiteral("翻译服务拒绝了请求：HTTP状态500（服务器出错，请稍后再试）；"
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
    const Run done = run({"--level", "1", "--verbose"}, sentence.toUtf8(), env);
    QCOMPARE(done.status, 0);
    QCOMPARE(QString::fromUtf8(done.out), reworded);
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

void CliTest::standardOutputChecked_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("text") << QStringList{"--level", "1"} << sentence.toUtf8();
    QTest::newRow("JSON Lines") << QStringList{"--level", "1", "--jsonl"}
                                << QByteArray(R"({"text":"我们"})");
    QTest::newRow("help") << QStringList{"--help"} << QByteArray();
}

void CliTest::standardOutputChecked()
{
    SKIP_ON_WINDOWS("Windows has no /dev/full to write to");
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    const Run done = run(args, input, {}, Launch{{}, "/dev/full"});
    QCOMPARE(done.status, 1);
    QVERIFY2(done.err.contains("无法把结果写到标准输出：磁盘已满"), qPrintable(done.err));
    QVERIFY(!done.err.contains("已完成") || !args.contains("--help"));
}

void CliTest::writeFailures_data()
{
    QTest::addColumn<QString>("size");   // of the tmpfs
    QTest::addColumn<QString>("access"); // rw or ro
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("sent"); // translation requests went out before the failure
    // The input fills the only page of the file system: the result finds no room.
    QTest::newRow("full disk") << "4k"
                               << "rw"
                               << "磁盘已满" << true;
    QTest::newRow("read-only file system") << "1m"
                                           << "ro"
                                           << "只读文件系统" << false;
}

void CliTest::writeFailures()
{
    SKIP_ON_WINDOWS("a full or read-only tmpfs comes from unshare(1), which Windows lacks");
    QFETCH(QString, size);
    QFETCH(QString, access);
    QFETCH(QString, reason);
    QFETCH(bool, sent);
    // Where the namespace itself is refused (a container, a chroot), unshare says why.
    QProcess probe;
    probe.start("unshare", {"-rm", "true"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        const QString why = probe.error() == QProcess::FailedToStart
                                ? probe.errorString()
                                : QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
        QSKIP(qPrintable("this machine gives the test no mount namespace (unshare -rm): " + why));
    }
    QTemporaryDir here;
    QVERIFY(QDir(here.path()).mkpath("src") && QDir(here.path()).mkpath("mnt"));
    QString text;
    while (text.toUtf8().size() < 3000)
        text += sentence + "。";
    QFile input(here.filePath("src/thesis.txt"));
    QVERIFY(input.open(QIODevice::WriteOnly) && input.write(text.toUtf8()) > 0);
    input.close();
    const QString mnt = here.filePath("mnt");
    const QString listing = here.filePath("listing");
    const Run done = run({"--level", "1", mnt + "/thesis.txt"}, {}, {},
                         Launch{{"unshare", "-rm", "sh", "-c", mountScript, "sh", mnt,
                                 here.filePath("src"), size, access, listing},
                                {}});
    if (done.status == 99)
        QSKIP("this machine gives the test no mount namespace with a tmpfs (unshare -rm)");
    QCOMPARE(done.status, 1);
    QVERIFY2(
        done.err.contains(
            QStringLiteral("无法写入 %1/thesis.reworded.txt：%2，没有写出结果").arg(mnt, reason)),
        qPrintable(done.err));
    QVERIFY(!done.err.contains("结果已写入"));
    QCOMPARE(!server->translations().empty(), sent);
    // Neither a cut result nor the temporary file it was written to.
    QFile files(listing);
    QVERIFY(files.open(QIODevice::ReadOnly));
    QCOMPARE(files.readAll(), QByteArray("thesis.txt\n"));
}

void CliTest::linksRefused_data()
{
    QTest::addColumn<QString>("pointsTo");
    QTest::addColumn<bool>("force");
    QTest::newRow("to the input, forced") << "a.txt" << true;
    QTest::newRow("to another file") << "other.txt" << false;
    QTest::newRow("to another file, forced") << "other.txt" << true;
    QTest::newRow("dangling") << "elsewhere.txt" << false;
    QTest::newRow("dangling, forced") << "elsewhere.txt" << true;
}

void CliTest::linksRefused()
{
    SKIP_ON_WINDOWS(
        "QFile::link makes a shortcut on Windows, and Wine's links are not reparse points");
    QFETCH(QString, pointsTo);
    QFETCH(bool, force);
    QTemporaryDir here;
    const auto contents = [&here](const QString &name) {
        QFile file(here.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    QFile::copy(write("a.txt", sentence.toUtf8()), here.filePath("a.txt"));
    QFile::copy(write("other.txt", "别的"), here.filePath("other.txt"));
    QVERIFY(QFile::link(pointsTo, here.filePath("a.reworded.txt")));
    QStringList args{"--level", "1", here.filePath("a.txt")};
    if (force)
        args << "--force";
    const Run done = run(args);
    QCOMPARE(done.status, 1);
    QVERIFY2(done.err.contains(here.filePath("a.reworded.txt") + " 是符号链接，没有写入结果"),
             qPrintable(done.err));
    // Found before anything is sent, and nothing written through the link.
    QVERIFY(server->translations().empty());
    QCOMPARE(contents("a.txt"), sentence.toUtf8());
    QCOMPARE(contents("other.txt"), QStringLiteral("别的").toUtf8());
    QVERIFY(!QFile::exists(here.filePath("elsewhere.txt")));
    QCOMPARE(QFileInfo(here.filePath("a.reworded.txt")).symLinkTarget(), here.filePath(pointsTo));
}

void CliTest::permissionsKept_data()
{
    // A result is never more open than its input; a new one takes the umask too, a replaced one
    // keeps its own bits.
    QTest::addColumn<int>("mode");    // the input's
    QTest::addColumn<int>("earlier"); // an earlier result's, replaced with --force; -1: none
    QTest::addColumn<QString>("umask");
    QTest::addColumn<int>("result");
    QTest::newRow("private") << 0600 << -1 << "022" << 0600;
    QTest::newRow("group reads") << 0640 << -1 << "022" << 0640;
    QTest::newRow("all read") << 0644 << -1 << "022" << 0644;
    QTest::newRow("private, over a public result") << 0600 << 0666 << "022" << 0600;
    QTest::newRow("umask 077") << 0644 << -1 << "077" << 0600;
    QTest::newRow("over a private result") << 0644 << 0600 << "022" << 0600;
    QTest::newRow("over a group-writable result") << 0664 << 0660 << "022" << 0660;
}

void CliTest::permissionsKept()
{
    SKIP_ON_WINDOWS("Windows files have no permission bits to keep");
    QFETCH(int, mode);
    QFETCH(int, earlier);
    QFETCH(QString, umask);
    QFETCH(int, result);
    QTemporaryDir here;
    const QString input = here.filePath("secret.txt");
    QVERIFY(QFile::copy(write("secret.txt", sentence.toUtf8()), input));
    QCOMPARE(::chmod(QFile::encodeName(input).constData(), mode_t(mode)), 0);
    const QString target = here.filePath("secret.reworded.txt");
    QStringList args{"--level", "1", input};
    if (earlier >= 0) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(earlier)), 0);
        args << "--force";
    }
    const Run done = run(args, {}, {}, throughShell(QString(), umask));
    QCOMPARE(done.status, 0);
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), result);
    QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"secret.reworded.txt", "secret.txt"}));
}

void CliTest::inputsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("said");
    const QByteArray overBound(1024 * 1024 + 1, 'a');
    QTest::newRow("device") << QStringList{"/dev/zero"} << QByteArray()
                            << "/dev/zero 不是普通文件或管道，没有读取";
    QTest::newRow("folder") << QStringList{"."} << QByteArray() << "无法读取 .：是一个文件夹";
    QTest::newRow("file past the bound")
        << QStringList{"big.txt"} << overBound
        << "big.txt 超过1 MiB的上限，没有发送（可用环境变量INKTURN_MAX_INPUT_MB调整）";
    QTest::newRow("standard input past the bound")
        << QStringList() << overBound
        << "标准输入超过1 MiB的上限，没有发送（可用环境变量INKTURN_MAX_INPUT_MB调整）";
    QTest::newRow("read-only folder")
        << QStringList{"locked/a.txt"} << QByteArray()
        << "无法写入 locked/a.reworded.txt：没有写入权限，没有写出结果";
    QTest::newRow("existing result") << QStringList{"kept.txt"} << QByteArray()
                                     << "kept.reworded.txt 已存在，没有覆盖（加 --force 可以覆盖）";
}

void CliTest::inputsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QString, said);
    if (args == QStringList{"big.txt"})
        write("big.txt", input);
    if (args == QStringList{"kept.txt"}) {
        write("kept.txt", sentence.toUtf8());
        write("kept.reworded.txt", "earlier");
    }
#ifdef Q_OS_WIN
    if (args == QStringList{"/dev/zero"})
        QSKIP("Windows has no /dev/zero");
#endif
    if (args == QStringList{"locked/a.txt"}) {
        if (writesIntoReadOnlyFolders())
            QSKIP("root writes into a read-only folder; writeFailures covers a read-only mount");
        QVERIFY(QDir(dir.path()).mkpath("locked"));
        write("locked/a.txt", sentence.toUtf8());
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    }
    const auto unlock = qScopeGuard([this] {
        QFile::setPermissions(dir.filePath("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const Run done = run(QStringList{"--level", "1"} + args, args.isEmpty() ? input : QByteArray(),
                         {"INKTURN_MAX_INPUT_MB=1"});
    QCOMPARE(done.status, 1);
    QVERIFY2(done.err.contains(said), qPrintable(done.err));
    QVERIFY(server->translations().empty());
    QVERIFY(done.out.isEmpty());
}

void CliTest::fileNamedLikeOption()
{
    write("-x.txt", sentence.toUtf8());
    Run done = run({"--level", "1", "-x.txt"});
    QCOMPARE(done.status, 2);
    QVERIFY2(done.err.contains("不认识的选项：-x.txt（如果这是文件名，请写在 -- 之后，例如 "
                               "inkturn --level 1 -- -x.txt）"),
             qPrintable(done.err));
    done = run({"--level", "1", "--", "-x.txt"});
    QCOMPARE(done.status, 0);
    QFile result(dir.filePath("-x.reworded.txt"));
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(result.readAll()), reworded);
}

void CliTest::controlCharactersEscaped_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("versionFile"); // its path at the server
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown"); // on standard error
    QTest::newRow("hop texts") << QByteArray("控制") << QByteArray("/inkturn/version.json") << 0
                               << "完成：\\x1b]0;标题\\x07清屏\\x1b[2J";
    QTest::newRow("service's message")
        << QByteArray("拒绝控制") << QByteArray("/inkturn/version.json") << 1
        << "超时\\x1b]0;标题\\x07";
    QTest::newRow("version file") << QByteArray("我们") << QByteArray("/inkturn/newer.json") << 3
                                  << "新版本号：9.9\\x1b[2J";
}

void CliTest::controlCharactersEscaped()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, versionFile);
    QFETCH(int, status);
    QFETCH(QString, shown);
    const Run done = run({"--level", "1", "--verbose"}, input,
                         {"INKTURN_UPDATE_URL=" + server->url(versionFile.constData())});
    QCOMPARE(done.status, status);
    QVERIFY2(done.err.contains(shown), qPrintable(done.err));
    QVERIFY(!done.err.contains(QChar(0x1b)) && !done.err.contains(QChar(0x07)));
    // The result itself is the text as translated, byte for byte.
    if (status == 0)
        QCOMPARE(done.out, QByteArray(controlAnswer));
}

void CliTest::browserGetsNoKey()
{
    SKIP_ON_WINDOWS("the recording browser is a shell script on the vnc platform");
    // The window's version gate opens the download page in a browser that records what it got.
    // On the vnc platform, as on a desktop, Qt hands the address to xdg-open (the offscreen one
    // hands it to nothing); port 0 serves no fixed port.
    QTemporaryDir here;
    const QString record = here.filePath("environment");
    QVERIFY(QDir(here.path()).mkpath("bin"));
    QFile browser(here.filePath("bin/xdg-open"));
    QVERIFY(browser.open(QIODevice::WriteOnly));
    browser.write(
        QStringLiteral("#!/bin/sh\nenv > '%1.part' && mv '%1.part' '%1'\n").arg(record).toUtf8());
    browser.close();
    QVERIFY(browser.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    // The program then waits on the box giving the address, which nobody here closes: it is
    // ended once the browser has run.
    QProcess program;
    QProcessEnvironment env =
        withEntries(QProcessEnvironment::systemEnvironment(), quickEnvironment());
    env.insert("QT_QPA_PLATFORM", "vnc:size=800x600:port=0");
    env.insert("PATH", here.filePath("bin") + ":" + qgetenv("PATH"));
    env.insert("INKTURN_UPDATE_URL", server->url("/inkturn/newer.json"));
    env.insert("INKTURN_USER_SECRET", userSecret);
    env.insert("XDG_CONFIG_HOME", here.path());
    env.insert("XDG_DATA_HOME", here.path());
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(INKTURN_EXE), QStringList());
    const auto end = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const QByteArray environment = recorded.readAll();
    QVERIFY(environment.contains("INKTURN_PAUSE_MS=0")); // what it got is the program's own
    for (const char *secret : {"INKTURN_APPID", "INKTURN_SECRET", "INKTURN_USER_SECRET"})
        QVERIFY2(!environment.contains(QByteArray(secret) + '='), secret);
    QVERIFY(!environment.contains(defaultSecret) && !environment.contains(userSecret));
}

void CliTest::secretFileReadableByOthers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("warned");
    QTest::newRow("owner only") << 0600 << false;
    QTest::newRow("group reads") << 0640 << true;
    QTest::newRow("all read") << 0644 << true;
}

void CliTest::secretFileReadableByOthers()
{
    SKIP_ON_WINDOWS("Windows files have no permission bits for others");
    QFETCH(int, mode);
    QFETCH(bool, warned);
    const QString key = write("key", QByteArray(userSecret) + "\n");
    QCOMPARE(::chmod(QFile::encodeName(key).constData(), mode_t(mode)), 0);
    const Run done = run({"--level", "1", "--quiet", "--secret-file", key}, sentence.toUtf8(),
                         {QString("INKTURN_USER_APPID=") + userAppid});
    // Read all the same: the run uses the user's pair.
    QCOMPARE(done.status, 0);
    QCOMPARE(QString::fromUtf8(done.out), reworded);
    const QString warning =
        QStringLiteral("警告：密钥文件 %1 其他用户也能读取，请用 chmod 600 %1 收紧权限\n").arg(key);
    QCOMPARE(done.err, warned ? warning : QString());
}

void CliTest::rounds_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<int>("rounds"); // -1: none asked for
    QTest::newRow("not asked") << QStringList() << QStringList() << -1;
    QTest::newRow("--rounds 0") << QStringList{"--rounds", "0"} << QStringList() << 0;
    QTest::newRow("--rounds 1") << QStringList{"--rounds", "1"} << QStringList() << 1;
    // The sentence that never changes ends the rounds: nothing improved.
    QTest::newRow("--target 0") << QStringList{"--target", "0"} << QStringList() << 1;
    QTest::newRow("--target 100") << QStringList{"--target", "100"} << QStringList() << 0;
    QTest::newRow("target from the environment")
        << QStringList{"--rounds", "3"} << QStringList{"INKTURN_TARGET_SHARE=100"} << 0;
}

void CliTest::rounds()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, env);
    QFETCH(int, rounds);
    standin::Config config = testPairs();
    config.transform = standin::Transform::Chains;
    server = std::make_unique<TestServer>(config);
    const QByteArray input =
        QStringLiteral(R"({"text":"这一句里有〇所以它无论如何都不会改变。"})").toUtf8() + "\n";
    const Run done = run(QStringList{"--level", "1", "--jsonl", "--verbose"} + options, input, env);
    QCOMPARE(done.status, 0);
    const QJsonObject record = QJsonDocument::fromJson(done.out).object();
    QCOMPARE(record.contains("share"), rounds >= 0);
    QCOMPARE(record.contains("rounds"), rounds >= 0);
    if (rounds >= 0) {
        QCOMPARE(record.value("rounds").toInt(), rounds);
        QVERIFY(record.value("share").toDouble() > 0);
        QVERIFY(done.err.contains(QStringLiteral("%1轮后：与原文连续").arg(rounds)));
    }
    // Only the rounds' chains pass Russian, Thai or Korean.
    int roundRequests = 0;
    for (const standin::Request &request : server->translations())
        if (request.params.at("from") == "zh" && request.params.at("to") != "en")
            ++roundRequests;
    QCOMPARE(roundRequests, std::max(rounds, 0));
    QCOMPARE(done.err.count(QStringLiteral("轮：改写")), std::max(rounds, 0));
}

void CliTest::cacheAcrossRuns_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<bool>("cached");
    QTest::newRow("cache on") << QStringList() << QStringList() << true;
    QTest::newRow("--no-cache") << QStringList{"--no-cache"} << QStringList() << false;
    QTest::newRow("INKTURN_CACHE=0") << QStringList() << QStringList{"INKTURN_CACHE=0"} << false;
    QTest::newRow("INKTURN_CACHE=off")
        << QStringList() << QStringList{"INKTURN_CACHE=off"} << false;
    QTest::newRow("INKTURN_CACHE=No") << QStringList() << QStringList{"INKTURN_CACHE=No"} << false;
    QTest::newRow("INKTURN_CACHE=false")
        << QStringList() << QStringList{"INKTURN_CACHE=false"} << false;
    QTest::newRow("INKTURN_CACHE=on") << QStringList() << QStringList{"INKTURN_CACHE=on"} << true;
}

void CliTest::cacheAcrossRuns()
{
    // The same text twice: the second run sends nothing and gives the same result, unless the
    // cache is switched off.
    QFETCH(QStringList, args);
    QFETCH(QStringList, env);
    QFETCH(bool, cached);
    const QStringList command = QStringList{"--level", "2"} + args;
    const Run first = run(command, sentence.toUtf8(), env);
    QCOMPARE(first.status, 0);
    const std::size_t sent = server->translations().size();
    QCOMPARE(sent, std::size_t(5));
    QCOMPARE(first.err.contains(QStringLiteral("译文已逐行缓存在")), cached);
    // The terminal's words: its options, not the window's menu.
    QCOMPARE(first.err.contains(QStringLiteral("要关闭，请用--no-cache或设置INKTURN_CACHE=0。")),
             cached);
    QVERIFY(!first.err.contains(QStringLiteral("菜单")));
    const Run second = run(command, sentence.toUtf8(), env);
    QCOMPARE(second.status, 0);
    QCOMPARE(second.out, first.out);
    QCOMPARE(server->translations().size() - sent, cached ? std::size_t(0) : sent);
    QCOMPARE(second.err.contains(QStringLiteral("，请求 0 次，缓存 5 行")), cached);
}

void CliTest::dryRunSendsNothing()
{
    // No cache yet: the dry run makes none. Then half the text cached by an earlier run: the dry
    // run says so and sends nothing.
    QCOMPARE(run({"--level", "1", "--dry-run"}, sentence.toUtf8()).status, 0);
    QVERIFY(QDir(cacheHome->path()).isEmpty());
    QVERIFY(run({"--level", "1"}, sentence.toUtf8()).status == 0);
    const std::size_t sent = server->translations().size();
    const QString path = write("draft.txt", (sentence + "\n第二行我们很好\n").toUtf8());
    const Run dry = run({"--level", "1", "--dry-run", path});
    QCOMPARE(dry.status, 0);
    QCOMPARE(server->translations().size(), sent);
    QVERIFY(dry.out.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("draft.reworded.txt")));
    QVERIFY2(dry.err.contains(QRegularExpression(QStringLiteral(
                 "预计计费约[0-9,]+字符（3步，已缓存1行），约\\d+次请求（没有发送）；"
                 "第1步：约[0-9,]+字符，第2步：约[0-9,]+字符，第3步：约[0-9,]+"
                 "字符；共2行，第1步已有1行在译文缓存里"))),
             qPrintable(dry.err));
}

void CliTest::readOnlyCacheFolder()
{
    // A cache folder that cannot be written: one line says so, and the text is reworded. Root
    // writes into a read-only folder; for it the folder's place is taken by a file.
    QStringList env;
    const QString folder = cacheHome->filePath("inkturn");
    if (writesIntoReadOnlyFolders()) {
        env << "XDG_CACHE_HOME=" + write("not-a-folder", "x")
            << "LOCALAPPDATA=" + write("not-a-folder", "x");
    } else {
        QVERIFY(QDir(cacheHome->path()).mkpath("inkturn"));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    const auto unlock = qScopeGuard([folder] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const Run done = run({"--level", "1"}, sentence.toUtf8(), env);
    QCOMPARE(done.status, 0);
    QCOMPARE(QString::fromUtf8(done.out), reworded);
    QCOMPARE(done.err.count(QStringLiteral("本次运行不")), 1);
    QCOMPARE(server->translations().size(), std::size_t(3));
}

void CliTest::overTheMonthWarns()
{
    // The user's own pair past the month's free characters: one warning, and the texts go on.
    const QString a = write("a.txt", sentence.toUtf8());
    const QString b = write("b.txt", sentence.toUtf8() + "再来");
    const Run done =
        run({"--level", "1", a, b}, {}, userPairEnvironment() << "INKTURN_MONTHLY_CHARS=10");
    QCOMPARE(done.status, 0);
    QCOMPARE(done.err.count(QStringLiteral("警告：本机本月已用")), 1);
    QVERIFY(QFile::exists(dir.filePath("b.reworded.txt")));
}

void CliTest::roundsCachedAndCounted()
{
    // Rounds on the command line are in the month's use and in the line cache, as the window's:
    // the ledger holds what the summary billed, and the same run again sends nothing.
    standin::Config config = testPairs();
    config.transform = standin::Transform::Chains;
    server = std::make_unique<TestServer>(config);
    const QByteArray text = QStringLiteral("我们认为这个方法在实际应用中很重要。"
                                           "这一句里有〇所以它无论如何都不会改变。"
                                           "他们觉得这个结果值得进一步研究和推广。")
                                .toUtf8();
    const QStringList args{"--level", "1", "--target", "0", "--rounds", "2"};
    const QStringList pair = userPairEnvironment();
    const Run first = run(args, text, pair);
    QCOMPARE(first.status, 0);
    const QRegularExpressionMatch billed =
        QRegularExpression(
            QStringLiteral("轮后 [0-9.]+%，[^）]+），请求 ([0-9]+) 次，计费 ([0-9]+) 字符"))
            .match(first.err);
    QVERIFY2(billed.hasMatch(), qPrintable(first.err));
    const std::size_t sent = server->translations().size();
    QCOMPARE(sent, std::size_t(billed.captured(1).toInt()));
    QVERIFY(sent > 3); // the level's three hops, and a round

    // The month is past its free characters, but a run the cache answers whole sends nothing:
    // no warning for it.
    const Run second = run(args, text, pair + QStringList{"INKTURN_MONTHLY_CHARS=0"});
    QCOMPARE(second.status, 0);
    QCOMPARE(second.out, first.out);
    QVERIFY2(!second.err.contains(QStringLiteral("警告：本机本月已用")), qPrintable(second.err));
    QCOMPARE(server->translations().size(), sent);
    const Run estimate = run(args + QStringList{"--dry-run"}, text, pair);
    QVERIFY2(estimate.err.contains(QStringLiteral("你的appid本机本月已用%1字符")
                                       .arg(inkturn::charsText(billed.captured(2).toLongLong()))),
             qPrintable(estimate.err));
}

void CliTest::jsonLinesByteOrderMark()
{
    // As Windows' Notepad writes UTF-8: the mark is read, the first record reworded as any
    // other, and no mark written back.
    const QByteArray input = "\xef\xbb\xbf"
                             R"({"text":"我们很好","id":1})"
                             "\n"
                             R"({"text":"他们很好","id":2})"
                             "\n";
    const Run done = run({"--level", "1", "--jsonl"}, input);
    QCOMPARE(done.status, 0);
    const QList<QByteArray> out = done.out.split('\n');
    QCOMPARE(out.size(), 3);
    QCOMPARE(out.at(0), R"({"text":"我们很好","id":1,"reworded":)" +
                            QJsonDocument(QJsonArray{QStringLiteral("咱们挺好")})
                                .toJson(QJsonDocument::Compact)
                                .mid(1)
                                .chopped(1) +
                            R"(,"level":1})");
    QCOMPARE(QJsonDocument::fromJson(out.at(1)).object().value("reworded").toString(),
             QStringLiteral("他们挺好"));
}

void CliTest::recordsWrittenAsTheyAreDone()
{
    // Records flow: the first output line is out before the last record is even asked for, and
    // the lines keep the input's order. The last record's request waits for the test to have
    // read the first line; a program that holds every record until the end never gets there.
    const int records = 120;
    const QString last = QStringLiteral("第%1条记录").arg(records);
    auto service = std::make_shared<standin::Service>(testPairs());
    std::mutex mutex;
    std::condition_variable firstRead;
    bool firstLineRead = false;
    bool lastWaitedInVain = false;
    server = std::make_unique<TestServer>([&](const standin::Request &request) {
        const auto q = request.params.find("q");
        if (q != request.params.end() && QString::fromStdString(q->second) == last &&
            request.params.at("from") == "zh") {
            std::unique_lock<std::mutex> lock(mutex);
            if (!firstRead.wait_for(lock, std::chrono::seconds(20), [&] { return firstLineRead; }))
                lastWaitedInVain = true;
        }
        return service->handle(request);
    });
    QByteArray input;
    for (int i = 1; i <= records; ++i)
        input += R"({"n":)" + QByteArray::number(i) + R"(,"text":")" +
                 QStringLiteral("第%1条记录").arg(i).toUtf8() + "\"}\n";
    QProcess program;
    program.setProcessEnvironment(commandLineEnvironment(
        *server, cacheHome->path(), userPairEnvironment() << "INKTURN_CACHE=0"));
    program.start(QStringLiteral(INKTURN_EXE), {"--level", "1", "--jsonl", "--quiet"});
    program.write(input);
    program.closeWriteChannel();
    QByteArray out;
    while (!out.contains('\n') && program.waitForReadyRead(30000))
        out += program.readAllStandardOutput();
    {
        std::lock_guard<std::mutex> lock(mutex);
        firstLineRead = true;
    }
    firstRead.notify_all();
    QVERIFY(program.waitForFinished(60000));
    out += program.readAllStandardOutput();
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!lastWaitedInVain);
    const QList<QByteArray> lines = out.split('\n');
    QCOMPARE(lines.size(), records + 1);
    for (int i = 0; i < records; ++i) {
        const QJsonObject record = QJsonDocument::fromJson(lines.at(i)).object();
        QCOMPARE(record.value("n").toInt(), i + 1);
        QCOMPARE(record.value("reworded").toString(),
                 QStringLiteral("第%1条记录").arg(i + 1)); // no synonym to swap
    }
}

void CliTest::standardStreamsClosed_data()
{
    QTest::addColumn<QString>("redirections");
    QTest::addColumn<bool>("file"); // a file to reword, else standard input
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("standard output, a text for it")
        << ">&-" << false << QStringList{"--level", "1"} << 1
        << "标准输出已关闭，结果无处可写，没有发送任何请求";
    QTest::newRow("standard output, --help")
        << ">&-" << false << QStringList{"--help"} << 1 << "无法把结果写到标准输出：标准输出已关闭";
    QTest::newRow("standard output, a file")
        << ">&-" << true << QStringList{"--level", "1"} << 0 << "";
    QTest::newRow("standard input, a file")
        << "<&-" << true << QStringList{"--level", "1"} << 0 << "";
    QTest::newRow("standard error, a file")
        << "2>&-" << true << QStringList{"--level", "1"} << 0 << "";
}

void CliTest::standardStreamsClosed()
{
    // A closed standard stream's number is never taken by a file the program opens: a message
    // never lands in the line cache, and a result never "goes" to a closed output.
    QFETCH(QString, redirections);
    QFETCH(bool, file);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, said);
    if (file)
        args << write("closed.txt", sentence.toUtf8());
    const Run done = run(args, sentence.toUtf8(), {}, throughShell(redirections));
    QCOMPARE(done.status, status);
    QVERIFY2(done.err.contains(said), qPrintable(done.err));
    if (status != 0) {
        QVERIFY(server->translations().empty());
        return;
    }
    QFile result(dir.filePath("closed.reworded.txt"));
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(result.readAll()), reworded);
    QVERIFY(result.remove());
    // The cache the run kept is sound: the same text again is all from it.
    const std::size_t sent = server->translations().size();
    const Run again = run({"--level", "1"}, sentence.toUtf8());
    QCOMPARE(again.status, 0);
    QVERIFY2(!again.err.contains(QStringLiteral("损坏")), qPrintable(again.err));
    QCOMPARE(server->translations().size(), sent);
}

void CliTest::cacheFaultTold_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("plain") << false;
    QTest::newRow("verbose") << true;
}

void CliTest::cacheFaultTold()
{
    // The cache's file cannot grow past 64 KiB in the middle of the run (as on a disk that fills
    // up): with or without --verbose the fault is told, once, and the text is reworded.
    QFETCH(bool, verbose);
    if (QStandardPaths::findExecutable("prlimit").isEmpty())
        QSKIP("prlimit (util-linux) is not installed");
    // Over 20,000 characters of one sentence, a line feed every few.
    const auto repeated = [](const QString &one) {
        QString text;
        while (text.size() < 20000)
            text += one + (text.size() % 200 < 40 ? "\n" : "");
        return text;
    };
    const QString text =
        repeated(QStringLiteral("我们认为这个方法在实际应用中很重要，并且值得进一步研究和推广。"));
    const Launch limited{{"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=65536 \"$0\" \"$@\""},
                         {}};
    QStringList args{"--level", "1"};
    if (verbose)
        args << "--verbose";
    const Run done =
        run(args, text.toUtf8(), userPairEnvironment() << "INKTURN_MONTHLY_CHARS=1000000", limited);
    QCOMPARE(done.status, 0);
    QCOMPARE(
        QString::fromUtf8(done.out),
        repeated(QStringLiteral("咱们觉得这个办法在实际应用中挺关键，并且值得进一步探究和推广。")));
    QCOMPARE(done.err.count(QStringLiteral("本次运行不再使用缓存")), 1);
    QVERIFY2(done.err.contains(QStringLiteral("译文缓存无法写入")), qPrintable(done.err));
    // The month's usage goes on in memory, and nothing says the cache kept lines after it
    // stopped.
    QVERIFY2(done.err.contains(QStringLiteral("本月用量本次照常计算")), qPrintable(done.err));
    QVERIFY2(done.err.lastIndexOf(QStringLiteral("译文已逐行缓存在")) <
                 done.err.indexOf(QStringLiteral("本次运行不再使用缓存")),
             qPrintable(done.err));
}

void CliTest::qtMessagesOnlyWhenVerbose_data()
{
    QTest::addColumn<bool>("refused");   // every request answered with HTTP 429
    QTest::addColumn<bool>("debugging"); // Qt told to trace its plugins (QT_DEBUG_PLUGINS=1)
    QTest::addColumn<bool>("verbose");
    QTest::newRow("429, several requests out") << true << false << false;
    QTest::newRow("Qt's plugin trace") << false << true << false;
    QTest::newRow("Qt's plugin trace, --verbose") << false << true << true;
}

void CliTest::qtMessagesOnlyWhenVerbose()
{
    // Qt's own messages ("QNetworkReplyImplPrivate::error: Internal problem…" when requests
    // still out are stopped after a 429) are no sentence of ours: only --verbose shows them.
    QFETCH(bool, refused);
    QFETCH(bool, debugging);
    QFETCH(bool, verbose);
    if (refused) {
        auto service = std::make_shared<standin::Service>(testPairs());
        server = std::make_unique<TestServer>(
            [service](const standin::Request &request) {
                if (request.path == "/api/trans/vip/translate")
                    return standin::Reply{429, "{}"};
                return service->handle(request); // the version file
            },
            TestServer::SideBySide);
    }
    QString text;
    for (int line = 0; line < 8; ++line)
        text += QString(QStringLiteral("我们认为这个方法很重要。")).repeated(60) + '\n';
    QStringList args{"--level", "1"};
    if (verbose)
        args << "--verbose";
    QStringList env = userPairEnvironment();
    if (debugging)
        env << "QT_DEBUG_PLUGINS=1";
    const Run done = run(args, text.toUtf8(), env);
    QCOMPARE(done.status, refused ? 1 : 0);
    if (refused)
        QVERIFY2(done.err.contains(QStringLiteral("HTTP状态429")), qPrintable(done.err));
    const bool qtSpoke = done.err.contains(QStringLiteral("QNetworkReply")) ||
                         done.err.contains(QStringLiteral("QFactoryLoader")) ||
                         done.err.contains(QStringLiteral("QLibraryPrivate"));
    QVERIFY2(qtSpoke == verbose, qPrintable(done.err));
}

void CliTest::summaryOnItsOwnLine_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("no final line feed") << "";
    QTest::newRow("final line feed") << "\n";
}

void CliTest::summaryOnItsOwnLine()
{
    // Standard output and error on one screen (here one pipe): the summary never continues the
    // result's last line, and no empty line is put in when the result ends one.
    QFETCH(QString, ending);
    Launch merged;
    merged.merged = true;
    const Run done = run({"--level", "1"}, (sentence + ending).toUtf8(), {}, merged);
    QCOMPARE(done.status, 0);
    const QString shown = QString::fromUtf8(done.out);
    QVERIFY2(shown.contains(reworded + "\n完成：相同比例"), qPrintable(shown));
}

void CliTest::referencesNeverSent_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<bool>("kept");
    QTest::newRow("level") << QStringList{"--level", "2"} << QStringList() << true;
    QTest::newRow("level and rounds")
        << QStringList{"--level", "1", "--rounds", "2", "--target", "0"} << QStringList() << true;
    QTest::newRow("JSON Lines") << QStringList{"--level", "1", "--jsonl"} << QStringList() << true;
    QTest::newRow("kept no longer")
        << QStringList{"--level", "1"} << QStringList{"INKTURN_DOCX_KEEP_REFERENCES=0"} << false;
}

void CliTest::referencesNeverSent()
{
    // A stray entry and the list under "文献参考" come back byte for byte and are never sent,
    // unless the switch asks for the reference list to be reworded too.
    QFETCH(QStringList, args);
    QFETCH(QStringList, env);
    QFETCH(bool, kept);
    standin::Config config = testPairs();
    config.transform = standin::Transform::Chains;
    server = std::make_unique<TestServer>(config);
    const QStringList references{
        QStringLiteral("Brown, T. (2008). Design thinking. Harvard Business Review, 86(6), 84–92."),
        QStringLiteral("文献参考"),
        QStringLiteral("[1] 张三, 李四. 设计思维研究[J]. 管理世界, 2019, 35(2): 12-20.")};
    const QString text = sentence + "\n" + references.join('\n');
    const bool records = args.contains(QStringLiteral("--jsonl"));
    const QByteArray input =
        records ? QJsonDocument(QJsonObject{{"text", text}}).toJson(QJsonDocument::Compact) + "\n"
                : (text + "\n").toUtf8();
    const Run done = run(args, input, env);
    QVERIFY2(done.status == 0, qPrintable(done.err));
    const QString out =
        records ? QJsonDocument::fromJson(done.out).object().value("reworded").toString()
                : QString::fromUtf8(done.out).chopped(1);
    const QStringList lines = out.split('\n');
    QCOMPARE(lines.size(), 4);
    const QString sent = server->sentFromChinese().join('\n');
    QVERIFY(sent.contains(sentence));
    for (const QString &line : references)
        QVERIFY2(sent.contains(line) != kept, qPrintable(sent));
    if (kept)
        QCOMPARE(lines.mid(1), references);
}

void CliTest::trackChanges()
{
    // The result document holds the change as a revision, dated when the run started.
    const QString thesis =
        write("tracked.docx", docxfixture::package(QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr>"
                                                                  "<w:t>%1</w:t></w:r></w:p>")
                                                       .arg(sentence)));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    Run done = run({"--level", "1", "--track-changes", thesis});
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QVERIFY2(done.status == 0, qPrintable(done.err));
    QFile file(dir.filePath("tracked.reworded.docx"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString main =
        QString::fromUtf8(docxfixture::parts(file.readAll()).value("word/document.xml"));
    const QRegularExpression revision(
        QStringLiteral(
            "<w:del w:id=\"0\" w:author=\"墨转\" w:date=\"([^\"]+)\"><w:r><w:rPr><w:b/></w:rPr>"
            "<w:delText>%1</w:delText></w:r></w:del><w:ins w:id=\"1\" w:author=\"墨转\" "
            "w:date=\"\\1\"><w:r><w:rPr><w:b/></w:rPr><w:t>%2</w:t></w:r></w:ins>")
            .arg(sentence, reworded));
    const QRegularExpressionMatch found = revision.match(main);
    QVERIFY2(found.hasMatch(), qPrintable(main));
    const QDateTime date = QDateTime::fromString(found.captured(1), Qt::ISODate);
    QCOMPARE(date.timeSpec(), Qt::UTC);
    QVERIFY2(date >= before && date <= after, qPrintable(found.captured(1)));

    // Revisions are Word's: a text file is refused before anything is sent.
    const std::size_t sent = server->translations().size();
    const QString notes = write("tracked.txt", sentence.toUtf8());
    done = run({"--level", "1", "--track-changes", notes});
    QCOMPARE(done.status, 2);
    QVERIFY2(done.err.contains(
                 QStringLiteral("--track-changes 只用于 Word 文档（.docx），%1 不是").arg(notes)),
             qPrintable(done.err));
    QCOMPARE(server->translations().size(), sent);
    QVERIFY(!QFile::exists(dir.filePath("tracked.reworded.txt")));
}

void CliTest::guardedSpansKept_data()
{
    QTest::addColumn<QStringList>("harm"); // languages the stand-in harms what comes back from
    QTest::addColumn<QByteArray>("terms"); // --keep-terms file in GB18030; empty: none
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("requests");
    QTextCodec *const gb18030 = QTextCodec::codecForName("GB18030");
    // Level 1 comes back from German: the harmed line's sentence goes round French and Russian.
    QTest::newRow("the second chain mends it")
        << QStringList{"de"} << QByteArray()
        << QStringLiteral("我们在2008年把设计思维（Design Thinking）用于研究。")
        << QStringLiteral("咱们在2008年把设计思维（Design Thinking）用于探究。") << 0 << 6;
    // Both chains harm it: the sentence with a number keeps its original, the other of its line
    // takes the second chain's wording.
    QTest::newRow("the original kept")
        << QStringList{"de", "ru"} << QByteArray()
        << QStringLiteral("我们在2008年成立。我们认为这个方法很重要。\n我们开始了。")
        << QStringLiteral("我们在2008年成立。咱们觉得这个办法挺关键。\n咱们着手了。") << 1 << 6;
    // The stand-in swaps "研究" for "探究" on every way back: the user's term stays.
    QTest::newRow("a term from a GB18030 list")
        << QStringList() << gb18030->fromUnicode(QStringLiteral("\r\n研究\r\n"))
        << QStringLiteral("我们的研究很重要。") << QStringLiteral("我们的研究很重要。") << 1 << 6;
}

void CliTest::guardedSpansKept()
{
    QFETCH(QStringList, harm);
    QFETCH(QByteArray, terms);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(int, kept);
    QFETCH(int, requests);
    standin::Config config = testPairs();
    for (const QString &language : harm)
        config.harmFrom.insert(language.toStdString());
    server = std::make_unique<TestServer>(config);
    QStringList args{"--level", "1", "--jsonl"};
    if (!terms.isEmpty())
        args << "--keep-terms" << write("terms.txt", terms);
    const QByteArray line =
        QJsonDocument(QJsonObject{{"text", input}}).toJson(QJsonDocument::Compact) + "\n";
    const Run dry = run(args + QStringList{"--dry-run"}, line);
    // The estimate says what the second chain could add.
    QVERIFY2(dry.err.contains(QRegularExpression(QStringLiteral("最多另计约[1-9][0-9,]*字符"))),
             qPrintable(dry.err));
    const Run done = run(args, line);
    QCOMPARE(done.status, 0);
    const QJsonObject record = QJsonDocument::fromJson(done.out).object();
    QCOMPARE(record.value("reworded").toString(), output);
    QCOMPARE(record.value("kept").toInt(), kept);
    QCOMPARE(int(server->translations().size()), requests);
    // Billed: every request's text, the second chain's included.
    qint64 sent = 0;
    for (const standin::Request &request : server->translations())
        sent += QString::fromStdString(request.params.at("q")).size();
    QVERIFY2(done.err.contains(QStringLiteral("计费 %1 字符").arg(sent)), qPrintable(done.err));
    QCOMPARE(done.err.contains(QStringLiteral("%1句因数字或术语改变而保留原句").arg(kept)),
             kept > 0);
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
