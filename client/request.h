// SPDX-License-Identifier: MIT
// One signed request to the translation service for one piece of one hop, sent without blocking:
// the reply's signals drive it, a timer keeps its time limit and spaces its repeats.
#pragma once

#include "client/failure.h"
#include "client/service.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

namespace inkturn {

class NetworkPool;
class RateLimiter;

// A random salt, 32768 to 65536 inclusive.
int drawSalt();
// MD5 over app ID + text + salt + key (UTF-8), as 32 lowercase hex digits.
QString makeSign(const QString &appId, const QString &words, const QString &salt,
                 const QString &key);
// UTF-8 form encoding: unreserved ASCII stays, space becomes '+', every other byte %XX.
QByteArray formEncode(const QString &text);
// The query of a request: the six parameters, form-encoded, in their order.
QByteArray requestQuery(const Service &service, const QString &words, const QString &from_lang,
                        const QString &to_lang, int salt);

// Longest address sent as a GET: common web servers refuse request lines beyond 8 KiB.
constexpr int maxGetAddress = 8000;

// One request as it goes on the wire.
struct Outgoing {
    QByteArray address; // the whole GET address, or the endpoint a form is POSTed to
    QByteArray form;    // the query as a POST body; null for a GET
};
// The GET of the endpoint, '?' and the query while it is at most maxGetAddress bytes long; beyond
// that the same query POSTed to the endpoint.
Outgoing outgoingRequest(const Service &service, const QString &words, const QString &from_lang,
                         const QString &to_lang, int salt);

// Whether the app ID can go into the address as it is: a space, line break or '&', '#' from a
// careless paste would break the request or silently change its meaning.
bool sendableAppid(const QString &appid);

// How many times one request is repeated at most while the service keeps reporting errors.
constexpr int maxRepeats = 20;
// How many times at most one request is sent again when the connection closes before the answer:
// a server that keeps doing so is broken, not passing through a fault.
constexpr int maxDropRepeats = 5;
// The pause before the first of those, doubled before each next (200, 400, 800 ms…), however short
// the pause between repeats is set: a server that closes what arrives at once (too many
// connections, a restart) gets time to recover.
constexpr int firstDropPauseMs = 200;

// What one request ended with.
struct Translated {
    QString text;         // the translation of the lines sent, joined by line feeds, when ok
    Failure failure;      // kind None when ok
    int answered = 0;     // translations the service gave (0 or 1)
    qint64 charsSent = 0; // characters of q in that translation's request
};

class TranslationRequest : public QObject {
    Q_OBJECT
public:
    // lines: what is sent, one request's text split at its line feeds. The network is a pool or,
    // when pool is null, the one manager; rate may be null (not paced).
    TranslationRequest(const Service &service, const Limits &limits, QStringList lines,
                       QString from, QString to, NetworkPool *pool, QNetworkAccessManager *network,
                       RateLimiter *rate, QObject *parent = nullptr);
    ~TranslationRequest() override;

    const QStringList &lines() const { return lines_; }
    QString words() const { return lines_.join(QLatin1Char('\n')); }
    // Whether it has gone on the wire: until then it waits for a connection or the rate's turn.
    bool sent() const { return sent_; }

    // Signs and sends; everything after is driven by the reply and the timers.
    void start();
    // Aborts the reply and stops the timers; finished() is not emitted.
    void cancel();

signals:
    // Each time it goes on the wire, a repeat included.
    void sending(bool repeat);
    // Before each pause ahead of a repeat.
    void pausing(int ms);
    // The first time the service's refusals held it back: the app ID's rate as learned.
    void rateLearned(int perSecond);
    // Exactly once, unless cancelled.
    void finished(const inkturn::Translated &result);

private:
    void awaitTurn();
    void send();
    void take(qint64 more);
    void parse();
    void repeatAfterPause(int ms);
    void fail(const Failure &failure);
    void finish(const Translated &result);
    void dropReply();

    const Service service_;
    const Limits limits_;
    const QStringList lines_;
    const QString from_, to_;
    NetworkPool *const pool_;
    QNetworkAccessManager *const network_;
    RateLimiter *const rate_;

    Outgoing outgoing_;     // signed once: a repeat sends the identical request
    int repeats_ = 0;       // for the service's errors
    int drops_ = 0;         // for connections closed before the answer
    int emptyRepeats_ = 0;  // for answers with a line of text come back empty
    bool heldBack_ = false; // the rate has held this turn back
    bool sent_ = false;
    QNetworkReply *reply_ = nullptr;
    QByteArray body_;
    bool tooLarge_ = false;
    bool timedOut_ = false;
    QString redirectedTo_; // the other origin a redirect would have sent the request to
    bool done_ = false;
    QTimer limit_; // the time limit of one exchange
    QTimer pause_; // before a repeat
};

} // namespace inkturn

Q_DECLARE_METATYPE(inkturn::Translated)
