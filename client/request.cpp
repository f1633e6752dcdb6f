// SPDX-License-Identifier: MIT
#include "client/request.h"

#include "client/answer.h"
#include "client/fetch.h"
#include "client/network.h"
#include "client/pieces.h"
#include "client/rate.h"

#include <QCryptographicHash>
#include <QHash>
#include <QNetworkReply>
#include <QRandomGenerator>

#include <algorithm>

namespace inkturn {
namespace {

// A refusal by HTTP status, named: the network is not to blame for it.
QString statusRefusal(int status)
{
    static const QHash<int, QString> meanings{
        {404, QStringLiteral("找不到翻译接口，请检查接口地址")},
        {405, QStringLiteral("不接受这种请求方式")},
        {413, QStringLiteral("请求内容太长")},
        {414, QStringLiteral("请求地址太长")},
        {429, QStringLiteral("请求太频繁")},
    };
    QString meaning = meanings.value(status);
    if (meaning.isEmpty() && status >= 500 && status < 600)
        meaning = QStringLiteral("服务器出错，请稍后再试");
    if (meaning.isEmpty() && status >= 300 && status < 400)
        meaning = QStringLiteral("要求跳转到别的地址，已拒绝");
    if (status < 300)
        return QStringLiteral("请求错误,请检查网络连接");
    return QStringLiteral("翻译服务拒绝了请求：HTTP状态%1").arg(status) +
           (meaning.isEmpty() ? QString() : QStringLiteral("（%1）").arg(meaning));
}

} // namespace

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
        emit logged(QStringLiteral("翻译服务限制了请求频率，此后这个appid每秒最多发送%1个请求")
                        .arg(rate_->perSecond()),
                    LogKind::Progress);
    heldBack_ = false;
    const std::optional<QNetworkRequest> request =
        requestFor(outgoing_.address, !outgoing_.form.isNull());
    if (!request) {
        fail(Failure::Network,
             QStringLiteral("翻译请求失败：%1，请检查网络连接").arg(QStringLiteral("地址无效")));
        return;
    }
    body_.clear();
    tooLarge_ = timedOut_ = false;
    sent_ = true;
    emit sending(repeats_ > 0 || emptyRepeats_ > 0);
    reply_ = sendOn(pool_, this, network_, *request, outgoing_.form);
    reply_->setReadBufferSize(replyBufferBytes);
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
    if (!timedOut_)
        take(reply->bytesAvailable());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    reply_ = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    const auto networkFailure = [this](const QString &why) {
        fail(Failure::Network, QStringLiteral("翻译请求失败：%1，请检查网络连接").arg(why));
    };
    if (rate_ && (tooLarge_ || timedOut_ || !isAnswer(status, error)))
        rate_->withdraw(this);
    if (tooLarge_)
        return networkFailure(
            QStringLiteral("服务器的应答超过%1，已停止接收").arg(sizeText(maxAnswerBytes)));
    // A connection closed before the answer is a passing fault of the network or the server:
    // the request goes again, a bounded number of times.
    if (!timedOut_ && !isAnswer(status, error) && error == QNetworkReply::RemoteHostClosedError) {
        if (drops_ == maxDropRepeats)
            return networkFailure(QStringLiteral("%1，重试%2次后仍然如此")
                                      .arg(describeFault(error, false))
                                      .arg(maxDropRepeats));
        ++drops_;
        return repeatAfterPause();
    }
    if (timedOut_ || !isAnswer(status, error))
        return networkFailure(describeFault(error, timedOut_));

    const Answer answer = readAnswer(status.toInt(), body_);
    body_.clear();
    if (!answer.traced.isEmpty())
        trace(answer.traced);
    if (rate_ && answer.rateRefusal)
        rate_->refused(this);
    else if (rate_)
        rate_->answered(this);

    switch (answer.kind) {
    case Answer::Refused: {
        QString refusal =
            QStringLiteral("翻译服务拒绝了请求：错误码%1（%2）").arg(answer.code, answer.message);
        if (answer.badCredentials)
            refusal += QStringLiteral("\n请检查appid和密钥是否填写正确");
        return fail(answer.badCredentials ? Failure::Credentials : Failure::Refused, refusal);
    }
    case Answer::Repeatable:
        if (repeats_ == maxRepeats)
            return fail(Failure::Refused,
                        QStringLiteral("翻译服务拒绝了请求：重试%1次后仍然出错，错误码%2（%3）")
                            .arg(maxRepeats)
                            .arg(answer.code, answer.message));
        ++repeats_;
        // Refused for its rate, the request waits for the rate's next turn, which the refusal
        // has just set; a fixed pause on top would only leave that turn unused.
        if (rate_ && answer.rateRefusal) {
            emit logged(QStringLiteral("延时1s后继续，稍等..."), LogKind::Progress);
            emit pausing(limits_.pauseMs);
            return awaitTurn();
        }
        return repeatAfterPause();
    case Answer::HttpError: {
        const int code = status.toInt();
        return fail(code < 300 ? Failure::Network : Failure::Refused, statusRefusal(code));
    }
    case Answer::Malformed:
        return fail(Failure::Malformed, QStringLiteral("翻译结果格式错误，服务器的应答无法识别"));
    case Answer::Translated:
        break;
    }
    // One translation per line sent, each plausibly long, or the answer is not one.
    const LinesRead read = readLines(lines_, answer.segments);
    // A line with text that came back as nothing may come back whole when asked again, as the
    // service's other passing faults do.
    if (read.emptyLine && emptyRepeats_ < maxRepeats) {
        ++emptyRepeats_;
        return repeatAfterPause();
    }
    if (!read.lines)
        return fail(Failure::Malformed,
                    read.emptyLine ? emptyLineMessage(maxRepeats) : read.failure);
    Translated result;
    result.text = read.lines->join(QLatin1Char('\n'));
    result.answered = 1;
    result.charsSent = words().size();
    trace(result.text.toUtf8());
    finish(result);
}

void TranslationRequest::repeatAfterPause()
{
    emit logged(QStringLiteral("延时1s后继续，稍等..."), LogKind::Progress);
    emit pausing(limits_.pauseMs);
    pause_.start(limits_.pauseMs);
}

void TranslationRequest::fail(Failure::Kind kind, const QString &message)
{
    Translated result;
    result.failure = {kind, message};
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
