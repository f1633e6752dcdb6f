// SPDX-License-Identifier: MIT
// One hop against a real server on 127.0.0.1: what goes on the wire, what comes back, and every
// way an answer can fail.
#include "cannedserver.h"
#include "client/fetch.h"
#include "client/network.h"
#include "client/request.h"
#include "endlessserver.h"
#include "engine/words.h"
#include "reword/job.h"
#include "testserver.h"
#include "testsetup.h"

#include <QCryptographicHash>
#include <QHash>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <optional>

#include <zlib.h>

using namespace inkturn;

// Lets a JobResult travel inside a QVariant. QSignalSpy keeps signal arguments as variants, and
// translate() takes the result of the finished signal back out with value<JobResult>().
Q_DECLARE_METATYPE(inkturn::JobResult)

namespace {

// The signature the service checks, as its documentation gives it: MD5 over the app ID, the text,
// the salt and the key, in lowercase hex; the user's pair.
QByteArray signOf(const QByteArray &text, const QByteArray &salt)
{
    // The four parts are joined without separators, and the text goes in as raw UTF-8, not in its
    // form-encoded shape. toHex() gives 32 lowercase digits, a length getUpTo8000Bytes() counts
    // on.
    return QCryptographicHash::hash(userAppid + text + salt + userSecret, QCryptographicHash::Md5)
        .toHex();
}

// A forwarding HTTP proxy on 127.0.0.1: records the request line of every request it is asked to
// carry and passes the request on to the one server behind it.
class ForwardingProxy : public QObject {
public:
    // No port is given to listen(), so the system picks a free one; address() reports it
    // afterwards.
    explicit ForwardingProxy(quint16 upstreamPort) : upstreamPort_(upstreamPort)
    {
        if (!listener_.listen(QHostAddress::LocalHost))
            qFatal("cannot start the proxy on 127.0.0.1");
        // One newConnection signal can stand for several waiting clients, hence the loop. With the
        // proxy as context object, both connections end with it. A head may arrive in parts, so
        // carry() runs again on each readyRead.
        connect(&listener_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = listener_.nextPendingConnection())
                connect(client, &QTcpSocket::readyRead, this, [this, client] { carry(client); });
        });
    }

    // The proxy's address in the form the http_proxy variable takes; systemProxy() puts it there
    // before fetching.
    QByteArray address() const
    {
        return "http://127.0.0.1:" + QByteArray::number(listener_.serverPort());
    }

    QList<QByteArray> seen; // request lines, as they arrived

private:
    // GET requests only: the whole request is its head.
    void carry(QTcpSocket *client)
    {
        // The subscript creates an empty entry for a client seen for the first time. Being a
        // reference, it lets the bytes of several readyRead signals add up in the hash itself.
        QByteArray &head = pending_[client];
        head += client->readAll();
        // Until the blank line that closes the head has arrived, indexOf() gives -1 and the bytes
        // wait in pending_ for the next call.
        const int end = head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting at the line feed leaves a carriage return at the end of a line, which is why
        // the lines are trimmed before use.
        const QList<QByteArray> lines = head.left(end).split('\n');
        const QByteArray requestLine = lines.first().trimmed();
        seen << requestLine;
        // "GET http://host:port/path HTTP/1.1" goes on as "GET /path HTTP/1.1".
        const QList<QByteArray> parts = requestLine.split(' ');
        // value(1) gives an empty array instead of failing when the request line has no second
        // part.
        const QUrl target = QUrl::fromEncoded(parts.value(1));
        QByteArray forwarded = parts.value(0) + ' ' +
                               target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                               " HTTP/1.1\r\n";
        // The connection headers concern the client's link to the proxy, so they are left out and
        // one "Connection: close" is added after the loop. It has the server close when done,
        // which ends the reading loop below; on a connection kept open, that loop would sit out
        // its five seconds.
        for (const QByteArray &line : lines.mid(1))
            if (!line.toLower().startsWith("proxy-connection") &&
                !line.toLower().startsWith("connection"))
                forwarded += line.trimmed() + "\r\n";
        forwarded += "Connection: close\r\n\r\n";
        // The reference head points into this entry and must not be used from here on; what is
        // still needed has been copied into forwarded.
        pending_.remove(client);

        // The server answers from its own threads, so a blocking exchange here is safe.
        QTcpSocket upstream;
        upstream.connectToHost(QHostAddress::LocalHost, upstreamPort_);
        QByteArray answer;
        // If the server cannot be reached within five seconds, answer stays empty and the client
        // sees its connection closed without a byte.
        if (upstream.waitForConnected(5000)) {
            upstream.write(forwarded);
            // waitForReadyRead() returns false once the server has closed, or after five seconds
            // without data. The readAll() after the loop picks up what was still buffered at that
            // moment.
            while (upstream.waitForReadyRead(5000))
                answer += upstream.readAll();
            answer += upstream.readAll();
        }
        client->write(answer);
        // disconnectFromHost() closes only after the bytes just written have gone out, so the
        // answer is not cut short.
        client->disconnectFromHost();
    }

    const quint16 upstreamPort_;
    QTcpServer listener_;
    // Heads still incomplete, by client: an entry lasts from the first bytes until carry() has
    // built the forwarded request.
    QHash<QTcpSocket *, QByteArray> pending_;
};

} // namespace

// Runs hops against local servers. A test of a whole hop starts a server of its own, points
// service.endpoint at it, adjusts limits, calls translate(), and then compares three things: the
// result, the requests the server recorded and the lines in log. Qt Test runs the private slots as
// tests, takes their rows from the slot of the same name ending in _data, and calls init() before
// each row, so changes to service, limits and log do not reach the next one. The pool is the
// exception: it is kept for the whole run.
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
    void unmatchedAnswers_data();
    void unmatchedAnswers();
    void lineFarLongerThanSent();
    void redirectFollowed();
    void piecesOnTheWire_data();
    void piecesOnTheWire();
    void getUpTo8000Bytes_data();
    void getUpTo8000Bytes();
    void postNotRedirected_data();
    void postNotRedirected();
    void noRedirectToAnotherHost_data();
    void noRedirectToAnotherHost();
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
    void queuedRequestsKeepTheirTime();
    void droppedConnection_data();
    void droppedConnection();
    void systemProxy_data();
    void systemProxy();
    void endlessAnswer_data();
    void endlessAnswer();
    void compressedAnswerNotInflated();

private:
    // One hop of words, as a job of one hop runs it: the result, or none. The log keeps what the
    // hop itself said, without the chain's closing line.
    std::optional<QString> translate(const QString &words, const QString &from, const QString &to,
                                     NetworkPool *on = nullptr);

    // Tests overwrite its endpoint, and unsendableAppid() its appid; init() builds it anew.
    Service service;
    Limits limits;
    // Filled by translate() through the job's happened signal and cleared only in init(), so a
    // second translate() in one test would append to the lines of the first.
    QStringList log;
    // Used by translate() unless the caller passes a pool of its own, as
    // queuedRequestsKeepTheirTime() does to get fewer connections.
    NetworkPool pool;
};

void ClientTest::initTestCase()
{
    // Has to come before the first QSignalSpy on RewordJob::finished, which needs the argument's
    // type to be known to record it.
    qRegisterMetaType<JobResult>();
}

void ClientTest::init()
{
    service = testService({});
    limits = quickLimits();
    log.clear();
}

std::optional<QString> ClientTest::translate(const QString &words, const QString &from,
                                             const QString &to, NetworkPool *on)
{
    // The chain takes bare char pointers into these two arrays, so they need names: with
    // temporaries the pointers would dangle after the next statement. Arrays and chain are
    // declared before the job and so outlive it.
    const QByteArray fromCode = from.toLatin1(), toCode = to.toLatin1();
    const Chain chain{{{fromCode.constData(), toCode.constData(), false}}, ""};
    JobInput input;
    input.service = service;
    input.limits = limits;
    input.chain = &chain;
    input.text = words;
    input.pool = on ? on : &pool;
    RewordJob job(input);
    // Connected before start(), so that events sent from within start() are logged too. One event
    // may give several entries.
    QObject::connect(&job, &RewordJob::happened, [this](const JobEvent &event) {
        for (const LogEntry &entry : logEntries(event))
            log << lines({entry.text});
    });
    // The spy must exist before start(): a job that fails at once may emit finished from within
    // that call. The isEmpty() check below covers this case, because wait() looks only for a
    // further emission and would use up its 30 seconds.
    QSignalSpy finished(&job, &RewordJob::finished);
    job.start();
    // A job that has not finished within 30 seconds also gives no result, but its log is left as
    // it is, without the removal done for a failed job.
    if (finished.isEmpty() && !finished.wait(30000))
        return std::nullopt;
    // The first emission, and of that its first argument.
    const JobResult result = finished.first().first().value<JobResult>();
    if (!result.ok()) {
        // The hop's own "…失败，去重已中止" belongs to the chain, not to the request.
        if (!log.isEmpty())
            log.removeLast();
        return std::nullopt;
    }
    // Nothing is taken out of the log on success, so a test expecting an empty log after a good
    // hop proves that the hop said nothing at all.
    return result.text;
}

// Each row pairs a text with the exact bytes formEncode() must give, hex digits in upper case.
void ClientTest::formEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("unreserved stay") << "aZ09_.-~" << QByteArray("aZ09_.-~");
    // Spaces are not merged: two in a row become two pluses.
    QTest::newRow("space is plus") << "a b  c" << QByteArray("a+b++c");
    // A plus in the text has to become %2B, since a bare plus stands for a space, and the percent
    // sign has to become %25, or what follows it would be read as an escape.
    QTest::newRow("delimiters") << "+&=%/?#" << QByteArray("%2B%26%3D%25%2F%3F%23");
    QTest::newRow("line feed") << "a\nb" << QByteArray("a%0Ab");
    // The UTF-8 bytes are encoded, three for each of these characters, so one Chinese character
    // takes nine bytes in an address. The tests that need a POST build their long texts on this
    // figure.
    QTest::newRow("chinese") << "中文" << QByteArray("%E4%B8%AD%E6%96%87");
    // One character beyond the 16-bit range, held as two units in a QString. It must come out as
    // one sequence of four UTF-8 bytes, which encoding unit by unit would not give.
    QTest::newRow("emoji") << "😀" << QByteArray("%F0%9F%98%80");
    // The asterisk is escaped here and the tilde in the first row is not, the other way round from
    // the encoding browsers use for HTML forms. A library routine for forms would therefore not be
    // a drop-in replacement.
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
    // The digest is a literal, which checks makeSign() independently of signOf(). Argument order
    // is app ID, text, salt, key, the order in which they are joined.
    QCOMPARE(makeSign("2015063000000001", "apple", "1435660288", "12345678"),
             QStringLiteral("f89f9594663708c1605f3d736d01d2d4"));
}

void ClientTest::saltRange()
{
    bool sawLow = false, sawHigh = false;
    // The range has 32,769 values. If they are equally likely, 400,000 draws miss a given end
    // about five times in a million runs, so a failure here points at the bounds rather than at
    // chance. The loop stops as soon as both ends have turned up.
    for (int i = 0; i < 400000 && !(sawLow && sawHigh); ++i) {
        const int salt = drawSalt();
        // Both bounds count as valid, and both have five digits; requestOnTheWire() and
        // getUpTo8000Bytes() rely on that width.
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
    TestServer server(testPairs());
    service.endpoint = server.url("/api/trans/vip/translate");

    // The directions are sent as plain codes; the "from=zh&to=en" expected below comes from these
    // two arguments.
    const std::optional<QString> result = translate(words, "zh", "en");
    QVERIFY(result); // the server checked the signature over the raw text

    const auto requests = server.translations();
    QCOMPARE(requests.size(), std::size_t(1));
    const standin::Request &sent = requests[0];
    // The salt is drawn at random, so it is read back from the request and the expected address is
    // built around it.
    const QByteArray salt = QByteArray::fromStdString(sent.params.at("salt"));
    QCOMPARE(salt.size(), 5);
    // The signature is computed over the UTF-8 text as typed while q carries the encoded form;
    // signing the encoded form would give another digest for each of these rows.
    const QByteArray expected = "/api/trans/vip/translate?q=" + q +
                                "&from=zh&to=en&appid=" + userAppid + "&salt=" + salt +
                                "&sign=" + signOf(words.toUtf8(), salt);
    // Comparing the target byte for byte also fixes the order of the parameters and the exact
    // escapes, which a comparison of parsed values would let through.
    QCOMPARE(QByteArray::fromStdString(sent.target), expected);
    QCOMPARE(QString::fromStdString(sent.params.at("q")), words);
}

void ClientTest::segmentsJoined_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("joined");
    // Here the service returns the blank line as a segment of its own, and it must not add a
    // second blank line to the result.
    QTest::newRow("several") << "a\nb\n\nc"
                             << QByteArray(R"({"from":"en","to":"zh","trans_result":[)"
                                           R"({"src":"a","dst":"甲"},{"src":"b","dst":"乙"},)"
                                           R"({"src":"","dst":""},{"src":"c","dst":"丙"}]})")
                             << "甲\n乙\n\n丙";
    // A single segment without src is enough for a single line.
    QTest::newRow("one") << "x" << QByteArray(R"({"trans_result":[{"dst":"only"}]})") << "only";
    // Two segments answer the two lines that hold text; the blank lines, one of them at the very
    // start, are put back in their places from the text sent.
    QTest::newRow("blank lines left out")
        << "\na\n\nb"
        << QByteArray(R"({"trans_result":[{"src":"a","dst":"甲"},)"
                      R"({"src":"b","dst":"乙"}]})")
        << "\n甲\n\n乙";
    // Spaces and tabs at the ends of a line do not count when src is compared with it, and they do
    // not return in the result.
    QTest::newRow("src trimmed by the service")
        << " a \nb\t"
        << QByteArray(R"({"trans_result":[{"src":"a","dst":"甲"},)"
                      R"({"src":"b","dst":"乙"}]})")
        << "甲\n乙";
    // A src that merely differs from its line is accepted when the number of segments fits.
    // Compare the reversed row in unmatchedAnswers_data(), where src equals a different line and
    // the answer is refused.
    QTest::newRow("src rewritten by the service")
        << "a，b\nc"
        << QByteArray(R"({"trans_result":[{"src":"a, b","dst":"甲"},)"
                      R"({"src":"C","dst":"丙"}]})")
        << "甲\n丙";
    // Without src, the segments are given to the lines with text in order, and the blank line
    // between them is kept.
    QTest::newRow("no src") << "a\n\nb"
                            << QByteArray(R"({"trans_result":[{"dst":"甲"},{"dst":"乙"}]})")
                            << "甲\n\n乙";
}

void ClientTest::segmentsJoined()
{
    QFETCH(QString, sent);
    QFETCH(QByteArray, body);
    QFETCH(QString, joined);
    // The handler refers to body in this function's frame, which is declared first and so outlives
    // the server.
    TestServer server([&](const standin::Request &) { return reply(200, body); });
    service.endpoint = server.url("/t");
    QCOMPARE(translate(sent, "en", "zh"), std::optional<QString>(joined));
    // None of these departures from the plain form may leave a word in the log.
    QCOMPARE(log, QStringList());
}

void ClientTest::unmatchedAnswers_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QByteArray>("segments");
    // Two segments for three lines: which line is missing its translation must not be guessed.
    QTest::newRow("fewer") << "我们\n很\n好"
                           << QByteArray(R"({"src":"我们","dst":"we"},{"src":"很","dst":"very"})");
    QTest::newRow("more") << "我们\n很"
                          << QByteArray(R"({"src":"我们","dst":"we"},{"src":"很","dst":"very"},)"
                                        R"({"src":"好","dst":"good"})");
    // Three segments for three lines, so the count alone would pass; only src shows that they are
    // in the wrong order.
    QTest::newRow("reversed") << "我们\n很\n好"
                              << QByteArray(
                                     R"({"src":"好","dst":"good"},{"src":"很","dst":"very"},)"
                                     R"({"src":"我们","dst":"we"})");
    // Again the count fits. The second segment repeats the first line, which would leave the
    // second line with a foreign translation.
    QTest::newRow("one line twice")
        << "我们\n很" << QByteArray(R"({"src":"我们","dst":"we"},{"src":"我们","dst":"we"})");
    QTest::newRow("nothing for a text") << "我们\n很" << QByteArray();
    QTest::newRow("fewer, no src") << "我们\n很" << QByteArray(R"({"dst":"we"})");
    // Blank lines may be left out, so three segments are needed for these four lines; with two, a
    // line with text is missing.
    QTest::newRow("a line with text left out, blank lines too")
        << "我们\n\n很\n好" << QByteArray(R"({"src":"我们","dst":"we"},{"src":"好","dst":"good"})");
}

void ClientTest::unmatchedAnswers()
{
    // One text of several lines in one request: an answer that does not give each line its own
    // translation fails the request, with no result, and is not repeated.
    QFETCH(QString, sent);
    QFETCH(QByteArray, segments);
    TestServer server([&](const standin::Request &) {
        return reply(200, R"({"from":"zh","to":"en","trans_result":[)" + segments + "]}");
    });
    service.endpoint = server.url("/t");
    QCOMPARE(translate(sent, "zh", "en"), std::nullopt);
    QCOMPARE(server.requests().size(), std::size_t(1));
    QCOMPARE(log, QStringList("翻译结果的行数与原文不符，服务器的应答无法识别"));
}

void ClientTest::lineFarLongerThanSent()
{
    // Every line answered with 200,000 characters: the request fails as soon as it is read.
    TestServer server([](const standin::Request &request) {
        // Each segment carries the right src and their number fits, so nothing but the length of
        // dst is wrong. Two lines make about 400,000 characters, far below the 16 MiB bound on an
        // answer, so that bound is not what refuses it.
        QJsonArray segments;
        for (const QString &line : QString::fromStdString(request.params.at("q")).split('\n'))
            segments.append(QJsonObject{{"src", line}, {"dst", QString(200000, 'a')}});
        return reply(200, QJsonDocument(QJsonObject{{"trans_result", segments}}).toJson());
    });
    service.endpoint = server.url("/t");
    QCOMPARE(translate("我们\n很好", "zh", "en"), std::nullopt);
    QCOMPARE(server.requests().size(), std::size_t(1));
    QCOMPARE(log, QStringList("翻译结果中有一行远长于原文，服务器的应答无法识别"));
}

void ClientTest::redirectFollowed()
{
    // substr(5) drops "/old?", so "/old?q=x&from=zh" is sent on to "/new?q=x&from=zh".
    TestServer server([](const standin::Request &request) {
        if (request.path == "/old") {
            standin::Reply moved(302);
            moved.location = "/new?" + request.target.substr(5);
            return moved;
        }
        return reply(200, R"({"trans_result":[{"dst":"moved"}]})");
    });
    service.endpoint = server.url("/old");
    QCOMPARE(translate("x", "zh", "en"), std::optional<QString>("moved"));
    const auto requests = server.requests();
    QCOMPARE(requests.size(), std::size_t(2));
    // Equal parameters include salt and signature: the redirect is followed with the request as it
    // was, not with one signed afresh.
    QCOMPARE(requests[1].params, requests[0].params);
}

namespace {
// The query of a request as the service must receive it, built by hand: the text as a form
// encodes it (a space a plus), the user's pair.
QByteArray expectedQuery(const QString &q, const QString &from, const QString &to,
                         const QByteArray &salt)
{
    const QByteArray text = q.toUtf8();
    // Passing a space as an exception leaves spaces alone so that they can become pluses
    // afterwards. A plus from the text is already %2B by then and cannot be confused with them:
    // "a+b c" gives "a%2Bb+c".
    return "q=" + text.toPercentEncoding(" ").replace(' ', '+') + "&from=" + from.toLatin1() +
           "&to=" + to.toLatin1() + "&appid=" + userAppid + "&salt=" + salt +
           "&sign=" + signOf(text, salt);
}

// Sends the request's parameters back as they arrived: a GET carries them in its target, a
// POST in its body, to the same endpoint.
QByteArray sentQuery(const standin::Request &sent)
{
    const QByteArray target = QByteArray::fromStdString(sent.target);
    // A request sent to any other path is returned in a form that cannot equal an expected query,
    // so the comparison fails and shows where it went.
    if (sent.method == "POST") {
        return target == "/api/trans/vip/translate" ? QByteArray::fromStdString(sent.body)
                                                    : QByteArray("POST to " + target);
    }
    // 25 is the length of "/api/trans/vip/translate?" including the question mark.
    return target.startsWith("/api/trans/vip/translate?") ? target.mid(25) : target;
}
} // namespace

// The rows give the text, the characters allowed in one request, the pieces expected on the wire
// with their methods, and the text put together from the answers. The "[en] " in the results comes
// from the test server, once for each line it translates, and so shows where the pieces were
// divided.
void ClientTest::piecesOnTheWire_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QString>("result");
    const QString line1(20, QChar(0x4e00)), line2(20, QChar(0x4e8c)), line3(20, QChar(0x4e09));
    // 30 and 21 characters, full stops included: together 51, one more than the limit of 50 used
    // with them.
    const QString sentence1 = QString(29, QChar(0x4e00)) + "。", sentence2 = line2 + "。";
    const QString long1000(1000, QChar(0x4e2d)); // 9,000 bytes once encoded
    QTest::newRow("short text: one GET as today")
        << "我们很好\n\n第二行 a+b"
        << "en" << 50 << QStringList{"我们很好\n\n第二行 a+b"} << QStringList{"GET"}
        << "[en] 我们很好\n\n[en] 第二行 a+b";
    // Two lines and their break make 41 characters and fit into 50; the third with its break would
    // make 62, so it goes alone. The break between the pieces is not sent but is back in the
    // result.
    QTest::newRow("lines packed into pieces")
        << line1 + "\n" + line2 + "\n" + line3 << "en" << 50
        << QStringList{line1 + "\n" + line2, line3} << QStringList{"GET", "GET"}
        << "[en] " + line1 + "\n[en] " + line2 + "\n[en] " + line3;
    QTest::newRow("a line cut, joined by a space")
        << sentence1 + sentence2 << "en" << 50 << QStringList{sentence1, sentence2}
        << QStringList{"GET", "GET"} << "[en] " + sentence1 + " [en] " + sentence2;
    // The same cut as in the row before, but a Chinese result takes no space where the two
    // sentences meet.
    QTest::newRow("a line cut, joined by nothing in Chinese")
        << sentence1 + sentence2 << "zh" << 50 << QStringList{sentence1, sentence2}
        << QStringList{"GET", "GET"} << sentence1 + sentence2;
    // The text fits the limit of 1,000 characters and stays one piece; its encoded length alone,
    // 9,000 bytes, makes it a POST.
    QTest::newRow("beyond 8,000 bytes: POST") << long1000 << "en" << 1000 << QStringList{long1000}
                                              << QStringList{"POST"} << "[en] " + long1000;
}

void ClientTest::piecesOnTheWire()
{
    QFETCH(QString, text);
    QFETCH(QString, to);
    QFETCH(int, limit);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, methods);
    QFETCH(QString, result);
    const QString from = to == "zh" ? "en" : "zh";
    limits.maxChars = limit;
    standin::Config config = testPairs();
    // The server enforces the same limit as the client, so a piece one character too long fails
    // the hop instead of passing unnoticed.
    config.maxChars = limit; // refuses any longer request
    TestServer server(config);
    service.endpoint = server.url("/api/trans/vip/translate");

    QCOMPARE(translate(text, from, to), std::optional<QString>(result));
    const auto requests = server.translations();
    QCOMPARE(requests.size(), std::size_t(sent.size()));
    // Comparing in order of arrival also fixes the order in which the pieces are sent.
    for (int i = 0; i < sent.size(); ++i) {
        const standin::Request &request = requests[std::size_t(i)];
        QCOMPARE(QString::fromStdString(request.method), methods[i]);
        const QByteArray salt = QByteArray::fromStdString(request.params.at("salt"));
        // Each piece is checked against a signature over its own text and its own salt; one
        // signature over the whole text would not match.
        QCOMPARE(sentQuery(request), expectedQuery(sent[i], from, to, salt));
    }
    QCOMPARE(log, QStringList());
}

void ClientTest::getUpTo8000Bytes_data()
{
    QTest::addColumn<int>("beyond");
    QTest::addColumn<QString>("method");
    QTest::newRow("8,000 bytes") << 0 << QString("GET");
    QTest::newRow("8,001 bytes") << 1 << QString("POST");
}

void ClientTest::getUpTo8000Bytes()
{
    QFETCH(int, beyond);
    QFETCH(QString, method);
    // Leaves room for the whole text in one piece; cut in two, it would stay far below the 8,000
    // bytes under test.
    limits.maxChars = 9000;
    TestServer server(testPairs());
    service.endpoint = server.url("/api/trans/vip/translate");
    // The length of the whole address, scheme and host included, without the text. The salt counts
    // five digits and the signature 32. Since 'a' is encoded as itself, each letter adds one byte:
    // were fixed 150, the rows would use 7,850 and 7,851 letters for addresses of 8,000 and 8,001
    // bytes.
    const int fixed = int(server.url("/api/trans/vip/translate?q=&from=zh&to=en&appid=").size() +
                          qstrlen(userAppid) + qstrlen("&salt=12345&sign=") + 32);
    const QString text(8000 + beyond - fixed, 'a');
    QVERIFY(translate(text, "zh", "en"));
    const auto requests = server.translations();
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(requests[0].method), method);
    const QByteArray salt = QByteArray::fromStdString(requests[0].params.at("salt"));
    // Whichever method is chosen, the same query must arrive, in the target or in the body.
    QCOMPARE(sentQuery(requests[0]), expectedQuery(text, "zh", "en", salt));
}

void ClientTest::postNotRedirected_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("302, which Qt would turn into a GET") << 302;
    // A 307 asks for method and body to be kept, so following it would send the text a second
    // time; it is refused like the 302.
    QTest::newRow("307") << 307;
}

void ClientTest::postNotRedirected()
{
    QFETCH(int, status);
    TestServer server([&](const standin::Request &request) {
        standin::Reply moved(status);
        moved.location = "/new" + request.target;
        return moved;
    });
    service.endpoint = server.url("/old");
    // Keeps the 1,000 characters in one piece. Encoded they take 9,000 bytes, which makes the
    // request a POST.
    limits.maxChars = 2000;
    QCOMPARE(translate(QString(1000, QChar(0x4e2d)), "zh", "en"), std::nullopt);
    // One request in total: the redirect is neither followed nor treated as a fault worth
    // repeating.
    QCOMPARE(server.requests().size(), std::size_t(1));
    QCOMPARE(server.requests()[0].method, std::string("POST"));
    QCOMPARE(log, QStringList(
                      QStringLiteral("翻译服务拒绝了请求：HTTP状态%1（要求跳转到别的地址，已拒绝）")
                          .arg(status)));
}

void ClientTest::noRedirectToAnotherHost_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("firstWithinHost"); // a redirect within the host comes first
    QTest::newRow("GET, 302") << false << 302 << false;
    QTest::newRow("GET, 307") << false << 307 << false;
    // The first redirect, to /within, is allowed and followed; the second leads away. The check
    // therefore has to be made at each step and not only on the first answer.
    QTest::newRow("GET, within the host, then away") << false << 302 << true;
    QTest::newRow("POST, 302") << true << 302 << false;
    QTest::newRow("POST, 308") << true << 308 << false;
}

void ClientTest::noRedirectToAnotherHost()
{
    // The server on another port stands for another host: it would answer, were it asked.
    QFETCH(bool, post);
    QFETCH(int, status);
    QFETCH(bool, firstWithinHost);
    const TestServer other(testPairs());
    const std::string away = other.url("/api/trans/vip/translate").toStdString();
    TestServer server([&](const standin::Request &request) {
        standin::Reply moved(status);
        // A POST has its parameters in the body, so its target has no question mark and nothing is
        // appended.
        const std::size_t query = request.target.find('?');
        // The query, text and signature, goes along, as a server sending them away would do.
        moved.location =
            (firstWithinHost && request.path == "/old" ? std::string("/within") : away) +
            (query == std::string::npos ? std::string() : request.target.substr(query));
        return moved;
    });
    service.endpoint = server.url("/old");
    limits.maxChars = 2000;
    const QString words = post ? QString(1000, QChar(0x4e2d)) : QStringLiteral("我们认为");
    QCOMPARE(translate(words, "zh", "en"), std::nullopt);
    // The central check: no request, and with it neither text nor signature, reached the other
    // address.
    QVERIFY(other.requests().empty());
    QCOMPARE(server.requests().size(), std::size_t(firstWithinHost ? 2 : 1));
    QCOMPARE(server.requests()[0].method, std::string(post ? "POST" : "GET"));
    // The wording depends on the method: a refused POST is reported by its HTTP status, a refused
    // GET by the address it was to be sent to.
    const QString refused =
        post ? QStringLiteral("翻译服务拒绝了请求：HTTP状态%1（要求跳转到别的地址，已拒绝）")
                   .arg(status)
             : QStringLiteral("服务器要求把请求转到另一个地址（%1），已拒绝：文本和签名只发往所设的"
                              "接口，请检查接口地址")
                   .arg(QString::fromLatin1(other.url("")));
    QCOMPARE(log, QStringList(refused));
}

void ClientTest::unsendableAppid_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("trailing space") << QString::fromLatin1(userAppid) + " ";
    QTest::newRow("line break") << "2026\n0001";
    // In an address, "#" starts the fragment, which is not sent: the rest of the app ID, the salt
    // and the signature would be lost.
    QTest::newRow("fragment") << "2026#1";
    // Left as it is, this would add a second "to" parameter to the query.
    QTest::newRow("ampersand") << "2026&to=de";
    // Unicode counts these as digits, so a test such as QChar::isDigit() would accept them; the
    // app ID has to be held to a narrower set.
    QTest::newRow("full-width digits") << "２０２６";
}

void ClientTest::unsendableAppid()
{
    QFETCH(QString, typed);
    TestServer server(testPairs());
    service.endpoint = server.url("/api/trans/vip/translate");
    service.appid = typed;
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    // The app ID is checked before anything is sent, so the server sees no request.
    QVERIFY(server.requests().empty());
    QCOMPARE(log, QStringList("appid中含有空格、换行或符号，无法发送请求，请检查填写的appid"));
}

void ClientTest::errorRepeatedWithIdenticalAddress()
{
    // Counts the requests: the first and second get the error, with status 200 and then 500, and
    // the third gets the translation.
    int answered = 0;
    TestServer server([&](const standin::Request &) {
        // Errors come with any status; only their presence matters.
        const int status = ++answered == 2 ? 500 : 200;
        if (answered <= 2)
            return reply(status, R"({"error_code":"54003","error_msg":"Invalid Access Limit"})");
        return reply(200, R"({"trans_result":[{"dst":"done"}]})");
    });
    service.endpoint = server.url("/t");
    QCOMPARE(translate("again", "zh", "en"), std::optional<QString>("done"));
    const auto requests = server.requests();
    QCOMPARE(requests.size(), std::size_t(3));
    // An equal target means that salt and signature are used again for a repeat rather than drawn
    // anew.
    QCOMPARE(requests[1].target, requests[0].target);
    QCOMPARE(requests[2].target, requests[0].target);
    QCOMPARE(log, lines({"延时1s后继续，稍等...", "延时1s后继续，稍等..."}));
}

void ClientTest::permanentErrorStopsAtOnce_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("bad sign") << QByteArray(R"({"error_code":"54001","error_msg":"Invalid Sign"})")
                              << lines({"翻译服务拒绝了请求：密钥不正确（错误码54001，Invalid "
                                        "Sign）\n请检查appid和密钥是否填写正确"});
    // The code comes as a JSON number here and as a string in the other rows; both must be
    // recognised.
    QTest::newRow("unknown appid, numeric code")
        << QByteArray(R"({"error_code":52003,"error_msg":"UNAUTHORIZED USER"})")
        << lines({"翻译服务拒绝了请求：appid不正确或未开通服务（错误码52003，UNAUTHORIZED "
                  "USER）\n请检查appid和密钥是否填写正确"});
    QTest::newRow("balance") << QByteArray(R"({"error_code":"54004","error_msg":"余额不足"})")
                             << lines(
                                    {"翻译服务拒绝了请求：账户余额不足（错误码54004，余额不足）"});
    QTest::newRow("language") << QByteArray(R"({"error_code":"58001","error_msg":"x"})")
                              << lines(
                                     {"翻译服务拒绝了请求：不支持这一翻译方向（错误码58001，x）"});
}

void ClientTest::permanentErrorStopsAtOnce()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, logged);
    // The same error is given to any request, so a client that repeated it would show up in the
    // count below.
    TestServer server([&](const standin::Request &) { return reply(200, body); });
    service.endpoint = server.url("/t");
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    QCOMPARE(server.requests().size(), std::size_t(1));
    QCOMPARE(log, logged);
}

void ClientTest::repetitionBounded()
{
    TestServer server([&](const standin::Request &) {
        return reply(200, R"({"error_code":"52001","error_msg":"TIMEOUT"})");
    });
    service.endpoint = server.url("/t");
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    // The first request plus maxRepeats repeats. Each repeat logs one pause, and the final message
    // names the number of repeats.
    QCOMPARE(server.requests().size(), std::size_t(1 + maxRepeats));
    QStringList expected;
    for (int i = 0; i < maxRepeats; ++i)
        expected << "延时1s后继续，稍等...";
    // The 20 is written out in this text, so it has to be kept in step with maxRepeats.
    expected << "翻译服务拒绝了请求：请求超时（错误码52001，TIMEOUT），重试20次后仍然如此";
    QCOMPARE(log, expected);
}

void ClientTest::failedAnswers_data()
{
    // In the 404 row the body would be a valid translation: the status decides, and such a body is
    // not used.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logged");
    const QString format = "翻译结果格式错误，服务器的应答无法识别";
    // A refusal by HTTP status names the status rather than blaming the network.
    QTest::newRow("404") << 404 << QByteArray(R"({"trans_result":[{"dst":"a"}]})")
                         << "翻译服务拒绝了请求：HTTP状态404（找不到翻译接口，请检查接口地址）";
    QTest::newRow("500 html") << 500 << QByteArray("<html>oops</html>")
                              << "翻译服务拒绝了请求：HTTP状态500（服务器出错，请稍后再试）";
    QTest::newRow("414") << 414 << QByteArray("<html>too long</html>")
                         << "翻译服务拒绝了请求：HTTP状态414（请求地址太长）";
    QTest::newRow("413") << 413 << QByteArray()
                         << "翻译服务拒绝了请求：HTTP状态413（请求内容太长）";
    QTest::newRow("403") << 403 << QByteArray() << "翻译服务拒绝了请求：HTTP状态403";
    // A 204 is neither a refusal nor an answer with a body, and it gets the general network
    // message instead of one naming the status.
    QTest::newRow("204") << 204 << QByteArray() << "请求错误,请检查网络连接";
    QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>") << format;
    QTest::newRow("json array") << 200 << QByteArray(R"([{"dst":"a"}])") << format;
    QTest::newRow("empty body") << 200 << QByteArray() << format;
    QTest::newRow("no trans_result") << 200 << QByteArray(R"({"from":"zh"})") << format;
    QTest::newRow("trans_result not array")
        << 200 << QByteArray(R"({"trans_result":{"dst":"a"}})") << format;
    QTest::newRow("no dst") << 200 << QByteArray(R"({"trans_result":[{"src":"a"}]})") << format;
    // A number is not turned into text; dst must be a JSON string.
    QTest::newRow("dst not text") << 200 << QByteArray(R"({"trans_result":[{"dst":7}]})") << format;
    QTest::newRow("segment not object") << 200 << QByteArray(R"({"trans_result":["a"]})") << format;
    // An empty array is well formed, so this is reported as a wrong number of lines and not as a
    // format error.
    QTest::newRow("no segments for a text") << 200 << QByteArray(R"({"trans_result":[]})")
                                            << "翻译结果的行数与原文不符，服务器的应答无法识别";
}

void ClientTest::failedAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, logged);
    TestServer server([&](const standin::Request &) { return reply(status, body); });
    service.endpoint = server.url("/t");
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    QCOMPARE(log, QStringList(logged));
}

void ClientTest::timeout()
{
    QTcpServer silent; // accepts the connection and never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    service.endpoint = "http://127.0.0.1:" + QString::number(silent.serverPort()) + "/t";
    // Short enough to keep the test quick; the 30 seconds translate() waits are far beyond it, so
    // the failure comes from the request itself.
    limits.timeoutMs = 200;
    const std::optional<QString> result = translate("x", "zh", "en");
    QCOMPARE(result, std::nullopt);
    QCOMPARE(log, QStringList("翻译请求失败：服务器在限定时间内没有应答，请检查网络连接"));
}

void ClientTest::connectionRefused()
{
    quint16 port = 0;
    {
        // Listening once yields a port that was free a moment ago. The block ends the listener's
        // life, so nobody is listening there when the request goes out.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    service.endpoint = "http://127.0.0.1:" + QString::number(port) + "/t";
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    QCOMPARE(log, QStringList("翻译请求失败：服务器拒绝连接，请检查网络连接"));
}

void ClientTest::queuedRequestsKeepTheirTime()
{
    // Far more pieces than connections, against a slow service: each request's time limit runs
    // from when it goes out, so none runs out while it waits for a connection.
    standin::Config config = testPairs();
    // With six connections, 90 pieces take 15 rounds of 150 ms, 2,250 ms in all, which is more
    // than the 1,500 ms limit. If the limit ran from the moment of queueing, the last pieces would
    // fail.
    config.latencyMs = 150;
    TestServer server(config, TestServer::SideBySide);
    service.endpoint = server.url("/api/trans/vip/translate");
    // A line has ten characters, its number padded to two digits; two lines and their break make
    // 21 and do not fit, so each of the 90 lines becomes a request.
    limits.maxChars = 15; // a line a piece
    limits.timeoutMs = 1500;
    QStringList text;
    for (int i = 0; i < 90; ++i)
        text << QStringLiteral("第%1行我们认为重要").arg(i, 2, 10, QLatin1Char('0'));
    NetworkPool narrow(1); // six connections: fifteen rounds of answers, 2.25 s at the least
    const std::optional<QString> result = translate(text.join('\n'), "zh", "en", &narrow);
    QVERIFY2(result, qPrintable(log.join('\n')));
    QCOMPARE(server.translations().size(), std::size_t(90));
    // 90 lines have 89 breaks between them: none was lost or added when the pieces were joined.
    QCOMPARE(result->count('\n'), 89);
}

void ClientTest::droppedConnection_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("dropped"); // the first this many requests are closed unanswered
    // 960 characters at nine bytes each make 8,640 bytes once encoded, beyond the 8,000 a GET may
    // have.
    const QString longText = QString(QStringLiteral("我们认为")).repeated(240); // a POST
    QTest::newRow("GET dropped twice") << "我们认为" << 2;
    QTest::newRow("POST dropped twice") << longText << 2;
    // 1,000 is far more than the repeats can reach, so no request is ever answered.
    QTest::newRow("GET dropped every time") << "我们认为" << 1000;
    QTest::newRow("POST dropped every time") << longText << 1000;
}

void ClientTest::droppedConnection()
{
    // Qt itself sends a request again once when its connection closes, at times: the counts
    // below hold with or without that.
    QFETCH(QString, words);
    QFETCH(int, dropped);
    standin::Service answering(testPairs());
    // Atomic because the handler runs on the server's threads.
    std::atomic<int> seen{0};
    TestServer server([&](const standin::Request &request) {
        // The count is compared before it goes up: with two to drop, requests 0 and 1 are closed
        // and request 2 is answered.
        if (seen++ < dropped) {
            standin::Reply closed;
            closed.drop = true;
            return closed;
        }
        return answering.handle(request);
    });
    service.endpoint = server.url("/api/trans/vip/translate");
    const std::optional<QString> result = translate(words, "zh", "en");
    const QString pause = "延时1s后继续，稍等...";
    const int requests = int(server.translations().size());
    // Each repeat waited, twice as long as the one before (Qt's own immediate re-sends come
    // before a pause, so the pauses are the longest gaps between arrivals).
    const std::vector<std::chrono::steady_clock::time_point> arrived = server.arrivals();
    std::vector<std::chrono::steady_clock::duration> gaps;
    for (std::size_t i = 1; i < arrived.size(); ++i)
        gaps.push_back(arrived[i] - arrived[i - 1]);
    // Sorting through reverse iterators puts the longest gap first.
    std::sort(gaps.rbegin(), gaps.rend());
    const int repeats = int(log.count(pause));
    QVERIFY(repeats > 0 && int(gaps.size()) >= repeats);
    for (int i = 0; i < repeats; ++i) {
        // The i-th longest gap is held against the i-th longest pause. With five repeats, the
        // longest must reach 16 times firstDropPauseMs, the next 8 times, down to the plain value
        // for the shortest.
        const std::chrono::milliseconds least(firstDropPauseMs << (repeats - 1 - i));
        QVERIFY2(gaps[std::size_t(i)] >= least,
                 qPrintable(QStringLiteral("gap %1: %2 µs")
                                .arg(i)
                                .arg(std::chrono::duration_cast<std::chrono::microseconds>(
                                         gaps[std::size_t(i)])
                                         .count())));
    }
    if (dropped == 2) {
        QVERIFY2(result, qPrintable(log.join('\n')));
        QCOMPARE(requests, 3);
        // Only pauses may be logged. Their number is left open, since a re-send by Qt itself uses
        // up a dropped request without a pause.
        QVERIFY(!log.isEmpty() && log.count(pause) == log.size());
        return;
    }
    QCOMPARE(result, std::nullopt);
    QStringList expected;
    for (int i = 0; i < maxDropRepeats; ++i)
        expected << pause;
    expected << "翻译请求失败：服务器提前关闭了连接，重试5次后仍然如此，请检查网络连接";
    QCOMPARE(log, expected);
    // At least one request for each of the 1 + maxDropRepeats attempts, and at most two, should Qt
    // send each of them twice. With five repeats that is 6 to 12.
    QVERIFY2(requests > maxDropRepeats && requests <= 2 * (1 + maxDropRepeats),
             qPrintable(QString::number(requests)));
}

void ClientTest::systemProxy_data()
{
    QTest::addColumn<QByteArray>("noProxy");
    QTest::addColumn<bool>("proxied");
    QTest::newRow("no exception") << QByteArray() << true;
    QTest::newRow("other hosts excepted") << QByteArray("localhost,example.org") << true;
    QTest::newRow("host excepted") << QByteArray("inkturn.test") << false;
    // The entry is a domain suffix and follows a space after the comma; both must be understood
    // for inkturn.test to be excepted.
    QTest::newRow("domain excepted") << QByteArray("localhost, .test") << false;
}

void ClientTest::systemProxy()
{
#ifdef Q_OS_WIN
    QSKIP("Windows takes its proxy from its own settings, not from http_proxy");
#endif
    QFETCH(QByteArray, noProxy);
    QFETCH(bool, proxied);
    TestServer server([](const standin::Request &) { return reply(200, "through the proxy"); });
    ForwardingProxy proxy(quint16(QUrl::fromEncoded(server.url("/")).port()));
    // Qt never asks the proxy about localhost or a loopback address, so the request names a host
    // of the reserved .test domain: only the proxy knows where it is; directly, it is not found.
    const QByteArray address =
        "http://inkturn.test:" + QByteArray::number(QUrl::fromEncoded(server.url("/")).port()) +
        "/api/trans/vip/translate?q=%E4%BD%A0";
    // A failing QCOMPARE returns from the function at once, so the variables are cleared by a
    // guard; otherwise the proxy would stay set for the tests that follow.
    const auto restore = qScopeGuard([] {
        qunsetenv("http_proxy");
        qunsetenv("no_proxy");
    });
    qputenv("http_proxy", proxy.address());
    qputenv("no_proxy", noProxy);

    // A single fetch without a job around it: no chain, no signature, and the answer's raw body is
    // compared.
    const Fetched fetched = fetchOnce(address);
    if (proxied) {
        // The proxy must be asked with the whole address in the request line, the form HTTP uses
        // towards a proxy.
        QCOMPARE(proxy.seen, QList<QByteArray>{"GET " + address + " HTTP/1.1"});
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body, QByteArray("through the proxy"));
        QCOMPARE(server.requests().size(), std::size_t(1));
        QCOMPARE(server.requests()[0].path, std::string("/api/trans/vip/translate"));
    } else {
        QCOMPARE(proxy.seen, QList<QByteArray>());
        // Without the proxy the name cannot be resolved, so there is no HTTP status and the fault
        // is reported as no answer.
        QCOMPARE(fetched.status, 0);
        QCOMPARE(fetched.fault.kind, NetworkFault::NoAnswer);
        QVERIFY(server.requests().empty());
    }
}

void ClientTest::endlessAnswer_data()
{
    QTest::addColumn<EndlessServer::Pace>("pace");
    // Only a switch in these rows: any value but 0 makes endlessAnswer() announce a length of 2^40
    // bytes, 1 TiB.
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<QByteArray>("timeoutMs");
    QTest::addColumn<QString>("logged");
    const QString tooLarge = "翻译请求失败：服务器的应答超过16 MiB，已停止接收，请检查网络连接";
    QTest::newRow("flood") << EndlessServer::Flood << qint64(0) << QByteArray("5000") << tooLarge;
    QTest::newRow("flood, a huge length announced")
        << EndlessServer::Flood << qint64(1) << QByteArray("5000") << tooLarge;
    // This one has to end by the time limit of 300 ms, not by size, and the log must say so.
    QTest::newRow("trickle") << EndlessServer::Trickle << qint64(0) << QByteArray("300")
                             << "翻译请求失败：服务器在限定时间内没有应答，请检查网络连接";
}

void ClientTest::endlessAnswer()
{
#ifdef Q_OS_WIN
    if (QByteArray(QTest::currentDataTag()) == "flood")
        QSKIP("Wine's loopback does not carry 16 MiB within the time allowed");
#endif
    QFETCH(EndlessServer::Pace, pace);
    QFETCH(qint64, announced);
    QFETCH(QByteArray, timeoutMs);
    QFETCH(QString, logged);
    EndlessServer server(pace, announced ? qint64(1) << 40 : 0);
    service.endpoint = server.url("/t");
    limits.timeoutMs = timeoutMs.toInt();
    const std::optional<QString> result = translate("x", "zh", "en");
    QCOMPARE(result, std::nullopt);
    QCOMPARE(log, QStringList(logged));
    // Cut off while arriving: the server got no further than the bound and the socket buffers.
    QVERIFY2(server.sent() < 2 * maxAnswerBytes, qPrintable(QString::number(server.sent())));
}

namespace {
// A gzip stream of `blocks` MiB of zero bytes, about a thousandth of that long: the same
// compressed MiB, which refers to nothing before it, over and over, then the end.
QByteArray gzipOfZeros(int blocks)
{
    const uInt block = 1024 * 1024;
    const QByteArray zeros(int(block), '\0');
    // 64 KiB of room for one call of deflate(). A MiB of zeros shrinks to about a KiB, so a single
    // call is enough and deflated() needs no loop.
    QByteArray compressed(64 * 1024, '\0');
    z_stream stream{};
    // The negative window size asks zlib for a bare deflate stream without header or trailer; both
    // are added by hand below, because the repeated middle part changes the checksum and the
    // length.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("zlib does not start");
    // Works on the shared stream, so the order of the calls matters: the block first, then the
    // end. The result is a copy of the bytes written, the buffer less the room left over, and
    // compressed can be used again by the next call.
    const auto deflated = [&](const QByteArray &in, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        stream.avail_in = uInt(in.size());
        stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
        stream.avail_out = uInt(compressed.size());
        deflate(&stream, flush);
        return compressed.left(compressed.size() - int(stream.avail_out));
    };
    // A full flush ends on a byte boundary and clears the compressor's memory of earlier data.
    // Only for that reason can the same bytes be appended again and again and still decode.
    const QByteArray once = deflated(zeros, Z_FULL_FLUSH);
    // With no input left, Z_FINISH writes just the closing block that marks the end of the stream.
    const QByteArray end = deflated(QByteArray(), Z_FINISH);
    deflateEnd(&stream);
    const uLong crcOnce = crc32(0, reinterpret_cast<const Bytef *>(zeros.data()), block);
    uLong crc = crcOnce;
    // crc32_combine() derives the checksum of two joined parts from their checksums and the length
    // of the second, so the gigabyte of zeros need not be built or read.
    for (int i = 1; i < blocks; ++i)
        crc = crc32_combine(crc, crcOnce, block);
    // Computed in 64 bits because 4,096 blocks would already overflow 32; the trailer then takes
    // the low 32 bits, as the gzip format asks.
    const quint64 size = quint64(block) * quint64(blocks);
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end.
    QByteArray gzip("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
    gzip.reserve(10 + once.size() * blocks + end.size() + 8);
    for (int i = 0; i < blocks; ++i)
        gzip += once;
    gzip += end;
    // The trailer is checksum, then length, each with its lowest byte first: 1,024 blocks are 2^30
    // bytes, written as 00 00 00 40.
    for (int shift = 0; shift < 32; shift += 8)
        gzip += char((crc >> shift) & 0xff);
    for (int shift = 0; shift < 32; shift += 8)
        gzip += char((size >> shift) & 0xff);
    return gzip;
}

// The most memory the process has held so far, in KiB.
qint64 peakMemoryKiB()
{
    // This file exists on Linux. Elsewhere the function returns -1 both times, the difference is
    // 0, and the memory check says nothing.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // VmHWM is the peak of resident memory, given in kB after the label; mid(6) cuts off the label
    // and its colon.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
} // namespace

void ClientTest::compressedAnswerNotInflated()
{
    // One MiB of gzip that inflates to 1 GiB, sent whatever the request asked for.
    const QByteArray bomb = gzipOfZeros(1024);
    // Keeps the answer well under the 16 MiB bound, so that it is read to the end and fails by its
    // format, not by its size.
    QVERIFY(bomb.size() < 2 * 1024 * 1024);
    CannedServer server("Content-Encoding: gzip\r\n", bomb);
    service.endpoint = server.url("/t");
    // Measured after the stream has been built, so the memory for building it is already in the
    // peak. The peak never falls, and the difference is what the request added to it.
    const qint64 before = peakMemoryKiB();
    QCOMPARE(translate("x", "zh", "en"), std::nullopt);
    const qint64 grown = peakMemoryKiB() - before;
    // The compressed bytes were taken as they came, and read as the malformed answer they are.
    QCOMPARE(log, QStringList("翻译结果格式错误，服务器的应答无法识别"));
    // Far below the 16 MiB the answer may hold, let alone the gigabyte it would inflate to.
    QVERIFY2(grown < 64 * 1024, qPrintable(QString::number(grown) + " KiB"));
    // The request asked for the answer as it is, once, and nothing else.
    QCOMPARE(server.heads().size(), 1);
    // Header names may be written in any case, so the head is lowered before it is searched.
    const QList<QByteArray> headers = server.heads().first().toLower().split('\n');
    QStringList encodings;
    for (const QByteArray &header : headers)
        if (header.startsWith("accept-encoding:"))
            encodings << header.trimmed();
    // Comparing the whole list also rules out a second accept-encoding header next to the expected
    // one.
    QCOMPARE(encodings, QStringList("accept-encoding: identity"));
}

// Supplies main() with an application object, whose event loop the sockets and QSignalSpy::wait()
// need. The moc file is included after it because the class with Q_OBJECT is defined in a source
// file, not in a header.
QTEST_MAIN(ClientTest)
#include "tst_client.moc"
