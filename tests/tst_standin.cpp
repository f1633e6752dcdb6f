// SPDX-License-Identifier: MIT
// The stand-in service answers as the real ones do; the other tests rely on it.
#include "client/fetch.h"
#include "client/request.h"
#include "reword/overlap.h"
#include "standin/service.h"
#include "testserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <vector>

namespace {
const char *const appid = "20260000000000042";
const char *const secret = "StandinKey0123456789";

// A signed query the way the program builds it, with chosen parts replaced.
QByteArray query(const QString &q, const char *from = "zh", const char *to = "en",
                 const char *id = appid, const char *key = secret)
{
    // The signature is made over the raw text, while the query carries that text form-encoded. The
    // salt 40000 stands in both and has to stay the same in both.
    const QString sign = inkturn::makeSign(id, q, "40000", key);
    return "q=" + inkturn::formEncode(q) + "&from=" + from + "&to=" + to + "&appid=" + id +
           "&salt=40000&sign=" + sign.toLatin1();
}
// The request the server hands the service for a signed query.
standin::Request signedRequest(const QString &q)
{
    // The parameters start empty and are filled from the same query the network tests send,
    // decoded as the server would decode it.
    standin::Request request{"GET", "", "/api/trans/vip/translate", {}};
    // Cutting at & and = works because a delimiter inside the text is already percent-encoded by
    // formEncode, so each pair holds one bare equals sign.
    for (const QByteArray &pair : query(q).split('&')) {
        const QList<QByteArray> kv = pair.split('=');
        // The plus signs become spaces before percent-decoding, not after: a real plus travels as
        // %2B, and decoding it first would turn it into a space too.
        request.params[kv[0].toStdString()] =
            QByteArray::fromPercentEncoding(QByteArray(kv[1]).replace('+', ' ')).toStdString();
    }
    return request;
}

// A blocking socket connected to the port on 127.0.0.1, from the given loopback address; -1 when
// the connection failed.
int connectTo(quint16 port, const char *from = "127.0.0.1")
{
    // The caller owns the returned descriptor and has to close it; on the failing paths it is
    // closed here before -1 is returned.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    // The source port stays zero from the initialisation, so the system picks a free one for each
    // connection.
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    // Binding before connecting sets the address the server sees as the client's, which is what
    // its share per address goes by. It fails for an address this host does not have, and
    // tricklersDoNotStarve turns the resulting -1 into a skip.
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0) {
        ::close(socket);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Set before connect, so that on Linux the send limit of 5 seconds bounds the connecting as
    // well as later sends.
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
    // A result smaller than the size of the bytes is how callers learn that the server closed the
    // connection or stopped reading.
    qint64 sent = 0;
    // One send may take only part of the bytes, so the loop goes on from where the last one ended.
    // MSG_NOSIGNAL matters here: without it, writing to a connection the server has closed would
    // raise SIGPIPE and end the whole test process.
    while (sent < bytes.size()) {
        const ssize_t step =
            ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        // An error also covers the send timeout set in connectTo, so a server that stops reading
        // holds this loop for about 5 seconds at most per send.
        if (step <= 0)
            break;
        sent += step;
    }
    return sent;
}

// Whether the server has closed the socket (or reset it); false while it is open. What the server
// sent before is read and dropped.
bool closedByServer(int socket)
{
    char buffer[4096];
    ssize_t got = 0;
    // Waiting data would hide the end of the stream behind it, so everything readable is taken
    // first. MSG_DONTWAIT makes this return at once on a quiet connection although the socket is a
    // blocking one.
    while ((got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
    }
    // Zero from recv is an orderly close. On -1, EAGAIN or EWOULDBLOCK only say that nothing has
    // arrived yet, so the socket is still open; another error, such as a reset, counts as closed.
    return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

// What the server answers to one request on a connection of its own; empty when it answered
// nothing (refused the connection or closed it).
QByteArray exchangeOnce(quint16 port, const QByteArray &request)
{
    const int socket = connectTo(port);
    if (socket < 0)
        return {};
    QByteArray answer;
    // When the request did not go out whole, no answer is read and the result stays empty.
    if (sendAll(socket, request) == request.size()) {
        char buffer[4096];
        ssize_t got = 0;
        // Reads until the server closes, not until a length is reached, so the request should ask
        // for Connection: close as getRequest does. Otherwise the loop ends only when the receive
        // limit of 5 seconds runs out.
        while ((got = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, int(got));
    }
    ::close(socket);
    return answer;
}

QByteArray getRequest(const QByteArray &target)
{
    // The empty line at the end completes the request; Connection: close lets exchangeOnce
    // recognise the end of the answer.
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// Raises the limit of open files of this process: each connection is a file here too.
bool allowFiles(rlim_t wanted)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return false;
    if (files.rlim_cur >= wanted)
        return true;
    // A process without privileges cannot go beyond its hard limit, so the wish is capped there;
    // the comparison in the return then reports false when the cap lies below what was wanted.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, wanted);
    return ::setrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur >= wanted;
}

// Lines of the stand-in's request log.
int logLines(const QByteArray &log, const QByteArray &containing = "\n")
{
    // By default newlines are counted, so a line read only in part does not count until its end
    // has arrived. Tests can therefore append whatever the process has written so far and count
    // again.
    return int(log.count(containing));
}

// The text after going round the languages in order, each hop as the chains transform answers it.
QString roundTrip(const QString &text, const std::vector<std::string> &languages)
{
    // Calls the transform directly, with no server or signature, and feeds each hop's result to
    // the next. chainsOverTheWire checks that the executable gives the same.
    std::string current = text.toStdString();
    for (const std::string &to : languages)
        current = standin::translateText(current, to, standin::Transform::Chains);
    return QString::fromStdString(current);
}

// The level chains after Chinese, and chains of three hops such as rounds take.
const std::vector<std::vector<std::string>> levelChains{
    {"en", "de", "zh"},
    {"en", "de", "jp", "pt", "zh"},
    {"en", "de", "jp", "pt", "it", "pl", "bul", "est", "zh"}};
// Like the level chains, these end in zh, so that the result can be compared with the Chinese
// original.
const std::vector<std::vector<std::string>> roundChains{
    {"fra", "spa", "zh"}, {"kor", "ru", "zh"}, {"th", "fra", "zh"}};

// Plain sentences of 13 to 40 characters, each different.
QStringList sampleSentences(int count)
{
    // Nothing here is random, so every run gets the same sentences, and a smaller count gives the
    // beginning of the same list.
    static const QStringList words{"我们",     "研究",   "这个问题", "的方法",   "在实验中",
                                   "非常重要", "学生们", "认为",     "数据表明", "结果",
                                   "可以提高", "效率",   "城市的",   "发展",     "需要",
                                   "更多时间", "老师",   "讨论了",   "新的理论", "今天"};
    QStringList sentences;
    // The loop ends on the number of sentences collected, not on i, since repeated ones are
    // skipped. The pattern starts again after 400 values of i, so count has to stay within the
    // different sentences those give; the largest asked for here is 90.
    for (int i = 0; sentences.size() < count; ++i) {
        QString sentence;
        // Takes 3 to 6 words. For i = 0 the indexes are 0, 13 and 26 % 20 = 6. As i * 7 comes back
        // to the same remainder every 20 steps, i / words.size() shifts the start by one: i = 20
        // takes words 1, 14 and 7 instead of repeating the first sentence.
        for (int j = 0; j < 3 + i % 4; ++j)
            sentence += words[(i * 7 + j * 13 + i / words.size()) % words.size()];
        sentence += i % 5 == 0 ? "！" : "。";
        if (!sentences.contains(sentence))
            sentences << sentence;
    }
    return sentences;
}

// Ends after a header line without the closing empty line, so each user adds the header that gives
// the body's length or encoding, and then the empty line.
const QByteArray postHead = "POST /api/trans/vip/translate HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";

} // namespace

class StandinTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots; when it fails, they are not run.
    void initTestCase();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row and reads the row with QFETCH.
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
    void tricklingRequestIsCut_data();
    void tricklingRequestIsCut();
    void heldAnswerIsNotCut();
    void tricklersDoNotStarve_data();
    void tricklersDoNotStarve();
    void stopEndsHeldAnswers_data();
    void stopEndsHeldAnswers();
    void latencyHoldsAnswersSideBySide();
    void accessLimitUnderConcurrency();
    void refusalsAtOnceAndDroppedConnections();
    void logNamesRefusals();
    void chainsDiffer();
    void fixedSentenceNeverChanges();
    void levelChainsLeaveAboutAThird_data();
    void levelChainsLeaveAboutAThird();
    void rewordedSentenceSharesNoRun();
    void chainsOverTheWire();
    void harmOnTheWayBack_data();
    void harmOnTheWayBack();

private:
    QJsonObject get(const QByteArray &pathAndQuery, int *status = nullptr);
    // Declared before the server and so destroyed after it: the server's handler calls into this
    // object.
    std::unique_ptr<standin::Service> service;
    std::unique_ptr<standin::HttpServer> server;
};

void StandinTest::initTestCase()
{
    // The last value is the access limit, which accessLimit sets to 2; with 0 here, the shared
    // service does not refuse the tests' requests for their number.
    standin::Config config{{{appid, secret}}, "1.3", "https://example.org/get", 0};
    // Makes a language that is otherwise a valid code fail as a target, for the row "a direction
    // refused".
    config.refuseTo = "wyw";
    service = std::make_unique<standin::Service>(config);
    server = std::make_unique<standin::HttpServer>(
        [this](const standin::Request &request) { return service->handle(request); });
    QVERIFY(server->start(0));
}

QJsonObject StandinTest::get(const QByteArray &pathAndQuery, int *status)
{
    // Uses the shared server, so it works only after initTestCase has started it.
    const inkturn::Fetched fetched =
        fetchOnce("http://127.0.0.1:" + QByteArray::number(server->port()) + pathAndQuery);
    if (status)
        *status = fetched.status;
    // A body that is no JSON object gives an empty object rather than an error, so callers have to
    // check for a value they expect and not just for the absence of error_code.
    return QJsonDocument::fromJson(fetched.body).object();
}

void StandinTest::errors_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // The appid 1 is unknown and the signature is nonsense, yet 54000 is expected: the check for
    // missing parameters has to come before those of the appid and the signature.
    QTest::newRow("missing q") << QByteArray("from=zh&to=en&appid=1&salt=1&sign=x") << "54000"
                               << "PARAM_FROM_TO_OR_Q_EMPTY";
    QTest::newRow("empty sign") << QByteArray("q=a&from=zh&to=en&appid=1&salt=1&sign=") << "54000"
                                << "PARAM_FROM_TO_OR_Q_EMPTY";
    // The query is signed consistently with the id 123, so only the unknown id can be the reason
    // for the refusal.
    QTest::newRow("unknown appid") << query("a", "zh", "en", "123", secret) << "52003"
                                   << "UNAUTHORIZED USER";
    // Known appid, but signed with another key, which separates this case from 52003.
    QTest::newRow("wrong key") << query("a", "zh", "en", appid, "wrong") << "54001"
                               << "Invalid Sign";
    QTest::newRow("unknown language") << query("a", "zh", "xx") << "58001"
                                      << "INVALID_TO_PARAM";
    QTest::newRow("a direction refused") << query("a", "zh", "wyw") << "58001"
                                         << "INVALID_TO_PARAM";
}

void StandinTest::errors()
{
    QFETCH(QByteArray, params);
    QFETCH(QString, code);
    QFETCH(QString, message);
    int status = 0;
    const QJsonObject answer = get("/api/trans/vip/translate?" + params, &status);
    // Errors of the service itself come with HTTP status 200; only the JSON body tells them from a
    // translation.
    QCOMPARE(status, 200);
    // The code has to be a JSON string and not a number, which toString() below would turn into an
    // empty text.
    QVERIFY(answer.value("error_code").isString());
    QCOMPARE(answer.value("error_code").toString(), code);
    QCOMPARE(answer.value("error_msg").toString(), message);
}

void StandinTest::signedTextsAccepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("dst");
    QTest::newRow("spaces and delimiters") << "a b+c&d=e%" << QStringList{"[en] a b+c&d=e%"};
    // The blank line keeps its place as a segment of its own with an empty dst, without the
    // language tag. With --drop-empty-lines it is left out instead, as executableLimits shows.
    QTest::newRow("lines") << "我们\n\n很好" << QStringList{"[en] 我们", "", "[en] 很好"};
    // Each character takes 3 bytes in UTF-8 and 9 once percent-encoded, so the request line grows
    // to about 27,000 bytes and still has to be accepted.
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
    QNetworkAccessManager network;
    // Declared after the network manager, so the reply is destroyed first.
    const std::unique_ptr<QNetworkReply> reply(
        network.post(request, query("我们 a+b&c", "zh", "zh")));
    // Attaching the spy after the post misses nothing, since the reply finishes only once the
    // event loop runs inside wait.
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    // From Chinese into Chinese no tag is added; a word is exchanged instead, 我们 for 咱们. The plus
    // and the ampersand coming back whole show that the body is decoded like a query.
    QCOMPARE(answer.value("trans_result")[0]["dst"], QJsonValue("咱们 a+b&c"));
}

void StandinTest::accessLimit()
{
    // A service of its own with a limit of 2, so the count starts at zero. Calling it directly
    // keeps the three requests close together in time, and the third is the one refused.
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
    // The line break counts as a character: 3 + 1 + 1 = 5, exactly the limit.
    QTest::newRow("at the limit") << "一二三\n五" << true;
    QTest::newRow("beyond the limit") << "一二三四五六" << false;
    QTest::newRow("a character outside the basic plane counts twice")
        << QString::fromUtf8("一二三😀") << true;
    // Four characters and two for the emoji make 6, one more than allowed, although a reader sees
    // only five.
    QTest::newRow("and can go beyond") << QString::fromUtf8("一二三四😀") << false;
}

void StandinTest::textLimit()
{
    QFETCH(QString, q);
    QFETCH(bool, accepted);
    standin::Config config{{{appid, secret}}};
    config.maxChars = 5;
    standin::Service limited(config);
    // A text that is too long gets the same code and message as a missing parameter, so a client
    // cannot tell the two apart from the answer.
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
    // 4 + 88 + 9 = 101 bytes. The row above comes to exactly 100 and is accepted, so the line's
    // end is not counted.
    QTest::newRow("one byte beyond") << 88 << 414;
}

void StandinTest::requestLineLimit()
{
    QFETCH(int, targetBytes);
    QFETCH(int, status);
    standin::HttpServer lined([](const standin::Request &) { return standin::Reply(200, "{}"); });
    lined.limitRequestLine(100);
    QVERIFY(lined.start(0));
    // The prefix "/t?q=" takes 5 bytes, so the filling brings the target to exactly targetBytes.
    const QByteArray target = "/t?q=" + QByteArray(targetBytes - 5, 'a');
    const inkturn::Fetched fetched =
        fetchOnce("http://127.0.0.1:" + QByteArray::number(lined.port()) + target);
    QCOMPARE(fetched.status, status);
}

void StandinTest::versionFile()
{
    const QJsonObject file = get("/inkturn/version.json");
    // Compares the whole object, so an additional field would fail as well as a wrong value. Both
    // values come from the configuration in initTestCase.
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
        fetchOnce(address + "/api/trans/vip/translate?" + query("很好", "zh", "zh"));
    QCOMPARE(QJsonDocument::fromJson(fetched.body).object().value("trans_result")[0]["dst"],
             QJsonValue("挺好"));
    ::kill(pid_t(standin.processId()), SIGTERM);
    QVERIFY(standin.waitForFinished(10000));
    // A process ended by an uncaught SIGTERM would be reported as CrashExit, so a normal exit with
    // code 0 shows that the executable handles the signal and shuts down by itself.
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
        return QJsonDocument::fromJson(fetchOnce(address + params).body).object();
    };
    // The text is exactly 4 characters with its two line breaks, so it passes --max-chars 4, and
    // the blank line between gives no segment.
    QCOMPARE(answer(query("甲\n\n乙")).value("trans_result"),
             QJsonValue(QJsonArray{QJsonObject{{"src", "甲"}, {"dst", "[en] 甲"}},
                                   QJsonObject{{"src", "乙"}, {"dst", "[en] 乙"}}}));
    QCOMPARE(answer(query("一二三四五")).value("error_code"), QJsonValue("54000"));
    // The line for "a" is roughly 130 bytes long and the padding adds 105, which takes it past
    // 200. The query above, whose text takes 45 bytes encoded, stays below, so there the refusal
    // comes from the service and not from the line's length.
    QCOMPARE(fetchOnce(address + query("a") + "&pad=" + QByteArray(100, 'a')).status, 414);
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
            // A promise can be set only once, so this handler allows for a single request to
            // /held.
            arrived.set_value();
            release.wait();
        }
        return standin::Reply(200, request.path);
    });
    // Needed because the handler for /held blocks in release.wait(); the other request has to be
    // served on another thread meanwhile.
    held.useThreadPerConnection();
    QVERIFY(held.start(0));
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(held.port());
    inkturn::EarlyFetch early(address + "/held");
    // Makes sure the first request is already inside the handler. Without this, the second could
    // be answered before the first arrives and the test would prove nothing.
    QCOMPARE(arrived.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const inkturn::Fetched other = fetchOnce(address + "/other");
    // Released before the checks, because a failing QVERIFY returns from the function, and the
    // server would then be taken down with a handler still waiting.
    released.set_value();
    QVERIFY(!other.fault.failed());
    QCOMPARE(other.body, QByteArray("/other"));
    QCOMPARE(early.answer().body, QByteArray("/held"));
}

enum class Abuse { HalfRequestLines, IdleConnections, AnnouncedBigPost, EndlessChunkedPost };
// Lets QTest::addColumn and QFETCH carry the enum as a QVariant.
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
    // The 1,100 idle connections alone go beyond the soft limit of 1,024 files that is common on
    // Linux.
    if (files.rlim_cur < 1500) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        QVERIFY2(::setrlimit(RLIMIT_NOFILE, &files) == 0, "cannot open 1,500 files");
    }

    QProcess standin;
    standin.start(STANDIN_EXE, {"--port", "0", "--appid", appid, "--secret", secret});
    QVERIFY(standin.waitForReadyRead(10000));
    const QByteArray address = standin.readLine().trimmed();
    const quint16 port = quint16(address.mid(address.lastIndexOf(':') + 1).toUInt());

    // These sockets are closed only after the service has answered again and has stopped, so
    // neither can be owed to the clients letting go.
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
            // Breaks off inside the path, without a line end, so the server is left with a request
            // line it cannot complete.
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
        // Announces 400 MB but sends only the first two bytes of the body.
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
        // The chunk size is written in hexadecimal: 10000 is 65,536 bytes, so 16 chunks make 1 MB
        // and the loop below would send 400 MB if nothing stopped it.
        const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'a') + "\r\n";
        // The server closes the connection past the bound: the sending stops long before 400 MB.
        qint64 sent = 0;
        for (int i = 0; i < 400 * 16 && sendAll(socket, chunk) == chunk.size(); ++i)
            sent += chunk.size();
        // The count includes bytes that lie in the sockets' buffers and that the server did not
        // read, so the bound is a wide one.
        QVERIFY2(sent < 64 * 1024 * 1024, qPrintable(QString::number(sent)));
        break;
    }
    }

    // Served again within the time a silent connection is given, and more.
    int status = 0;
    QTRY_VERIFY_WITH_TIMEOUT((status = fetchOnce(address + "/inkturn/version.json").status) == 200,
                             int(standin::connectionTimeoutSeconds) * 1000 + 5000);
    ::kill(pid_t(standin.processId()), SIGTERM);
    // Idle connections may still be open on this side, and the executable has to stop within 3
    // seconds all the same.
    QVERIFY(standin.waitForFinished(3000));
    closeHeld();
    QCOMPARE(standin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(standin.exitCode(), 0);
}

void StandinTest::tricklingRequestIsCut_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("trickle");
    QTest::newRow("a header line at a time")
        << QByteArray("GET /inkturn/version.json HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        << QByteArray("X-Pad: a\r\n");
    // At one byte every 100 ms the announced 60,000 bytes would take 100 minutes, so the request
    // cannot complete within the test. The row above has no empty line to end its headers and so
    // does not complete either.
    QTest::newRow("a form body a byte at a time") << postHead + "Content-Length: 60000\r\n\r\n"
                                                  << QByteArray("a");
}

void StandinTest::tricklingRequestIsCut()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, trickle);
    standin::HttpServer watched([](const standin::Request &) { return standin::Reply(200, "{}"); });
    watched.limitReceiveTime(std::chrono::milliseconds(1000));
    QVERIFY(watched.start(0));
    const int socket = connectTo(watched.port());
    QVERIFY(socket >= 0);
    QCOMPARE(sendAll(socket, head), qint64(head.size()));
    // Far more often than the idle timeout, so only the deadline can end it.
    QTimer sender;
    // The timer fires while QTRY_VERIFY_WITH_TIMEOUT runs the event loop. MSG_DONTWAIT keeps a
    // full send buffer from blocking that loop, and with it the check for the close.
    QObject::connect(&sender, &QTimer::timeout, [&] {
        ::send(socket, trickle.constData(), size_t(trickle.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    });
    sender.start(100);
    QTRY_VERIFY_WITH_TIMEOUT(closedByServer(socket), 10000);
    ::close(socket);
}

void StandinTest::heldAnswerIsNotCut()
{
    // The deadline is for receiving: a request that arrived whole may be answered late.
    standin::HttpServer held([](const standin::Request &) {
        standin::Reply late(200, "late");
        // Five times the receive limit of 300 ms set below, so an answer that fell under that
        // limit would be cut and the test would notice.
        late.hold = std::chrono::milliseconds(1500);
        return late;
    });
    held.useThreadPerConnection();
    held.limitReceiveTime(std::chrono::milliseconds(300));
    QVERIFY(held.start(0));
    const QByteArray answer = exchangeOnce(held.port(), getRequest("/"));
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    QVERIFY(answer.endsWith("late"));
}

void StandinTest::tricklersDoNotStarve_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("stayOpen");
    QTest::addColumn<bool>("servedAtOnce");
    const int share = int(standin::defaultConnectionsPerAddress);
    QTest::newRow("300 connections from one address: its share, the rest served")
        << 1 << share << true;
    // Each address has its own share, so it takes several of them to fill the server up to its
    // total limit.
    QTest::newRow("from three addresses, the server full until their time is up")
        << 3 << int(standin::connectionLimit) << false;
}

void StandinTest::tricklersDoNotStarve()
{
    QFETCH(int, addresses);
    QFETCH(int, stayOpen);
    QFETCH(bool, servedAtOnce);
    QVERIFY2(allowFiles(1500), "cannot open 1,500 files");
    QProcess standin;
    // The receive time of 4 seconds has to outlast the wait of up to 3 seconds for the count of
    // open connections; were it shorter, the tricklers would be cut before the server was seen
    // full.
    standin.start(STANDIN_EXE, {"--port", "0", "--receive-ms", "4000"});
    QVERIFY(standin.waitForReadyRead(10000));
    const QByteArray address = standin.readLine().trimmed();
    const quint16 port = quint16(address.mid(address.lastIndexOf(':') + 1).toUInt());

    // Other loopback addresses than the client's, as other hosts would be.
    std::vector<int> tricklers;
    for (int a = 0; a < addresses; ++a) {
        const QByteArray from = "127.0.0." + QByteArray::number(2 + a);
        // One address opens 300 connections; three open 100 + 150 = 250 each, 750 in all.
        for (int i = 0; i < 300 / addresses + (addresses > 1 ? 150 : 0); ++i) {
            const int socket = connectTo(port, from);
            if (socket < 0)
                QSKIP("cannot connect from another loopback address here");
            // The request line is whole but the headers go on without end, so these connections
            // are limited by the receive time and not by silence.
            sendAll(socket, "GET /inkturn/version.json HTTP/1.1\r\n");
            tricklers.push_back(socket);
        }
    }
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] {
        for (const int socket : tricklers)
            ::send(socket, "X-Pad: a\r\n", 10, MSG_NOSIGNAL | MSG_DONTWAIT);
    });
    sender.start(200);
    // Counts the connections the server has kept. Those it turned away show up as closed although
    // connecting to them succeeded.
    const auto open = [&] {
        return int(std::count_if(tricklers.begin(), tricklers.end(),
                                 [](int socket) { return !closedByServer(socket); }));
    };
    QTRY_COMPARE_WITH_TIMEOUT(open(), stayOpen, 3000);

    const QByteArray version = getRequest("/inkturn/version.json");
    // An empty answer means that the connection was closed without being served, which is what a
    // client gets while the server is full.
    if (servedAtOnce)
        QVERIFY(exchangeOnce(port, version).startsWith("HTTP/1.1 200"));
    else
        QVERIFY(exchangeOnce(port, version).isEmpty());
    // However steadily they send, their time runs out.
    QTRY_VERIFY_WITH_TIMEOUT(exchangeOnce(port, version).startsWith("HTTP/1.1 200"), 10000);
    for (const int socket : tricklers)
        ::close(socket);
    ::kill(pid_t(standin.processId()), SIGTERM);
    QVERIFY(standin.waitForFinished(5000));
}

void StandinTest::stopEndsHeldAnswers_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("pathAndQuery");
    QTest::newRow("version file, --delay-ms")
        << "--delay-ms" << QByteArray("/inkturn/version.json");
    QTest::newRow("translation, --latency-ms") << "--latency-ms"
                                               << "/api/trans/vip/translate?" + query("很好");
}

void StandinTest::stopEndsHeldAnswers()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, pathAndQuery);
    QProcess standin;
    standin.start(STANDIN_EXE,
                  {"--port", "0", "--appid", appid, "--secret", secret, option, "60000"});
    QVERIFY(standin.waitForReadyRead(10000));
    const QByteArray address = standin.readLine().trimmed();
    // Qt's own client, which sends a request again when its connection closes unanswered.
    QNetworkAccessManager network;
    const std::unique_ptr<QNetworkReply> reply(
        network.get(QNetworkRequest(QUrl::fromEncoded(address + pathAndQuery))));
    QByteArray log;
    // The one log line shows that the request has arrived while its answer is still held, so the
    // signal falls within the hold. Each try reads only what is new, hence the appending.
    QTRY_VERIFY_WITH_TIMEOUT(logLines(log += standin.readAllStandardError()) == 1, 10000);
    ::kill(pid_t(standin.processId()), SIGTERM);
    // A minute's hold ends at once: the bound only keeps a broken stop from hanging the test.
    QVERIFY(standin.waitForFinished(10000));
    log += standin.readAllStandardError();
    // A second line would mean that the client had sent its request again, which it does when the
    // connection closes without an answer. One line and status 200 together show that the held
    // answer was sent on stopping.
    QCOMPARE(logLines(log), 1);
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}

void StandinTest::latencyHoldsAnswersSideBySide()
{
    standin::Config config{{{appid, secret}}};
    config.latencyMs = 60000;
    standin::Service distant(config);
    standin::HttpServer held(
        [&](const standin::Request &request) { return distant.handle(request); });
    held.useThreadPerConnection();
    QVERIFY(held.start(0));
    std::vector<int> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(connectTo(held.port()));
        QVERIFY(clients.back() >= 0);
        sendAll(clients.back(), getRequest("/api/trans/vip/translate?" + query("很好")));
    }
    // All ten are held at once, none waiting behind another.
    QTRY_COMPARE_WITH_TIMEOUT(held.heldAnswers(), 10, 10000);
    // Stopping has to end the holds and still deliver the answers: the loop below gives each
    // socket 5 seconds of silence at most, far less than the minute the answers were to be held.
    held.stop();
    for (const int socket : clients) {
        QByteArray answer;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, int(got));
        ::close(socket);
        QVERIFY2(answer.startsWith("HTTP/1.1 200") && answer.contains("trans_result"),
                 answer.constData());
    }
}

void StandinTest::refusalsAtOnceAndDroppedConnections()
{
    standin::Config config{{{appid, secret}}, "1.1", "#", 1};
    // The service reports the delay in the reply's hold, for the server to carry out, so the delay
    // can be checked here without a connection.
    config.latencyMs = 250;
    config.refuseAtOnce = true;
    config.dropEvery = 3;
    standin::Service service(config);
    const standin::Request request = signedRequest("很好");
    const standin::Reply translated = service.handle(request);
    QVERIFY(translated.body.find("trans_result") != std::string::npos);
    QCOMPARE(translated.hold.count(), 250);
    // The second request exceeds the limit of 1. With refuseAtOnce its hold is 0 and not the 250
    // ms of a translation.
    const standin::Reply refused = service.handle(request);
    QCOMPARE(refused.body,
             std::string(R"({"error_code":"54003","error_msg":"Invalid Access Limit"})"));
    QCOMPARE(refused.hold.count(), 0);
    QVERIFY(!translated.drop && !refused.drop);
    // The third is dropped, and does not count against the rate.
    QVERIFY(service.handle(request).drop);
}

void StandinTest::accessLimitUnderConcurrency()
{
    standin::Service limited(standin::Config{{{appid, secret}}, "1.1", "#", 5});
    const standin::Request request = signedRequest("很好");
    std::vector<std::future<std::string>> answers;
    answers.reserve(20);
    // std::launch::async forces a thread for each call; the default policy could put the calls off
    // until get() and run them one after another.
    for (int i = 0; i < 20; ++i)
        answers.push_back(
            std::async(std::launch::async, [&] { return limited.handle(request).body; }));
    int translated = 0, refused = 0;
    for (auto &answer : answers) {
        const std::string body = answer.get();
        translated += body.find("trans_result") != std::string::npos;
        refused += body.find("\"54003\"") != std::string::npos;
    }
    // Exactly 5, not at most 5: a count that threads could read and raise at the same time would
    // let more through, and one that counted refusals twice would show in the other sum.
    QCOMPARE(translated, 5);
    QCOMPARE(refused, 15);
}

void StandinTest::logNamesRefusals()
{
    QProcess standin;
    standin.start(STANDIN_EXE, {"--port", "0", "--appid", appid, "--secret", secret, "--qps", "1"});
    QVERIFY(standin.waitForReadyRead(10000));
    const QByteArray address = standin.readLine().trimmed();
    const quint16 port = quint16(address.mid(address.lastIndexOf(':') + 1).toUInt());
    // exchangeOnce returns only when the server has closed the connection, so the three requests
    // come one after another: the first is translated, the other two go beyond one a second.
    for (int i = 0; i < 3; ++i)
        exchangeOnce(port, getRequest("/api/trans/vip/translate?" + query("很好")));
    QByteArray log;
    QTRY_VERIFY_WITH_TIMEOUT(logLines(log += standin.readAllStandardError()) == 3, 10000);
    QCOMPARE(logLines(log, " error 54003 "), 2);
    ::kill(pid_t(standin.processId()), SIGTERM);
    QVERIFY(standin.waitForFinished(10000));
}

void StandinTest::chainsDiffer()
{
    // Some sentence comes back unchanged through one chain and changed through the other, both
    // ways round.
    bool keptByLevelOnly = false, keptByRoundOnly = false;
    for (const QString &sentence : sampleSentences(60)) {
        const bool keptByLevel = roundTrip(sentence, levelChains[0]) == sentence;
        const bool keptByRound = roundTrip(sentence, roundChains[0]) == sentence;
        keptByLevelOnly |= keptByLevel && !keptByRound;
        keptByRoundOnly |= keptByRound && !keptByLevel;
    }
    // If both chains kept the same sentences, a round through another chain could change nothing
    // that a level had left as it was.
    QVERIFY(keptByLevelOnly);
    QVERIFY(keptByRoundOnly);
}

void StandinTest::fixedSentenceNeverChanges()
{
    for (QString sentence : sampleSentences(30)) {
        // Put behind the second character, the mark lies inside the sentence, so this checks that
        // its mere presence keeps the whole sentence.
        sentence.insert(2, QString::fromUtf8(standin::fixedMark));
        for (const auto &chain : levelChains)
            QCOMPARE(roundTrip(sentence, chain), sentence);
        for (const auto &chain : roundChains)
            QCOMPARE(roundTrip(sentence, chain), sentence);
    }
    // Its neighbours in the line go their own way.
    const QString fixed = QString::fromUtf8("二〇二六年我们开始研究这个问题。");
    QString line;
    for (const QString &sentence : sampleSentences(6))
        line += sentence + fixed;
    // All six copies have to survive in one line, and the next check requires that something else
    // in the line did change; so sentences are treated singly, not the line as a whole.
    QCOMPARE(roundTrip(line, levelChains[2]).count(fixed), 6);
    QVERIFY(roundTrip(line, levelChains[2]) != line);
}

void StandinTest::levelChainsLeaveAboutAThird_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("level 1") << 0;
    QTest::newRow("level 2") << 1;
    QTest::newRow("level 3") << 2;
}

void StandinTest::levelChainsLeaveAboutAThird()
{
    QFETCH(int, level);
    const QStringList sentences = sampleSentences(90);
    // Sent as one paragraph, as a level sends a text; each sentence on its own comes back as in
    // the paragraph.
    const QString paragraph = sentences.join(QString());
    const QString result = roundTrip(paragraph, levelChains[std::size_t(level)]);
    int unchanged = 0;
    QString joined;
    for (const QString &sentence : sentences) {
        const QString back = roundTrip(sentence, levelChains[std::size_t(level)]);
        unchanged += back == sentence;
        joined += back;
    }
    // Equal only if a sentence's fate depends on its own text and not on its neighbours or its
    // place in the paragraph.
    QCOMPARE(result, joined);
    // A third of 90 is 30; the bounds allow 12 either way, from 20% to about 47%.
    QVERIFY2(unchanged >= 18 && unchanged <= 42, qPrintable(QString::number(unchanged)));
}

void StandinTest::rewordedSentenceSharesNoRun()
{
    QStringList sentences = sampleSentences(40);
    // Three edge cases: one character before the full stop, a sentence without an end mark, and 60
    // equal characters with a closing quote after the full stop.
    sentences << QString::fromUtf8("好。") << QString::fromUtf8("天气很好")
              << QString(60, QChar(0x4e2d)) + QString::fromUtf8("。”");
    int reworded = 0;
    for (const QString &sentence : sentences) {
        for (const auto &chain : roundChains) {
            const QString back = roundTrip(sentence, chain);
            // A sentence kept as it was shares all of itself with the original, so only the
            // changed ones can be measured.
            if (back == sentence)
                continue;
            ++reworded;
            const inkturn::Overlap overlap = inkturn::measureOverlap(sentence, back, 13);
            QVERIFY2(overlap.sharedChars == 0, qPrintable(sentence + " → " + back));
            // The rewording may lengthen a sentence up to twice its counted characters but may not
            // shorten it.
            QVERIFY2(overlap.resultChars >= overlap.originalChars &&
                         overlap.resultChars <= 2 * overlap.originalChars,
                     qPrintable(sentence + " → " + back));
        }
    }
    // 43 sentences through 3 chains make 129 trips. Without this check the loop would also pass if
    // none of them had changed anything.
    QVERIFY(reworded > 40);
    // Between two sentences kept as they were, no run goes through a reworded one.
    const QString kept = QString::fromUtf8("这是一个保持原样的句子〇。");
    for (const QString &sentence : sampleSentences(20)) {
        const QString back = roundTrip(sentence, roundChains[1]);
        if (back == sentence)
            continue;
        // The sentence alone is measured against the result with its kept neighbours, so a run
        // reaching from a neighbour into the reworded part would be counted as well.
        const inkturn::Overlap overlap = inkturn::measureOverlap(
            sentence, roundTrip(kept + sentence + kept, roundChains[1]), 13);
        QCOMPARE(overlap.sharedChars, 0);
    }
}

void StandinTest::chainsOverTheWire()
{
    QProcess standin;
    standin.start(STANDIN_EXE, {"--port", "0", "--appid", appid, "--secret", secret, "--transform",
                                "chains", "--drop-empty-lines"});
    QVERIFY(standin.waitForReadyRead(10000));
    const QByteArray address = standin.readLine().trimmed() + "/api/trans/vip/translate?";
    const QStringList sentences = sampleSentences(6);
    const QString text = sentences[0] + sentences[1] + "\n\n" + sentences[2] + "\n" + sentences[3];
    QString current = text;
    const char *from = "zh";
    for (const std::string &to : levelChains[1]) {
        const QJsonObject answer =
            QJsonDocument::fromJson(fetchOnce(address + query(current, from, to.c_str())).body)
                .object();
        QStringList src, dst;
        for (const QJsonValue segment : answer.value("trans_result").toArray()) {
            src << segment.toObject().value("src").toString();
            dst << segment.toObject().value("dst").toString();
        }
        // Line by line, the blank one left out.
        QStringList sent = current.split('\n');
        sent.removeAll(QString());
        // src has to repeat the lines as they were sent, which shows that each translation is
        // paired with its own line even when a blank one was dropped.
        QCOMPARE(src, sent);
        current = dst.join('\n');
        // The pointer stays valid into the next hop because it points into levelChains, which
        // lives as long as the program; the loop variable is a reference to it, not a copy.
        from = to.c_str();
    }
    // roundTrip keeps the blank line, whereas the service dropped it at the first hop, so the
    // expected text is adjusted before comparing.
    QCOMPARE(current, roundTrip(text, levelChains[1]).replace("\n\n", "\n"));
    ::kill(pid_t(standin.processId()), SIGTERM);
    QVERIFY(standin.waitForFinished(10000));
}

void StandinTest::harmOnTheWayBack_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("back");
    // Two kinds of harm show here: a number comes back one higher, 2008 as 2009, and each Latin
    // word as 某词, so "Design Thinking" gives two of them.
    QTest::newRow("from a harmful language") << "de"
                                             << "2008年，SAP公司把设计思维（Design Thinking）"
                                             << "2009年，某词公司把设计思维（某词 某词）";
    // One is added to the whole part: 99 becomes 100, a digit longer, and the decimals stay.
    QTest::newRow("a carry") << "de"
                             << "增长99.5%"
                             << "增长100.5%";
    QTest::newRow("from another language") << "en"
                                           << "2008年，SAP公司"
                                           << "2008年，SAP公司";
}

void StandinTest::harmOnTheWayBack()
{
    QFETCH(QString, from);
    QFETCH(QString, text);
    QFETCH(QString, back);
    standin::Config config{{{appid, secret}}, "1.3", "https://example.org/get", 0};
    // Only texts coming from these languages into Chinese are harmed; the row with en checks that
    // another source language is left alone.
    config.harmFrom = {"de", "pt"};
    standin::Service harmful(config);
    standin::Request request = signedRequest(text);
    // Changing the languages after signing does no harm to the signature, which covers the appid,
    // the text, the salt and the key but not the direction.
    request.params["from"] = from.toStdString();
    request.params["to"] = "zh";
    const QJsonObject answer =
        QJsonDocument::fromJson(QByteArray::fromStdString(harmful.handle(request).body)).object();
    QCOMPARE(answer.value("trans_result")[0]["dst"].toString(), back);
    // On the way out nothing is harmed.
    request.params["to"] = "en";
    const QJsonObject out =
        QJsonDocument::fromJson(QByteArray::fromStdString(harmful.handle(request).body)).object();
    QCOMPARE(out.value("trans_result")[0]["dst"].toString(), "[en] " + text);
}

QTEST_MAIN(StandinTest)
#include "tst_standin.moc"
