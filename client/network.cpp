// SPDX-License-Identifier: MIT
#include "client/network.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QUrl>

#include <algorithm>

namespace inkturn {

NetworkPool::NetworkPool(int managers, QObject *parent)
    : QObject(parent), limit_(std::max(1, managers))
{
}

NetworkPool::~NetworkPool() = default;

void NetworkPool::prepare(QNetworkAccessManager &manager)
{
    // http_proxy, https_proxy and no_proxy on Linux, the desktop's settings elsewhere.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // Follow redirects, but never from https down to plain http.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

NetworkPool::Manager *NetworkPool::freeManager()
{
    // The first with room, so that the connections of the first managers are reused first.
    for (Manager &m : managers_)
        if (int(m.holders.size()) < connectionsPerManager)
            return &m;
    if (int(managers_.size()) == limit_)
        return nullptr;
    auto *manager = new QNetworkAccessManager(this);
    prepare(*manager);
    managers_.push_back({manager, {}});
    return &managers_.back();
}

NetworkPool::Manager *NetworkPool::holding(const QObject *owner)
{
    for (Manager &m : managers_)
        if (std::find(m.holders.begin(), m.holders.end(), owner) != m.holders.end())
            return &m;
    return nullptr;
}

bool NetworkPool::take(QObject *owner, std::function<void()> ready)
{
    if (holding(owner))
        return true;
    if (waiting_.empty()) {
        if (Manager *free = freeManager()) {
            free->holders.push_back(owner);
            return true;
        }
    }
    waiting_.push_back({owner, std::move(ready)});
    return false;
}

void NetworkPool::release(const QObject *owner)
{
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                  [owner](const Waiting &w) { return w.owner == owner; }),
                   waiting_.end());
    if (Manager *m = holding(owner)) {
        m->holders.erase(std::find(m->holders.begin(), m->holders.end(), owner));
        handOut();
    }
}

void NetworkPool::handOut()
{
    // A request handed a connection may end at once and give it back: the loop already running
    // hands it on.
    if (handingOut_)
        return;
    handingOut_ = true;
    while (!waiting_.empty()) {
        Manager *free = freeManager();
        if (!free)
            break;
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        if (!next.owner)
            continue;
        free->holders.push_back(next.owner.data());
        next.ready();
    }
    handingOut_ = false;
}

QNetworkReply *NetworkPool::send(const QObject *owner, const QNetworkRequest &request,
                                 const QByteArray &form)
{
    Manager *m = holding(owner);
    if (!m) { // not asked for: sent beside the others rather than lost
        m = freeManager();
        if (!m)
            m = &managers_.front();
    }
    QNetworkAccessManager *const manager = m->manager;
    return form.isNull() ? manager->get(request) : manager->post(request, form);
}

std::optional<QNetworkRequest> requestFor(const QByteArray &address, bool withForm, bool userText)
{
    // Strict parsing leaves the percent-encoding as built; the request goes out byte for byte.
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    QNetworkRequest request(url);
    // Unasked, Qt offers gzip and inflates what comes back before the caller's bound can see it,
    // so a small compressed answer could fill the memory. With the identity encoding asked for,
    // Qt inflates nothing, and the bound counts the bytes as they arrive.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    if (withForm) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        // Qt re-sends a redirected POST as a GET without its body; the answer to such a redirect
        // is taken instead, as the refusal it is.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
    } else if (userText) {
        // The text and its signature go to the endpoint's server and nowhere else.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    return request;
}

QString originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower() +
           QLatin1Char(':') + QString::number(port);
}

QNetworkReply *sendOn(NetworkPool *pool, const QObject *owner, QNetworkAccessManager *manager,
                      const QNetworkRequest &request, const QByteArray &form)
{
    if (pool)
        return pool->send(owner, request, form);
    return form.isNull() ? manager->get(request) : manager->post(request, form);
}

} // namespace inkturn
