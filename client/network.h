// SPDX-License-Identifier: MIT
// The network a front end shares between its commands. Qt opens at most six connections to one
// host per access manager, so when more requests must be out at once (a fast tier and a distant
// service) further managers are opened, each with its own connections. A request is handed to Qt
// only when a connection is free for it: the rest wait here, where no time limit runs, rather than
// in Qt's queue, where their time limits would run out before they were sent.
#pragma once

#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

namespace inkturn {

class NetworkPool : public QObject {
    Q_OBJECT
public:
    // Enough for the fastest tier against a distant service: 48 connections to one host.
    static constexpr int defaultManagers = 8;
    // At most managers access managers, opened as the requests out need them.
    explicit NetworkPool(int managers = defaultManagers, QObject *parent = nullptr);
    ~NetworkPool() override;

    // Asks for a connection for owner. Returns true when one is free now: it is the owner's until
    // release(). Otherwise queues ready, which is called when one frees, unless owner is gone or
    // has released meanwhile. Kept-alive connections are handed out first.
    [[nodiscard]] bool take(QObject *owner, std::function<void()> ready);
    // Gives back owner's connection, or drops its place in the queue.
    void release(const QObject *owner);
    // Sends a GET, or a POST of form when it is not null, on the connection owner holds.
    QNetworkReply *send(const QObject *owner, const QNetworkRequest &request,
                        const QByteArray &form);

    // Connections Qt opens to one host per manager.
    static constexpr int connectionsPerManager = 6;

    // Prepares a manager as every request needs: the system's proxy, no redirect to plain http.
    static void prepare(QNetworkAccessManager &manager);

    int managers() const { return int(managers_.size()); }
    // Requests waiting for a connection.
    int waiting() const { return int(waiting_.size()); }

private:
    struct Manager {
        QNetworkAccessManager *manager;
        std::vector<const QObject *> holders; // at most connectionsPerManager
    };
    struct Waiting {
        QPointer<QObject> owner;
        std::function<void()> ready;
    };
    // A manager with a free connection, opened if need be; null when all are taken.
    Manager *freeManager();
    Manager *holding(const QObject *owner);
    void handOut();

    const int limit_;
    std::vector<Manager> managers_;
    std::deque<Waiting> waiting_;
    bool handingOut_ = false;
};

// The request for an address built and signed by the caller, to go out byte for byte, as a GET or,
// with a form, a POST; none when the address is not one. A POST follows no redirect. A GET that
// carries the user's text and signature follows one only when its sender allows it
// (QNetworkReply::redirectAllowed); any other GET follows redirects that keep https.
[[nodiscard]] std::optional<QNetworkRequest> requestFor(const QByteArray &address, bool withForm,
                                                        bool userText = false);

// "https://host:443": the scheme, host and port a request goes to. A request carrying the user's
// text follows a redirect only within its origin; https down to http leaves it.
[[nodiscard]] QString originOf(const QUrl &url);

// Sends on a pool (on the connection owner holds), or on a single manager given by the caller.
QNetworkReply *sendOn(NetworkPool *pool, const QObject *owner, QNetworkAccessManager *manager,
                      const QNetworkRequest &request, const QByteArray &form);

} // namespace inkturn
