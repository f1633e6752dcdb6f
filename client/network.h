// SPDX-License-Identifier: MIT
// The network a front end shares between its commands. Qt opens at most six connections to one
// host per access manager, so when more requests must be out at once (a fast tier and a distant
// service) further managers are opened, each with its own connections.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace inkturn {

class NetworkPool : public QObject {
    Q_OBJECT
public:
    // Enough for the fastest tier against a distant service: 48 connections to one host.
    static constexpr int defaultManagers = 8;
    // At most managers access managers, opened as the requests out need them.
    explicit NetworkPool(int managers = defaultManagers, QObject *parent = nullptr);
    ~NetworkPool() override;

    // Sends a GET, or a POST of form when it is not null, on the manager with a free connection
    // (the first one that has, so that kept-alive connections are reused first).
    QNetworkReply *send(const QNetworkRequest &request, const QByteArray &form);

    // Connections Qt opens to one host per manager.
    static constexpr int connectionsPerManager = 6;

    // Prepares a manager as every request needs: the system's proxy, no redirect to plain http.
    static void prepare(QNetworkAccessManager &manager);

    int managers() const { return int(managers_.size()); }

private:
    struct Manager {
        QNetworkAccessManager *manager;
        int out = 0; // requests sent and not yet finished
    };
    const int limit_;
    std::vector<Manager> managers_;
};

// Sends on a pool, or on a single manager given by the caller.
QNetworkReply *sendOn(NetworkPool *pool, QNetworkAccessManager *manager,
                      const QNetworkRequest &request, const QByteArray &form);

} // namespace inkturn
