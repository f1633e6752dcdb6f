// SPDX-License-Identifier: MIT
#include "client/request.h"

#include "base/log.h"
#include "client/answer.h"
#include "client/fetch.h"
#include "client/network.h"
#include "client/pieces.h"
#include "client/rate.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QRandomGenerator>

#include <algorithm>

namespace inkturn {

int drawSalt()
{
    return int(QRandomGenerator::global()->bounded(32768, 65537));
}

QString makeSign(const QString &appId, const QString &words, const QString &salt,
                 const QString &key)
{
    const QByteArray signed_ = (appId + words + salt + key).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(signed_, QCryptographicHash::Md5).toHex());
}

QByteArray formEncode(const QString &text)
{
    // Qt leaves exactly the unreserved set alone and writes uppercase hex; the space is kept
    // out of the encoding so it can become '+'.
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray requestQuery(const Service &service, const QString &words, const QString &from_lang,
                        const QString &to_lang, int salt)
{
    const QString saltText = QString::number(salt);
    const QString sign = makeSign(service.appid, words, saltText, service.key);
    return "q=" + formEncode(words) + "&from=" + from_lang.toUtf8() + "&to=" + to_lang.toUtf8() +
           "&appid=" + service.appid.toUtf8() + "&salt=" + saltText.toUtf8() +
           "&sign=" + sign.toUtf8();
}

Outgoing outgoingRequest(const Service &service, const QString &words, const QString &from_lang,
                         const QString &to_lang, int salt)
{
    const QByteArray query = requestQuery(service, words, from_lang, to_lang, salt);
    const QByteArray address = service.endpoint.toUtf8() + '?' + query;
    if (address.size() <= maxGetAddress)
        return {address, QByteArray()};
    return {service.endpoint.toUtf8(), query};
}

bool sendableAppid(const QString &appid)
{
    return std::all_of(appid.begin(), appid.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral("_.-~").contains(c));
    });
}

TranslationRequest::TranslationRequest(const Service &service, const Limits &limits,
                                       QStringList lines, QString from, QString to,
                                       NetworkPool *pool, QNetworkAccessManager *network,
                                       RateLimiter *rate, QObject *parent)
    : QObject(parent), service_(service), limits_(limits), lines_(std::move(lines)),
      from_(std::move(from)), to_(std::move(to)), pool_(pool), network_(network), rate_(rate)
{
    limit_.setSingleShot(true);
    pause_.setSingleShot(true);
    // A pause is at least as long as it says: a coarse timer may end it a twentieth early.
    pause_.setTimerType(Qt::PreciseTimer);
    connect(&limit_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        if (reply_)
            reply_->abort(); // finished follows, and parse() names the time limit
    });
    connect(&pause_, &QTimer::timeout, this, &TranslationRequest::awaitTurn);
}

TranslationRequest::~TranslationRequest()
{
    cancel();
}

void TranslationRequest::start()
{
    outgoing_ = outgoingRequest(service_, words(), from_, to_, drawSalt());
    awaitTurn();
}

void TranslationRequest::cancel()
{
    done_ = true;
    limit_.stop();
    pause_.stop();
    if (rate_)
        rate_->withdraw(this);
    dropReply();
    if (pool_)
        pool_->release(this);
}

void TranslationRequest::dropReply()
{
    if (!reply_)
        return;
    QNetworkReply *const reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void TranslationRequest::awaitTurn()
{
    if (done_)
        return;
    // A connection first, then the rate's turn: a request the rate holds back keeps its
    // connection, so that no more requests reach the rate than can go out, and once the rate is
    // learned none goes out past it. The connection is kept until the request ends.
    if (pool_ && !pool_->take(this, [this] { awaitTurn(); }))
        return;
    if (!rate_ || rate_->take(this, [this] { send(); }))
        send();
    else
        heldBack_ = true;
}

void TranslationRequest::send()
{
    if (done_)
        return;
    // Said when the turn comes rather than when held: by then the rate learned from a burst of
    // refusals has taken them all into account.
    if (heldBack_ && rate_->firstHold())
        emit rateLearned(rate_->perSecond());
    heldBack_ = false;
    const std::optional<QNetworkRequest> request =
        requestFor(outgoing_.address, !outgoing_.form.isNull(), true);
    if (!request) {
        fail(Failure(NetworkFault{NetworkFault::BadAddress}));
        return;
    }
    body_.clear();
    tooLarge_ = timedOut_ = false;
    redirectedTo_.clear();
    sent_ = true;
    emit sending(repeats_ > 0 || emptyRepeats_ > 0);
    reply_ = sendOn(pool_, this, network_, *request, outgoing_.form);
    reply_->setReadBufferSize(replyBufferBytes);
    // The text and its signature follow a redirect within the endpoint's origin only.
    connect(reply_, &QNetworkReply::redirected, this,
            [this, origin = originOf(request->url())](const QUrl &to) {
                if (originOf(to) == origin) {
                    emit reply_->redirectAllowed();
                    return;
                }
                redirectedTo_ = originOf(to);
                reply_->abort(); // finished follows, and parse() names the refusal
            });
    // The body is taken as it arrives and dropped at the first byte past the bound, whether the
    // server announced its length or not.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxAnswerBytes)
            take(announced.toLongLong());
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this] { take(reply_->bytesAvailable()); });
    connect(reply_, &QNetworkReply::finished, this, &TranslationRequest::parse);
    limit_.start(limits_.timeoutMs);
}

void TranslationRequest::take(qint64 more)
{
    if (tooLarge_ || !reply_)
        return;
    if (body_.size() + more > maxAnswerBytes) {
        tooLarge_ = true;
        reply_->abort(); // finished follows
    } else {
        body_ += reply_->readAll();
    }
}

void TranslationRequest::parse()
{
    limit_.stop();
    QNetworkReply *const reply = reply_;
    // Aborted, a reply is closed: nothing more to read.
    if (!timedOut_ && redirectedTo_.isEmpty())
        take(reply->bytesAvailable());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    reply_ = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    if (rate_ && (tooLarge_ || timedOut_ || !isAnswer(status, error)))
        rate_->withdraw(this);
    if (!redirectedTo_.isEmpty())
        return fail({Failure::Refused, Failure::RedirectRefused, {}, redirectedTo_});
    if (tooLarge_)
        return fail(Failure(tooLargeFault(maxAnswerBytes)));
    // A connection closed before the answer is a passing fault of the network or the server:
    // the request goes again, a bounded number of times.
    if (!timedOut_ && !isAnswer(status, error) && error == QNetworkReply::RemoteHostClosedError) {
        if (drops_ == maxDropRepeats)
            return fail(
                Failure(noAnswerFault(error, false), Failure::KeptDropping, maxDropRepeats));
        ++drops_;
        return repeatAfterPause(std::max(limits_.pauseMs, firstDropPauseMs << (drops_ - 1)));
    }
    if (timedOut_ || !isAnswer(status, error))
        return fail(Failure(noAnswerFault(error, timedOut_)));

    const Answer answer = readAnswer(status.toInt(), body_);
    body_.clear();
    if (!answer.traced.isEmpty())
        trace(answer.traced);
    if (rate_ && answer.rateRefusal)
        rate_->refused(this);
    else if (rate_)
        rate_->answered(this);

    switch (answer.kind) {
    case Answer::Refused:
        return fail({answer.badCredentials ? Failure::Credentials : Failure::Refused,
                     Failure::ServiceRefusal, answer.code, answer.message});
    case Answer::Repeatable:
        if (repeats_ == maxRepeats)
            return fail({Failure::Refused, Failure::ServiceKeptRefusing, answer.code,
                         answer.message, maxRepeats});
        ++repeats_;
        // Refused for its rate, the request waits for the rate's next turn, which the refusal
        // has just set; a fixed pause on top would only leave that turn unused.
        if (rate_ && answer.rateRefusal) {
            emit pausing(limits_.pauseMs);
            return awaitTurn();
        }
        return repeatAfterPause(limits_.pauseMs);
    case Answer::HttpError: {
        const int code = status.toInt();
        return fail({code < 300 ? Failure::Network : Failure::Refused, Failure::HttpStatus,
                     QString::number(code)});
    }
    case Answer::Malformed:
        return fail({Failure::Malformed, Failure::UnreadableAnswer});
    case Answer::Translated:
        break;
    }
    // One translation per line sent, each plausibly long, or the answer is not one.
    const LinesRead read = readLines(lines_, answer.segments);
    // A line with text that came back as nothing may come back whole when asked again, as the
    // service's other passing faults do.
    if (read.failure == Failure::EmptyLine && emptyRepeats_ < maxRepeats) {
        ++emptyRepeats_;
        return repeatAfterPause(limits_.pauseMs);
    }
    if (!read.lines)
        return fail({Failure::Malformed,
                     read.failure,
                     {},
                     {},
                     read.failure == Failure::EmptyLine ? maxRepeats : 0});
    Translated result;
    result.text = read.lines->join(QLatin1Char('\n'));
    result.answered = 1;
    result.charsSent = words().size();
    trace(result.text.toUtf8());
    finish(result);
}

void TranslationRequest::repeatAfterPause(int ms)
{
    emit pausing(ms);
    pause_.start(ms);
}

void TranslationRequest::fail(const Failure &failure)
{
    Translated result;
    result.failure = failure;
    finish(result);
}

void TranslationRequest::finish(const Translated &result)
{
    if (done_)
        return;
    done_ = true;
    if (pool_)
        pool_->release(this);
    emit finished(result);
}

} // namespace inkturn
