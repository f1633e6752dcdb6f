// SPDX-License-Identifier: MIT
#include "client/fetch.h"

#include "base/blocking.h"
#include "base/settings.h"
#include "client/network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <memory>

namespace inkturn {

bool isAnswer(const QVariant &status, QNetworkReply::NetworkError error)
{
    return status.isValid() && (error == QNetworkReply::NoError ||
                                (error >= QNetworkReply::ContentAccessDenied &&
                                 error <= QNetworkReply::UnknownContentError) ||
                                (error >= QNetworkReply::InternalServerError &&
                                 error <= QNetworkReply::UnknownServerError));
}

namespace {

// Room, beyond the request's own time limit, for the thread's work around it: building its
// manager and handing the answer over.
constexpr int handOverMs = 1000;

} // namespace

Fetched fetch(QNetworkAccessManager &manager, const QByteArray &address, const QByteArray &form,
              qint64 maxBytes)
{
    const std::optional<QNetworkRequest> request = requestFor(address, !form.isNull());
    Fetched fetched;
    if (!request) {
        fetched.fault.kind = NetworkFault::BadAddress;
        return fetched;
    }
    const std::unique_ptr<QNetworkReply> reply(form.isNull() ? manager.get(*request)
                                                             : manager.post(*request, form));
    QNetworkReply *const pending = reply.get();
    pending->setReadBufferSize(replyBufferBytes);
    // The body is taken as it arrives and dropped at the first byte past the bound, whether the
    // server announced its length or not.
    QByteArray body;
    bool tooLarge = false;
    // Takes what has arrived, or gives up when `more` bytes would pass the bound.
    const auto take = [&body, &tooLarge, pending, maxBytes](qint64 more) {
        if (tooLarge)
            return;
        if (body.size() + more > maxBytes) {
            tooLarge = true;
            pending->abort();
        } else {
            body += pending->readAll();
        }
    };
    QObject::connect(pending, &QNetworkReply::metaDataChanged, pending, [&take, pending, maxBytes] {
        const QVariant announced = pending->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes)
            take(announced.toLongLong());
    });
    QObject::connect(pending, &QNetworkReply::readyRead, pending,
                     [&take, pending] { take(pending->bytesAvailable()); });
    const bool timedOut = !waitUntil(
        [pending, &tooLarge] { return tooLarge || pending->isFinished(); }, requestTimeoutMs());
    if (timedOut)
        reply->abort();
    if (!timedOut)
        take(pending->bytesAvailable());
    if (tooLarge) {
        fetched.fault = tooLargeFault(maxBytes);
        return fetched;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // An HTTP status without a network fault, or with only the fault that mirrors the status
    // (404 and the like), is an answer; anything else means no answer arrived whole.
    const bool answered = !timedOut && isAnswer(status, error);
    if (!answered) {
        fetched.fault = noAnswerFault(error, timedOut);
        return fetched;
    }
    fetched.status = status.toInt();
    fetched.body = body;
    return fetched;
}

EarlyFetch::EarlyFetch(const QByteArray &address, qint64 maxBytes)
    : thread_(QThread::create([this, address, maxBytes] {
          QNetworkAccessManager manager;
          NetworkPool::prepare(manager);
          fetched_ = fetch(manager, address, QByteArray(), maxBytes);
          answered_.store(true, std::memory_order_release);
          // Handed over before the manager is torn down, which takes a while of its own.
          QMetaObject::invokeMethod(
              &wakeUp_, [] {}, Qt::QueuedConnection);
      }))
{
    // No address, no request: a build without an update address sends nothing.
    if (address.isEmpty()) {
        fetched_.fault.kind = NetworkFault::BadAddress;
        answered_.store(true);
        return;
    }
    thread_->setObjectName(QStringLiteral("early fetch"));
    thread_->start();
}

EarlyFetch::~EarlyFetch()
{
    thread_->wait(); // returns at once for a thread never started
}

Fetched EarlyFetch::answer()
{
    if (!waitUntil([this] { return answered_.load(std::memory_order_acquire); },
                   requestTimeoutMs() + handOverMs)) {
        Fetched late;
        late.fault = noAnswerFault(QNetworkReply::NoError, true);
        return late;
    }
    return fetched_;
}

} // namespace inkturn
