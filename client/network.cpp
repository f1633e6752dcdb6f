// SPDX-License-Identifier: MIT
#include "client/network.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>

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

QNetworkReply *NetworkPool::send(const QNetworkRequest &request, const QByteArray &form)
{
    auto chosen = std::find_if(managers_.begin(), managers_.end(),
                               [](const Manager &m) { return m.out < connectionsPerManager; });
    if (chosen == managers_.end() && int(managers_.size()) < limit_) {
        auto *manager = new QNetworkAccessManager(this);
        prepare(*manager);
        managers_.push_back({manager});
        chosen = managers_.end() - 1;
    }
    if (chosen == managers_.end())
        chosen = std::min_element(managers_.begin(), managers_.end(),
                                  [](const Manager &a, const Manager &b) { return a.out < b.out; });
    QNetworkAccessManager *const manager = chosen->manager;
    ++chosen->out;
    QNetworkReply *const reply =
        form.isNull() ? manager->get(request) : manager->post(request, form);
    // Counted until the reply is gone, aborted or not; the manager outlives its replies.
    connect(reply, &QObject::destroyed, this, [this, manager] {
        for (Manager &m : managers_)
            if (m.manager == manager)
                --m.out;
    });
    return reply;
}

QNetworkReply *sendOn(NetworkPool *pool, QNetworkAccessManager *manager,
                      const QNetworkRequest &request, const QByteArray &form)
{
    if (pool)
        return pool->send(request, form);
    return form.isNull() ? manager->get(request) : manager->post(request, form);
}

} // namespace inkturn
