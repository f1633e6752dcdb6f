// SPDX-License-Identifier: MIT
// The stand-in service answers as the real ones do; the other tests rely on it.
#include "base/blocking.h"
#include "client/fetch.h"
#include "client/request.h"
#include "standin/service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <vector>

namespace {
const char *const appid = "20260000000000042";
const char *const secret = "StandinKey0123456789";

// A signed query the way the program builds it, with chosen parts replaced.
QByteArray query(const QString &q, const char *from = "zh", const char *to = "en",
                 const char *id = appid, const char *key = secret)
{
    const QString sign = inkturn::makeSign(id, q, "40000", key);
    return "q=" + inkturn::formEncode(q) + "&from=" + from + "&to=" + to + "&appid=" + id +
           "&salt=40000&sign=" + sign.toLatin1();
}
// The request the server hands the service for a signed query.
standin::Request signedRequest(const QString &q)
{
    standin::Request request{"GET", "", "/api/trans/vip/translate", {}};
    for (const QByteArray &pair : query(q).split('&')) {
        const QList<QByteArray> kv = pair.split('=');
        request.params[kv[0].toStdString()] =
            QByteArray::fromPercentEncoding(QByteArray(kv[1]).replace('+', ' ')).toStdString();
    }
    return request;
}

// A blocking socket connected to the port on 127.0.0.1; -1 when the connection failed.
int connectTo(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval limit{5, 0}; // a refused or stalled exchange ends the step, never the test
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Sends bytes until all are sent or the server stops taking them; returns how many went out.
qint64 sendAll(int socket, const QByteArray &bytes)
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        const ssize_t step =
            ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (step <= 0)
            break;
        sent += step;
    }
    return sent;
}

const QByteArray postHead = "POST /api/trans/vip/translate HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";

} // namespace

class StandinTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void errors_data();
    void errors();
    void signedTextsAccepted_data();
    void signedTextsAccepted();
    void formPost();
    void accessLimit();
    void textLimit_data();
    void textLimit();
    void requestLineLimit_data();
    void requestLineLimit();
    void versionFile();
    void executable();
    void executableLimits();
    void heldRequestHoldsBackNoOther();
    void cannotBeWedged_data();
    void cannotBeWedged();

private:
    QJsonObject get(const QByteArray &pathAndQuery, int *status = nullptr);
    std::unique_ptr<standin::Service> service;
    std::unique_ptr<standin::HttpServer> server;
};

void StandinTest::initTestCase()
{
    service = std::make_unique<standin::Service>(
        standin::Config{{{appid, secret}}, "1.3", "https://example.org/get", 0});
    server = std::make_unique<standin::HttpServer>(
        [this](const standin::Request &request) { return service->handle(request); });
    QVERIFY(server->start(0));
}

QJsonObject StandinTest::get(const QByteArray &pathAndQuery, int *status)
{
    const inkturn::Fetched fetched =
        inkturn::fetch("http://127.0.0.1:" + QByteArray::number(server->port()) + pathAndQuery);
    if (status)
        *status = fetched.status;
    return QJsonDocument::fromJson(fetched.body).object();
}

void StandinTest::errors_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing q") << QByteArray("from=zh&to=en&appid=1&salt=1&sign=x") << "54000"
                               << "PARAM_FROM_TO_OR_Q_EMPTY";
    QTest::newRow("empty sign") << QByteArray("q=a&from=zh&to=en&appid=1&salt=1&sign=") << "54000"
                                << "PARAM_FROM_TO_OR_Q_EMPTY";
    QTest::newRow("unknown appid") << query("a", "zh", "en", "123", secret) << "52003"
                                   << "UNAUTHORIZED USER";
    QTest::newRow("wrong key") << query("a", "zh", "en", appid, "wrong") << "54001"
                               << "Invalid Sign";
    QTest::newRow("unknown language") << query("a", "zh", "xx") << "58001"
                                      << "INVALID_TO_PARAM";
}

void StandinTest::errors()
{
    QFETCH(QByteArray, params);
    QFETCH(QString, code);
    QFETCH(QString, message);
    int status = 0;
    const QJsonObject answer = get("/api/trans/vip/translate?" + params, &status);
    QCOMPARE(status, 200);
    QVERIFY(answer.value("error_code").isString());
    QCOMPARE(answer.value("error_code").toString(), code);
    QCOMPARE(answer.value("error_msg").toString(), message);
}

void StandinTest::signedTextsAccepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("dst");
    QTest::newRow("spaces and delimiters") << "a b+c&d=e%" << QStringList{"[en] a b+c&d=e%"};
    QTest::newRow("lines") << "我们\n\n很好" << QStringList{"[en] 我们", "[en] ", "[en] 很好"};
    QTest::newRow("long chinese") << QString(3000, QChar(0x4e2d)) // 9,000 bytes
                                  << QStringList{"[en] " + QString(3000, QChar(0x4e2d))};
}

void StandinTest::signedTextsAccepted()
{
    QFETCH(QString, text);
    QFETCH(QStringList, dst);
    const QJsonObject answer = get("/api/trans/vip/translate?" + query(text));
    QVERIFY2(!answer.contains("error_code"), QJsonDocument(answer).toJson());
    QCOMPARE(answer.value("from").toString(), QStringLiteral("zh"));
    QStringList got;
    for (const QJsonValue segment : answer.value("trans_result").toArray())
        got << segment.toObject().value("dst").toString();
    QCOMPARE(got, dst);
}

void StandinTest::formPost()
{
    QNetworkRequest request(
        QUrl("http://127.0.0.1:" + QString::number(server->port()) + "/api/trans/vip/translate"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    const std::unique_ptr<QNetworkReply> reply(
        inkturn::network().post(request, query("我们 a+b&c", "zh", "zh")));
    QNetworkReply *const pending = reply.get();
    QVERIFY(inkturn::waitUntil([pending] { return pending->isFinished(); }, 10000));
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    QCOMPARE(answer.value("trans_result")[0]["dst"], QJsonValue("咱们 a+b&c"));
}

void StandinTest::accessLimit()
{
    standin::Service limited(standin::Config{{{appid, secret}}, "1.1", "#", 2});
    standin::Request request{"GET", "", "/api/trans/vip/translate", {}};
    for (const QByteArray &pair : query("a").split('&')) {
        const QList<QByteArray> kv = pair.split('=');
        request.params[kv[0].toStdString()] = QByteArray::fromPercentEncoding(kv[1]).toStdString();
    }
    QVERIFY(limited.handle(request).body.find("trans_result") != std::string::npos);
    QVERIFY(limited.handle(request).body.find("trans_result") != std::string::npos);
    QCOMPARE(limited.handle(request).body,
             std::string(R"({"error_code":"54003","error_msg":"Invalid Access Limit"})"));
}

void StandinTest::textLimit_data()
{
    QTest::addColumn<QString>("q");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the limit") << "一二三\n五" << true;
    QTest::newRow("beyond the limit") << "一二三四五六" << false;
    QTest::newRow("a character outside the basic plane counts twice")
        << QString::fromUtf8("一二三😀") << true;
    QTest::newRow("and can go beyond") << QString::fromUtf8("一二三四😀") << false;
}

void StandinTest::textLimit()
{
    QFETCH(QString, q);
    QFETCH(bool, accepted);
    standin::Config config{{{appid, secret}}};
    config.maxChars = 5;
    standin::Service limited(config);
    const std::string body = limited.handle(signedRequest(q)).body;
    if (accepted)
        QVERIFY2(body.find("trans_result") != std::string::npos, body.c_str());
    else
        QCOMPARE(body,
                 std::string(R"({"error_code":"54000","error_msg":"PARAM_FROM_TO_OR_Q_EMPTY"})"));
}

void StandinTest::requestLineLimit_data()
{
    QTest::addColumn<int>("targetBytes");
    QTest::addColumn<int>("status");
    // "GET " + target + " HTTP/1.1" against a limit of 100 bytes.
    QTest::newRow("at the limit") << 87 << 200;
    QTest::newRow("one byte beyond") << 88 << 414;
}

void StandinTest::requestLineLimit()
{
    QFETCH(int, targetBytes);
    QFETCH(int, status);
    standin::HttpServer lined([](const standin::Request &) { return standin::Reply(200, "{}"); });
    lined.limitRequestLine(100);
    QVERIFY(lined.start(0));
    const QByteArray target = "/t?q=" + QByteArray(targetBytes - 5, 'a');
    const inkturn::Fetched fetched =
        inkturn::fetch("http://127.0.0.1:" + QByteArray::number(lined.port()) + target);
    QCOMPARE(fetched.status, status);
}

void StandinTest::versionFile()
{
    const QJsonObject file = get("/inkturn/version.json");
    QCOMPARE(file, (QJsonObject{{"version_code", "1.3"}, {"newUrl", "https://example.org/get"}}));
}

void StandinTest::executable()
{
    QProcess standin;
    standin.start(STANDIN_EXE, {"--port", "0", "--appid", appid, "--secret", secret});
    QVERIFY(standin.waitForReadyRead(10000));
    const QByteArray address = standin.readLine().trimmed();
    QVERIFY(address.startsWith("http://127.0.0.1:"));
    const inkturn::Fetched fetched =
        inkturn::fetch(address + "/api/trans/vip/translate?" + query("很好", "zh", "zh"));
    QCOMPARE(QJsonDocument::fromJson(fetched.body).object().value("trans_result")[0]["dst"],
             QJsonValue("挺好"));
    ::kill(pid_t(standin.processId()), SIGTERM);
    QVERIFY(standin.waitForFinished(10000));
    QCOMPARE(standin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(standin.exitCode(), 0);
}

void StandinTest::executableLimits()
{
    QProcess standin;
    standin.start(STANDIN_EXE, {"--port", "0", "--appid", appid, "--secret", secret, "--max-chars",
                                "4", "--drop-empty-lines", "--max-request-line", "200"});
    QVERIFY(standin.waitForReadyRead(10000));
    const QByteArray address = standin.readLine().trimmed() + "/api/trans/vip/translate?";
    const auto answer = [&](const QByteArray &params) {
        return QJsonDocument::fromJson(inkturn::fetch(address + params).body).object();
    };
    QCOMPARE(answer(query("甲\n\n乙")).value("trans_result"),
             QJsonValue(QJsonArray{QJsonObject{{"src", "甲"}, {"dst", "[en] 甲"}},
                                   QJsonObject{{"src", "乙"}, {"dst", "[en] 乙"}}}));
    QCOMPARE(answer(query("一二三四五")).value("error_code"), QJsonValue("54000"));
    QCOMPARE(inkturn::fetch(address + query("a") + "&pad=" + QByteArray(100, 'a')).status, 414);
    ::kill(pid_t(standin.processId()), SIGTERM);
    QVERIFY(standin.waitForFinished(10000));
}

void StandinTest::heldRequestHoldsBackNoOther()
{
    // As the stand-in holds back a delayed version file while translations go on.
    std::promise<void> arrived, released;
    std::shared_future<void> release = released.get_future().share();
    standin::HttpServer held([&](const standin::Request &request) {
        if (request.path == "/held") {
            arrived.set_value();
            release.wait();
        }
        return standin::Reply(200, request.path);
    });
    held.useThreadPerConnection();
    QVERIFY(held.start(0));
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(held.port());
    inkturn::EarlyFetch early(address + "/held");
    QCOMPARE(arrived.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const inkturn::Fetched other = inkturn::fetch(address + "/other");
    released.set_value();
    QCOMPARE(other.failure, QString());
    QCOMPARE(other.body, QByteArray("/other"));
    QCOMPARE(early.answer().body, QByteArray("/held"));
}

enum class Abuse { HalfRequestLines, IdleConnections, AnnouncedBigPost, EndlessChunkedPost };
Q_DECLARE_METATYPE(Abuse)

void StandinTest::cannotBeWedged_data()
{
    QTest::addColumn<Abuse>("abuse");
    QTest::newRow("2,000 half request lines, then closed") << Abuse::HalfRequestLines;
    QTest::newRow("1,100 idle connections, kept open") << Abuse::IdleConnections;
    QTest::newRow("a 400 MB form post") << Abuse::AnnouncedBigPost;
    QTest::newRow("a form post of unknown length") << Abuse::EndlessChunkedPost;
}

void StandinTest::cannotBeWedged()
{
    QFETCH(Abuse, abuse);
    // Each connection is a file of this process too.
    rlimit files{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &files) == 0);
    if (files.rlim_cur < 1500) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        QVERIFY2(::setrlimit(RLIMIT_NOFILE, &files) == 0, "cannot open 1,500 files");
    }

    QProcess standin;
    standin.start(STANDIN_EXE, {"--port", "0", "--appid", appid, "--secret", secret});
    QVERIFY(standin.waitForReadyRead(10000));
    const QByteArray address = standin.readLine().trimmed();
    const quint16 port = quint16(address.mid(address.lastIndexOf(':') + 1).toUInt());

    std::vector<int> held;
    const auto closeHeld = [&held] {
        for (const int socket : held)
            ::close(socket);
        held.clear();
    };
    switch (abuse) {
    case Abuse::HalfRequestLines:
        for (int i = 0; i < 2000; ++i) {
            const int socket = connectTo(port);
            QVERIFY(socket >= 0);
            sendAll(socket, "GET /inkturn/vers");
            ::close(socket);
        }
        break;
    case Abuse::IdleConnections:
        // Those past the server's limit are closed by it at once; the rest time out.
        for (int i = 0; i < 1100; ++i) {
            held.push_back(connectTo(port));
            QVERIFY(held.back() >= 0);
        }
        break;
    case Abuse::AnnouncedBigPost: {
        const int socket = connectTo(port);
        held.push_back(socket);
        const QByteArray announced = postHead + "Content-Length: 400000000\r\n\r\nq=";
        QCOMPARE(sendAll(socket, announced), qint64(announced.size()));
        // Refused on the announcement alone, before the body is read.
        QByteArray answer(64, '\0');
        const ssize_t got = ::recv(socket, answer.data(), size_t(answer.size()), 0);
        QVERIFY(got > 0);
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());
        break;
    }
    case Abuse::EndlessChunkedPost: {
        const int socket = connectTo(port);
        held.push_back(socket);
        sendAll(socket, postHead + "Transfer-Encoding: chunked\r\n\r\n");
        const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'a') + "\r\n";
        // The server closes the connection past the bound: the sending stops long before 400 MB.
        qint64 sent = 0;
        for (int i = 0; i < 400 * 16 && sendAll(socket, chunk) == chunk.size(); ++i)
            sent += chunk.size();
        QVERIFY2(sent < 64 * 1024 * 1024, qPrintable(QString::number(sent)));
        break;
    }
    }

    // Served again within the time a silent connection is given, and more.
    int status = 0;
    QTRY_VERIFY_WITH_TIMEOUT((status = inkturn::fetch(address + "/inkturn/version.json").status) ==
                                 200,
                             int(standin::connectionTimeoutSeconds) * 1000 + 5000);
    ::kill(pid_t(standin.processId()), SIGTERM);
    QVERIFY(standin.waitForFinished(3000));
    closeHeld();
    QCOMPARE(standin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(standin.exitCode(), 0);
}

QTEST_MAIN(StandinTest)
#include "tst_standin.moc"
