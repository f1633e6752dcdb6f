// SPDX-License-Identifier: MIT
#include "client/fetch.h"

#include "base/blocking.h"
#include "base/settings.h"
#include "base/stop.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QUrl>

#include <memory>

namespace inkturn {
namespace {

QString describe(QNetworkReply::NetworkError error, bool timedOut)
{
    if (timedOut)
        return QStringLiteral("服务器在限定时间内没有应答");
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝连接");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器提前关闭了连接");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("连接超时");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("安全连接失败");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("服务器要求从https跳转到不安全的http，已拒绝");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("跳转次数过多");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("地址无效");
    default:
        return QStringLiteral("网络错误");
    }
}

} // namespace

QNetworkAccessManager &network()
{
    static QNetworkAccessManager *const manager = [] {
        // http_proxy, https_proxy and no_proxy on Linux, the desktop's settings elsewhere.
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        auto *created = new QNetworkAccessManager(QCoreApplication::instance());
        // Follow redirects, but never from https down to plain http.
        created->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return created;
    }();
    return *manager;
}

Fetched fetch(const QByteArray &address, const QByteArray &form)
{
    // Strict parsing leaves the percent-encoding as built; the request goes out byte for byte.
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    Fetched fetched;
    if (!url.isValid() || url.scheme().isEmpty()) {
        fetched.failure = QStringLiteral("地址无效");
        return fetched;
    }
    // After a stop nothing more goes out, and the request in flight is aborted.
    const QString stopped = QStringLiteral("已停止");
    if (stopRequested()) {
        fetched.failure = stopped;
        return fetched;
    }
    QNetworkRequest request(url);
    if (!form.isNull()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        // Qt re-sends a redirected POST as a GET without its body; the answer to such a redirect
        // is returned instead, as the refusal it is.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
    }
    const std::unique_ptr<QNetworkReply> reply(form.isNull() ? network().get(request)
                                                             : network().post(request, form));
    QNetworkReply *const pending = reply.get();
    const bool timedOut =
        !waitUntil([pending] { return pending->isFinished(); }, requestTimeoutMs());
    if (timedOut)
        reply->abort();
    if (timedOut && stopRequested()) {
        fetched.failure = stopped;
        return fetched;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // An HTTP status without a network fault, or with only the fault that mirrors the status
    // (404 and the like), is an answer; anything else means no answer arrived whole.
    const bool answered = !timedOut && status.isValid() &&
                          (error == QNetworkReply::NoError ||
                           (error >= QNetworkReply::ContentAccessDenied &&
                            error <= QNetworkReply::UnknownContentError) ||
                           (error >= QNetworkReply::InternalServerError &&
                            error <= QNetworkReply::UnknownServerError));
    if (!answered) {
        fetched.failure = describe(error, timedOut);
        return fetched;
    }
    fetched.status = status.toInt();
    fetched.body = reply->readAll();
    return fetched;
}

} // namespace inkturn
