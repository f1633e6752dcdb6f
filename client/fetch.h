// SPDX-License-Identifier: MIT
// One blocking HTTP request, a GET or a form POST, on a given access manager, or a GET sent ahead
// on a thread of its own.
#pragma once

#include "client/failure.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QThread;

namespace inkturn {

// The largest translation answer taken: far above any real one, far below what hurts.
constexpr qint64 maxAnswerBytes = 16 * 1024 * 1024;

struct Fetched {
    int status = 0; // HTTP status; 0 when no complete answer arrived
    QByteArray body;
    NetworkFault fault; // why no complete answer arrived
};

[[nodiscard]] inline NetworkFault noAnswerFault(QNetworkReply::NetworkError error, bool timedOut)
{
    NetworkFault fault;
    fault.kind = NetworkFault::NoAnswer;
    fault.error = error;
    fault.timedOut = timedOut;
    return fault;
}
[[nodiscard]] inline NetworkFault tooLargeFault(qint64 bound)
{
    NetworkFault fault;
    fault.kind = NetworkFault::TooLarge;
    fault.bound = bound;
    return fault;
}
// Whether a finished reply carries an answer: an HTTP status without a network fault, or with only
// the fault that mirrors the status (404 and the like).
bool isAnswer(const QVariant &status, QNetworkReply::NetworkError error);
// How much a reply itself holds at most between two reads: the rest waits in the socket.
constexpr qint64 replyBufferBytes = 256 * 1024;

// Sends the address exactly as given (already percent-encoded) on the given manager, which must
// belong to the calling thread, and waits, within the request time limit, for the whole answer.
// With a form (not null), POSTs it to the address as application/x-www-form-urlencoded and does not
// follow redirects. Asks for the answer uncompressed and never inflates one. A body longer than
// maxBytes is cut off while it arrives and counts as a failure, so a server can neither fill the
// memory nor hold the program past the time limit.
Fetched fetch(QNetworkAccessManager &manager, const QByteArray &address, const QByteArray &form,
              qint64 maxBytes = maxAnswerBytes);

// One GET sent at once on a thread of its own, with an access manager of its own, so that what the
// network needs (the manager, its plugins, the connection) is set up while the caller builds
// something else. The request keeps the time limit of fetch().
class EarlyFetch {
public:
    explicit EarlyFetch(const QByteArray &address, qint64 maxBytes = maxAnswerBytes);
    ~EarlyFetch(); // waits for the thread
    EarlyFetch(const EarlyFetch &) = delete;
    EarlyFetch &operator=(const EarlyFetch &) = delete;

    // Waits for the answer as fetch() does, letting events through.
    Fetched answer();

private:
    QObject wakeUp_; // lives on the caller's thread; the answer's arrival is posted to it
    std::atomic<bool> answered_{false};
    Fetched fetched_; // written by the thread before answered_, read after
    std::unique_ptr<QThread> thread_;
};

} // namespace inkturn
