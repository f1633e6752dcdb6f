// SPDX-License-Identifier: MIT
// The version gate at start-up: which version files let the program run, and what the user is
// told and shown when they do not.
#include "app/startup.h"
#include "client/fetch.h"
#include "endlessserver.h"
#include "programrun.h"
#include "testserver.h"
#include "testwindow.h"
#include "update/update.h"

#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QtTest>

using namespace inkturn;

class UpdateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void gate_data();
    void gate();
    void unreachable();
    void closedGateEndsExecutable();
    void newVersionShownUntilClosed_data();
    void newVersionShownUntilClosed();
    void noGateWithoutAddress();
    void endlessVersionFile_data();
    void endlessVersionFile();
};

void UpdateTest::initTestCase()
{
    // The version request's time limit is still read from the environment.
    useTestSettings();
}

void UpdateTest::gate_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QStringList>("logged"); // after the advice
    QTest::addColumn<QString>("opened");     // handed to the browser, or empty

    const QString download = "https://example.org/inkturn-1.2.zip";
    const auto file = [](const char *version, const char *address) {
        return QByteArray("{\"version_code\":") + version + ",\"newUrl\":\"" + address + "\"}";
    };
    const auto newer = [&](const char *version) {
        return lines({QStringLiteral("发现新版本，请更新！新版本号：%1 \n下载地址为：%2")
                          .arg(QString::fromLatin1(version), download)});
    };
    const QStringList malformed{"检查更新失败：版本文件格式错误", "请检查网络连接！"};

    QTest::newRow("same version") << 200 << file("\"1.1\"", "https://example.org/x") << true
                                  << QStringList{"已经是最新版本！", "准备就绪！"} << "";
    for (const char *version : {"1.2", "1.0", "1.10", "1.1 "})
        QTest::addRow("text %s", version) << 200
                                          << file(qPrintable(QStringLiteral("\"%1\"").arg(version)),
                                                  "https://example.org/inkturn-1.2.zip")
                                          << false << newer(version) << download;
    QTest::newRow("number 1.1") << 200 << file("1.1", "https://example.org/inkturn-1.2.zip")
                                << false << newer("1.1") << download;
    QTest::newRow("404") << 404 << QByteArray("not here") << false
                         << QStringList{"404", "请检查网络连接！"} << "";
    QTest::newRow("not json") << 200 << QByteArray("<html></html>") << false << malformed << "";
    QTest::newRow("json array") << 200 << QByteArray("[\"1.1\"]") << false << malformed << "";
    QTest::newRow("no version") << 200 << QByteArray(R"({"newUrl":"https://a.b/"})") << false
                                << malformed << "";
    QTest::newRow("no address") << 200 << QByteArray(R"({"version_code":"1.2"})") << false
                                << malformed << "";
    for (const char *unsafe :
         {"file:///etc/passwd", "javascript:alert(1)", "#", "/usr/bin/xterm", "inkturn://run"})
        QTest::addRow("not opened: %s", unsafe)
            << 200 << file("\"1.2\"", unsafe) << false
            << lines({QStringLiteral("发现新版本，请更新！新版本号：1.2 \n下载地址为：%1")
                          .arg(QString::fromLatin1(unsafe))})
            << "";
}

void UpdateTest::gate()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, goesOn);
    QFETCH(QStringList, logged);
    QFETCH(QString, opened);

    TestServer server([&](const standin::Request &) { return reply(status, body); });
    BrowserRecorder browser;
    TestWindow w(testSettings({}, server.url("/inkturn/version.json")));
    QCOMPARE(w.window.startUp(), goesOn);
    QCOMPARE(w.log(), lines(QStringList{"即将开始检查更新...", sharedPairAdvice} + logged));
    QCOMPARE(browser.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QCOMPARE(server.requests().size(), std::size_t(1));

    // The start button is wired from the first: the gate's verdict alone decides whether a press
    // starts a command (here one that fails at once, the build having no endpoint).
    w.form.textEdit->setPlainText(QStringLiteral("今天天气很好。"));
    w.form.easy->setChecked(true);
    bool ended = false;
    QObject::connect(&w.window, &MainWindow::commandFinished, [&ended] { ended = true; });
    const QStringList before = w.log();
    w.form.pushButton->click();
    QTRY_COMPARE(ended, goesOn);
    QCOMPARE(w.log().contains(QStringLiteral("选择了简单去重")), goesOn);
    if (!goesOn)
        QCOMPARE(w.log(), before);
    QVERIFY(w.form.pushButton->isEnabled());
}

void UpdateTest::unreachable()
{
    quint16 port = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    TestWindow w(
        testSettings({}, "http://127.0.0.1:" + QByteArray::number(port) + "/inkturn/version.json"));
    EarlyFetch versionFile = requestVersionFile(w.window.settings().updateUrl);
    QVERIFY(!w.window.passVersionGate(versionFile));
    QCOMPARE(w.log(), lines({"检查更新失败：服务器拒绝连接", "请检查网络连接！"}));
    QCOMPARE(w.window.newUrl(), QStringLiteral("#"));
}

void UpdateTest::closedGateEndsExecutable()
{
    // A failed check makes the real program end with status 0 at once: were it to enter the
    // event loop, it would keep running with its window open.
    TestServer server([](const standin::Request &) { return reply(500, "{}"); });
    const ProgramRun ran =
        runProgram(QStringLiteral(INKTURN_EXE), {}, {},
                   withEntries(QProcessEnvironment::systemEnvironment(),
                               {"QT_QPA_PLATFORM=offscreen",
                                "INKTURN_UPDATE_URL=" + server.url("/inkturn/version.json")}),
                   QDir::currentPath());
    QCOMPARE(ran.status, 0);
    QCOMPARE(server.requests().size(), std::size_t(1));
}

void UpdateTest::newVersionShownUntilClosed_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown"); // the box's text, or empty for no box
    QTest::newRow("newer version")
        << QByteArray(R"({"version_code":"1.2","newUrl":"https://example.org/<b>1.2</b>"})")
        << "有新版本发布了，请到下面的地址下载：\nhttps://example.org/<b>1.2</b>";
    QTest::newRow("failed check") << QByteArray("[]") << "";
}

void UpdateTest::newVersionShownUntilClosed()
{
    // No browser may be there to open the page: the address stays in view until the box closes.
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    TestServer server([&](const standin::Request &) { return reply(200, body); });
    BrowserRecorder browser;
    TestWindow w(testSettings({}, server.url("/inkturn/version.json")));
    QVERIFY(!w.window.startUp());
    QString text;
    bool selectable = false;
    Qt::TextFormat format = Qt::AutoText;
    QTimer closer; // gone with the test when no box took its turn
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        text = box->text();
        format = box->textFormat();
        selectable = box->textInteractionFlags() & Qt::TextSelectableByMouse;
        box->accept();
    });
    closer.start(0);
    QCOMPARE(stoppedAtGate(w.window), 0);
    QCOMPARE(text, shown);
    if (!shown.isEmpty()) {
        QVERIFY(selectable);
        QCOMPARE(format, Qt::PlainText);
    }
}

void UpdateTest::noGateWithoutAddress()
{
    // A build or deployment with no update address: start-up goes from the credentials straight
    // to ready, with nothing sent and nothing opened.
    // Every address the window knows is a server that records what reaches it.
    TestServer server([](const standin::Request &) { return reply(200, "{}"); });
    Settings settings = testSettings(server.url("/api/trans/vip/translate"));
    settings.creditUrl = QString::fromUtf8(server.url("/credit"));
    BrowserRecorder browser;
    TestWindow w(settings);
    QVERIFY(w.window.startUp());
    // Nothing is checked, so nothing says it is.
    QCOMPARE(w.log(), lines({sharedPairAdvice, "准备就绪！"}));
    QCOMPARE(server.requests().size(), std::size_t(0));
    QVERIFY(browser.opened.isEmpty());
    QVERIFY(w.window.isVisible());
}

void UpdateTest::endlessVersionFile_data()
{
    QTest::addColumn<EndlessServer::Pace>("pace");
    QTest::addColumn<QByteArray>("timeoutMs");
    QTest::addColumn<QString>("failure");
    QTest::newRow("flood") << EndlessServer::Flood << QByteArray("5000")
                           << "检查更新失败：服务器的应答超过64 KiB，已停止接收";
    QTest::newRow("trickle") << EndlessServer::Trickle << QByteArray("300")
                             << "检查更新失败：服务器在限定时间内没有应答";
}

void UpdateTest::endlessVersionFile()
{
    QFETCH(EndlessServer::Pace, pace);
    QFETCH(QByteArray, timeoutMs);
    QFETCH(QString, failure);
    EndlessServer server(pace);
    qputenv("INKTURN_TIMEOUT_MS", timeoutMs);
    TestWindow w(testSettings({}, server.url("/inkturn/version.json")));
    EarlyFetch versionFile = requestVersionFile(w.window.settings().updateUrl);
    const bool goesOn = w.window.passVersionGate(versionFile);
    qputenv("INKTURN_TIMEOUT_MS", QByteArray::number(quickTimeoutMs));
    QVERIFY(!goesOn);
    QCOMPARE(w.log(), lines({failure, "请检查网络连接！"}));
    // Cut off while arriving: no further than the bound and the socket buffers.
    QVERIFY2(server.sent() < 16 * 1024 * 1024, qPrintable(QString::number(server.sent())));
}

QTEST_MAIN(UpdateTest)
#include "tst_update.moc"
