// SPDX-License-Identifier: MIT
// The request rate the service allows one app ID. Unless the user named the tier, it is learned
// from refusals for rate (54003): until the first, requests go out as they come; at each, the rate
// becomes what the service accepted in the second around the refused request, counted by send, so
// that a refusal that comes back before any translation (the service refuses at once and
// translates slowly) still counts the translations on their way. Never below the lowest tier. A
// rate lowered by later refusals is tried one higher after each quiet spell, up to the rate first
// learned (or named). Requests that must wait are queued and released by a timer, in the order
// they came.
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
    // The service refused owner's request for its rate; the service did not count it. The rate
    // becomes what was accepted around it when that is less (or the rate was unknown); otherwise
    // the sends were too close, and they are spaced a little wider, up to maxMarginMs.
    void refused(const QObject *owner);

    // The lowest tier's rate: never learned lower.
    static constexpr int lowestTier = 1;
    // Widest extra spacing between a send and the one a second later.
    static constexpr int maxMarginMs = 200;
    // No refusal this long while requests waited for their turn: one more a second is tried.
    static constexpr int quietSpellMs = 10000;
    // A tried rate refused at once doubles the next spell, up to this.
    static constexpr int longestSpellMs = 160000;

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
    // than its answer left, the shortest translation's trip before it arrived. Until then it
    // counts.
    qint64 freedAt(const Sent &sent) const;
    // Sends that count at the given time; forgets those no refusal can still be weighed against.
    int recentSends(qint64 now);
    // The owner's send still out, or end().
    std::deque<Sent>::iterator outOf(const QObject *owner);
    void ended(const QObject *owner, qint64 now);
    void tryMore(qint64 now);
    void release();
    void scheduleRelease(qint64 now);

    int perSecond_ = 0;
    int peak_;              // the rate named or first learned: never tried beyond
    qint64 learnedAt_ = -1; // when the first refusal came
    bool held_ = false;     // a request was held back since the rate became known
    bool told_ = false;
    bool learned_ = false; // from a refusal, not given
    int marginMs_;
    QElapsedTimer clock_;
    qint64 shortestTrip_ = -1; // ms from a send to its translation, the shortest seen
    qint64 quietSince_ = 0;    // the last refusal, or the last rate tried
    int spellMs_ = quietSpellMs;
    bool trying_ = false; // a rate one higher is being tried
    // The sends not refused, in the order they went out: those that still count, and those of the
    // last minute, against which a refusal is weighed.
    std::deque<Sent> sends_;
    std::deque<Waiting> waiting_;
    QTimer releaser_;
};

} // namespace inkturn
