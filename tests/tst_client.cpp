// SPDX-License-Identifier: MIT
// One hop against a real server on 127.0.0.1: what goes on the wire, what comes back, and every
// way an answer can fail.
#include "app/shell.h"
#include "client/fetch.h"
#include "client/translator.h"
#include "endlessserver.h"
#include "testserver.h"
#include "testwindow.h"

#include <QTcpServer>
#include <QtTest>

using namespace inkturn;

class ClientTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void formEncoding_data();
    void formEncoding();
    void signVector();
    void saltRange();
    void requestOnTheWire_data();
    void requestOnTheWire();
    void segmentsJoined_data();
    void segmentsJoined();
    void redirectFollowed();
    void errorRepeatedWithIdenticalAddress();
    void unsendableAppid_data();
    void unsendableAppid();
    void permanentErrorStopsAtOnce_data();
    void permanentErrorStopsAtOnce();
    void repetitionBounded();
    void failedAnswers_data();
    void failedAnswers();
    void timeout();
    void connectionRefused();
    void endlessAnswer_data();
    void endlessAnswer();

private:
    std::unique_ptr<TestWindow> window;
};

void ClientTest::initTestCase()
{
    useTestSettings();
}

void ClientTest::init()
{
    window = std::make_unique<TestWindow>();
    appid = QString::fromLatin1(userAppid);
    appseceret = QString::fromLatin1(userSecret);
}

void ClientTest::formEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("unreserved stay") << "aZ09_.-~" << QByteArray("aZ09_.-~");
    QTest::newRow("space is plus") << "a b  c" << QByteArray("a+b++c");
    QTest::newRow("delimiters") << "+&=%/?#" << QByteArray("%2B%26%3D%25%2F%3F%23");
    QTest::newRow("line feed") << "a\nb" << QByteArray("a%0Ab");
    QTest::newRow("chinese") << "中文" << QByteArray("%E4%B8%AD%E6%96%87");
    QTest::newRow("emoji") << "😀" << QByteArray("%F0%9F%98%80");
    QTest::newRow("quotes and brackets") << "'\"()!*" << QByteArray("%27%22%28%29%21%2A");
}

void ClientTest::formEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(formEncode(text), encoded);
}

void ClientTest::signVector()
{
    QCOMPARE(makeSign("2015063000000001", "apple", "1435660288", "12345678"),
             QStringLiteral("f89f9594663708c1605f3d736d01d2d4"));
}

void ClientTest::saltRange()
{
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 400000 && !(sawLow && sawHigh); ++i) {
        const int salt = drawSalt();
        QVERIFY2(salt >= 32768 && salt <= 65536, qPrintable(QString::number(salt)));
        sawLow |= salt == 32768;
        sawHigh |= salt == 65536;
    }
    QVERIFY(sawLow && sawHigh);
}

void ClientTest::requestOnTheWire_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QByteArray>("q");
    QTest::newRow("spaces") << "hello big world" << QByteArray("hello+big+world");
    QTest::newRow("delimiters") << "a+b&c=d%e/f" << QByteArray("a%2Bb%26c%3Dd%25e%2Ff");
    QTest::newRow("chinese lines")
        << "我们\n很好" << QByteArray("%E6%88%91%E4%BB%AC%0A%E5%BE%88%E5%A5%BD");
}

void ClientTest::requestOnTheWire()
{
    QFETCH(QString, words);
    QFETCH(QByteArray, q);
    TestServer server(standin::Config{{{userAppid, userSecret}}});
    base_url = server.url("/api/trans/vip/translate");

    const std::optional<QString> result = translate(words, "zh", "en");
    QVERIFY(result); // the server checked the signature over the raw text

    const auto requests = server.translations();
    QCOMPARE(requests.size(), std::size_t(1));
    const standin::Request &sent = requests[0];
    const QByteArray salt = QByteArray::fromStdString(sent.params.at("salt"));
    QCOMPARE(salt.size(), 5);
    const QString sign = makeSign(appid, words, QString::fromLatin1(salt), appseceret);
    const QByteArray expected = "/api/trans/vip/translate?q=" + q +
                                "&from=zh&to=en&appid=" + userAppid + "&salt=" + salt +
                                "&sign=" + sign.toLatin1();
    QCOMPARE(QByteArray::fromStdString(sent.target), expected);
    QCOMPARE(QString::fromStdString(sent.params.at("q")), words);
}

void ClientTest::segmentsJoined_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("joined");
    QTest::newRow("several") << QByteArray(R"({"from":"en","to":"zh","trans_result":[)"
                                           R"({"src":"a","dst":"甲"},{"src":"b","dst":"乙"},)"
                                           R"({"src":"","dst":""},{"src":"c","dst":"丙"}]})")
                             << "甲\n乙\n\n丙";
    QTest::newRow("one") << QByteArray(R"({"trans_result":[{"dst":"only"}]})") << "only";
    QTest::newRow("empty") << QByteArray(R"({"trans_result":[]})") << "";
}

void ClientTest::segmentsJoined()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, joined);
    TestServer server([&](const standin::Request &) { return reply(200, body); });
    base_url = server.url("/t");
    QCOMPARE(translate("x", "en", "zh"), std::optional<QString>(joined));
    QCOMPARE(window->log(), QStringList(""));
}

void ClientTest::redirectFollowed()
{
    TestServer server([](const standin::Request &request) {
        if (request.path == "/old") {
            standin::Reply moved(302);
            moved.location = "/new?" + request.target.substr(5);
            return moved;
        }
        return reply(200, R"({"trans_result":[{"dst":"moved"}]})");
    });
    base_url = server.url("/old");
    QCOMPARE(translate("x", "zh", "en"), std::optional<QString>("moved"));
    const auto requests = server.requests();
    QCOMPARE(requests.size(), std::size_t(2));
    QCOMPARE(requests[1].params, requests[0].params);
}

void ClientTest::unsendableAppid_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("trailing space") << "20260000000000001 ";
    QTest::newRow("line break") << "2026\n0001";
    QTest::newRow("fragment") << "2026#1";
    QTest::newRow("ampersand") << "2026&to=de";
    QTest::newRow("full-width digits") << "２０２６";
}

void ClientTest::unsendableAppid()
{
    QFETCH(QString, typed);
    TestServer server(standin::Config{{{userAppid, userSecret}}});
    base_url = server.url("/api/trans/vip/translate");
    appid = typed;
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    QVERIFY(server.requests().empty());
    QCOMPARE(window->log(),
             QStringList("appid中含有空格、换行或符号，无法发送请求，请检查填写的appid"));
}

void ClientTest::errorRepeatedWithIdenticalAddress()
{
    int answered = 0;
    TestServer server([&](const standin::Request &) {
        // Errors come with any status; only their presence matters.
        const int status = ++answered == 2 ? 500 : 200;
        if (answered <= 2)
            return reply(status, R"({"error_code":"54003","error_msg":"Invalid Access Limit"})");
        return reply(200, R"({"trans_result":[{"dst":"done"}]})");
    });
    base_url = server.url("/t");
    QCOMPARE(translate("again", "zh", "en"), std::optional<QString>("done"));
    const auto requests = server.requests();
    QCOMPARE(requests.size(), std::size_t(3));
    QCOMPARE(requests[1].target, requests[0].target);
    QCOMPARE(requests[2].target, requests[0].target);
    QCOMPARE(window->log(), lines({"延时1s后继续，稍等...", "延时1s后继续，稍等..."}));
}

void ClientTest::permanentErrorStopsAtOnce_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("bad sign") << QByteArray(R"({"error_code":"54001","error_msg":"Invalid Sign"})")
                              << lines({"翻译服务拒绝了请求：错误码54001（Invalid Sign）\n"
                                        "请检查appid和密钥是否填写正确"});
    QTest::newRow("unknown appid, numeric code")
        << QByteArray(R"({"error_code":52003,"error_msg":"UNAUTHORIZED USER"})")
        << lines({"翻译服务拒绝了请求：错误码52003（UNAUTHORIZED USER）\n"
                  "请检查appid和密钥是否填写正确"});
    QTest::newRow("balance") << QByteArray(R"({"error_code":"54004","error_msg":"余额不足"})")
                             << lines({"翻译服务拒绝了请求：错误码54004（余额不足）"});
    QTest::newRow("language") << QByteArray(R"({"error_code":"58001","error_msg":"x"})")
                              << lines({"翻译服务拒绝了请求：错误码58001（x）"});
}

void ClientTest::permanentErrorStopsAtOnce()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, logged);
    TestServer server([&](const standin::Request &) { return reply(200, body); });
    base_url = server.url("/t");
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    QCOMPARE(server.requests().size(), std::size_t(1));
    QCOMPARE(window->log(), logged);
}

void ClientTest::repetitionBounded()
{
    TestServer server([&](const standin::Request &) {
        return reply(200, R"({"error_code":"52001","error_msg":"TIMEOUT"})");
    });
    base_url = server.url("/t");
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    QCOMPARE(server.requests().size(), std::size_t(1 + maxRepeats));
    QStringList expected;
    for (int i = 0; i < maxRepeats; ++i)
        expected << "延时1s后继续，稍等...";
    expected << "翻译服务拒绝了请求：重试20次后仍然出错，错误码52001（TIMEOUT）";
    QCOMPARE(window->log(), expected);
}

void ClientTest::failedAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logged");
    const QString format = "翻译结果格式错误，服务器的应答无法识别";
    const QString network = "请求错误,请检查网络连接";
    QTest::newRow("404") << 404 << QByteArray(R"({"trans_result":[{"dst":"a"}]})") << network;
    QTest::newRow("500 html") << 500 << QByteArray("<html>oops</html>") << network;
    QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>") << format;
    QTest::newRow("json array") << 200 << QByteArray(R"([{"dst":"a"}])") << format;
    QTest::newRow("empty body") << 200 << QByteArray() << format;
    QTest::newRow("no trans_result") << 200 << QByteArray(R"({"from":"zh"})") << format;
    QTest::newRow("trans_result not array")
        << 200 << QByteArray(R"({"trans_result":{"dst":"a"}})") << format;
    QTest::newRow("no dst") << 200 << QByteArray(R"({"trans_result":[{"src":"a"}]})") << format;
    QTest::newRow("dst not text") << 200 << QByteArray(R"({"trans_result":[{"dst":7}]})") << format;
    QTest::newRow("segment not object") << 200 << QByteArray(R"({"trans_result":["a"]})") << format;
}

void ClientTest::failedAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, logged);
    TestServer server([&](const standin::Request &) { return reply(status, body); });
    base_url = server.url("/t");
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    QCOMPARE(window->log(), QStringList(logged));
}

void ClientTest::timeout()
{
    QTcpServer silent; // accepts the connection and never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    base_url = "http://127.0.0.1:" + QString::number(silent.serverPort()) + "/t";
    qputenv("INKTURN_TIMEOUT_MS", "200");
    const std::optional<QString> result = translate("x", "zh", "en");
    qputenv("INKTURN_TIMEOUT_MS", "5000");
    QCOMPARE(result, std::nullopt);
    QCOMPARE(window->log(),
             QStringList("翻译请求失败：服务器在限定时间内没有应答，请检查网络连接"));
}

void ClientTest::connectionRefused()
{
    quint16 port = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    base_url = "http://127.0.0.1:" + QString::number(port) + "/t";
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    QCOMPARE(window->log(), QStringList("翻译请求失败：服务器拒绝连接，请检查网络连接"));
}

void ClientTest::endlessAnswer_data()
{
    QTest::addColumn<EndlessServer::Pace>("pace");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<QByteArray>("timeoutMs");
    QTest::addColumn<QString>("logged");
    const QString tooLarge = "翻译请求失败：服务器的应答超过16 MiB，已停止接收，请检查网络连接";
    QTest::newRow("flood") << EndlessServer::Flood << qint64(0) << QByteArray("5000") << tooLarge;
    QTest::newRow("flood, a huge length announced")
        << EndlessServer::Flood << qint64(1) << QByteArray("5000") << tooLarge;
    QTest::newRow("trickle") << EndlessServer::Trickle << qint64(0) << QByteArray("300")
                             << "翻译请求失败：服务器在限定时间内没有应答，请检查网络连接";
}

void ClientTest::endlessAnswer()
{
    QFETCH(EndlessServer::Pace, pace);
    QFETCH(qint64, announced);
    QFETCH(QByteArray, timeoutMs);
    QFETCH(QString, logged);
    EndlessServer server(pace, announced ? qint64(1) << 40 : 0);
    base_url = server.url("/t");
    qputenv("INKTURN_TIMEOUT_MS", timeoutMs);
    const std::optional<QString> result = translate("x", "zh", "en");
    qputenv("INKTURN_TIMEOUT_MS", "5000");
    QCOMPARE(result, std::nullopt);
    QCOMPARE(window->log(), QStringList(logged));
    // Cut off while arriving: the server got no further than the bound and the socket buffers.
    QVERIFY2(server.sent() < 2 * maxAnswerBytes, qPrintable(QString::number(server.sent())));
}

QTEST_MAIN(ClientTest)
#include "tst_client.moc"
