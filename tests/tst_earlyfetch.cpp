// SPDX-License-Identifier: MIT
// A request sent ahead on a thread of its own: it goes out while the caller is busy, and the
// version gate judges its answer within the request time limit.
#include "client/fetch.h"
#include "testserver.h"
#include "testwindow.h"
#include "update/update.h"

#include <QTcpServer>
#include <QtTest>

#include <chrono>
#include <future>

using namespace inkturn;

class EarlyFetchTest : public QObject {
    Q_OBJECT
private slots:
    void sentWhileCallerBusy();
    void gateTimeLimit();
};

void EarlyFetchTest::sentWhileCallerBusy()
{
    std::promise<void> arrived;
    TestServer server([&](const standin::Request &) {
        arrived.set_value();
        return reply(200, R"({"version_code":"1.1"})");
    });
    EarlyFetch early(server.url("/inkturn/version.json"));
    // This thread lets no event through meanwhile, as while it builds the form.
    QCOMPARE(arrived.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const Fetched fetched = early.answer();
    QVERIFY(!fetched.fault.failed());
    QCOMPARE(fetched.status, 200);
    QCOMPARE(fetched.body, QByteArray(R"({"version_code":"1.1"})"));
}

void EarlyFetchTest::gateTimeLimit()
{
    QTcpServer silent; // accepts the connection and never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // The version request still reads its time limit from the environment.
    qputenv("INKTURN_TIMEOUT_MS", "200");
    TestWindow w(testSettings({}, "http://127.0.0.1:" + QByteArray::number(silent.serverPort()) +
                                      "/inkturn/version.json"));
    EarlyFetch versionFile = requestVersionFile(w.window.settings().updateUrl);
    const bool goesOn = w.window.passVersionGate(versionFile);
    qputenv("INKTURN_TIMEOUT_MS", QByteArray::number(quickTimeoutMs));
    QVERIFY(!goesOn);
    QCOMPARE(w.log(),
             QStringList({"检查更新失败：服务器在限定时间内没有应答", "请检查网络连接！"}));
    QCOMPARE(w.window.newUrl(), QStringLiteral("#"));
}

QTEST_MAIN(EarlyFetchTest)
#include "tst_earlyfetch.moc"
