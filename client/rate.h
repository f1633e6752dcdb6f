// SPDX-License-Identifier: MIT
// The request rate the service allows one app ID. Unless the user named the tier, it is learned
// from the first refusal for rate (54003): until then requests go out as they come; from then on
// no more go out in any second than the service accepted in the second before that refusal, and at
// least one. Requests that must wait are queued and released by a timer, in the order they came.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

namespace inkturn {

class RateLimiter : public QObject {
    Q_OBJECT
public:
    // qps: the tier's requests a second when known (1, 10, 100); 0 learns it.
    explicit RateLimiter(int qps = 0, QObject *parent = nullptr);

    // 0 until known.
    int perSecond() const { return perSecond_; }

    // Asks for a turn to send one request. Returns true when the request may go out now (its send
    // is counted at once); otherwise queues send, which a timer calls when the turn comes, unless
    // owner is gone or has withdrawn meanwhile.
    [[nodiscard]] bool take(QObject *owner, std::function<void()> send);
    // Drops owner's queued turns; a request of its own out is taken as ended now.
    void withdraw(const QObject *owner);
    // True once: for the first request a learned rate held back, whose owner says so in its log.
    [[nodiscard]] bool firstHold();

    // The service answered owner's request without refusing it for its rate.
    void answered(const QObject *owner);
    // The service refused owner's request for its rate. The first refusal sets the rate when
    // unknown; a later one means the sends were too close, and they are spaced a little wider.
    void refused(const QObject *owner);

    // Widest extra spacing between a send and the one a second later.
    static constexpr int maxMarginMs = 1000;

private:
    struct Waiting {
        QPointer<QObject> owner;
        std::function<void()> send;
    };
    struct Sent {
        const QObject *owner; // until its answer came
        qint64 at;
        qint64 answeredAt = -1;
    };
    // When a send stops counting: a second after the service counted it, which was no later
    // than its answer left, half the shortest round trip before it arrived. Until then it counts.
    qint64 freedAt(const Sent &sent) const;
    // Sends that count at the given time.
    int recentSends(qint64 now);
    void ended(const QObject *owner, qint64 now);
    void release();
    void scheduleRelease(qint64 now);

    int perSecond_ = 0;
    bool held_ = false; // a request was held back since the rate became known
    bool told_ = false;
    bool learned_ = false; // from a refusal, not given
    int marginMs_;
    QElapsedTimer clock_;
    qint64 shortestTrip_ = -1;   // ms from a send to its answer, the shortest seen
    std::deque<Sent> sends_;     // the requests that still count, in the order they went out
    std::deque<qint64> answers_; // when the accepted answers of the last second arrived, in ms
    std::deque<Waiting> waiting_;
    QTimer releaser_;
};

} // namespace inkturn
