// SPDX-License-Identifier: MIT
#include "client/rate.h"

#include <algorithm>
#include <limits>

namespace inkturn {
namespace {

constexpr qint64 second = 1000; // in ms
// Room for a next request that travels faster than the shortest trip seen.
constexpr int startMarginMs = 20;
constexpr int marginStepMs = 50;

} // namespace

RateLimiter::RateLimiter(int qps, QObject *parent)
    : QObject(parent), perSecond_(std::max(0, qps)), marginMs_(startMarginMs)
{
    clock_.start();
    releaser_.setSingleShot(true);
    releaser_.setTimerType(Qt::PreciseTimer);
    connect(&releaser_, &QTimer::timeout, this, &RateLimiter::release);
}

qint64 RateLimiter::freedAt(const Sent &sent) const
{
    // The service counted the request between its send and its answer; the next request arrives
    // no sooner than half the shortest trip after its send. So it may leave a second after the
    // answer, less the shortest trip, and never sooner than a second after this one left.
    if (sent.answeredAt < 0)
        return std::numeric_limits<qint64>::max();
    const qint64 trip = std::max<qint64>(0, shortestTrip_);
    return std::max(sent.at, sent.answeredAt - trip) + second + marginMs_;
}

int RateLimiter::recentSends(qint64 now)
{
    int counted = 0;
    for (auto it = sends_.begin(); it != sends_.end();) {
        if (freedAt(*it) <= now) {
            it = sends_.erase(it);
        } else {
            ++counted;
            ++it;
        }
    }
    return counted;
}

void RateLimiter::ended(const QObject *owner, qint64 now)
{
    for (Sent &sent : sends_) {
        if (sent.owner != owner || sent.answeredAt >= 0)
            continue;
        sent.answeredAt = now;
        sent.owner = nullptr;
        const qint64 trip = now - sent.at;
        shortestTrip_ = shortestTrip_ < 0 ? trip : std::min(shortestTrip_, trip);
        break;
    }
    if (!waiting_.empty()) {
        releaser_.stop(); // a turn may have come sooner than planned
        scheduleRelease(now);
    }
}

bool RateLimiter::take(QObject *owner, std::function<void()> send)
{
    const qint64 now = clock_.elapsed();
    if (perSecond_ == 0) {
        sends_.push_back({owner, now}); // remembered for the rate learned later
        return true;
    }
    if (waiting_.empty() && recentSends(now) < perSecond_) {
        sends_.push_back({owner, now});
        return true;
    }
    held_ = true;
    waiting_.push_back({owner, std::move(send)});
    scheduleRelease(now);
    return false;
}

void RateLimiter::withdraw(const QObject *owner)
{
    ended(owner, clock_.elapsed());
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                  [owner](const Waiting &w) { return w.owner == owner; }),
                   waiting_.end());
}

bool RateLimiter::firstHold()
{
    // A rate the user named is no news to them.
    if (told_ || !held_ || !learned_)
        return false;
    told_ = true;
    return true;
}

void RateLimiter::answered(const QObject *owner)
{
    const qint64 now = clock_.elapsed();
    ended(owner, now);
    answers_.push_back(now);
    while (!answers_.empty() && now - answers_.front() >= second)
        answers_.pop_front();
}

void RateLimiter::refused(const QObject *owner)
{
    const qint64 now = clock_.elapsed();
    ended(owner, now);
    while (!answers_.empty() && now - answers_.front() >= second)
        answers_.pop_front();
    if (perSecond_ == 0) {
        perSecond_ = std::max(1, int(answers_.size()));
        learned_ = true;
    } else
        marginMs_ = std::min(maxMarginMs, marginMs_ + marginStepMs);
}

void RateLimiter::release()
{
    const qint64 now = clock_.elapsed();
    while (!waiting_.empty() && recentSends(now) < perSecond_) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        if (!next.owner)
            continue;
        sends_.push_back({next.owner.data(), now});
        next.send(); // may queue or withdraw more: the loop reads the queue afresh
    }
    if (!waiting_.empty())
        scheduleRelease(now);
}

void RateLimiter::scheduleRelease(qint64 now)
{
    if (releaser_.isActive() || waiting_.empty())
        return;
    recentSends(now);
    qint64 due = std::numeric_limits<qint64>::max();
    for (const Sent &sent : sends_)
        due = std::min(due, freedAt(sent));
    if (due == std::numeric_limits<qint64>::max())
        return; // every counted request is still out: its answer schedules the release
    releaser_.start(int(std::max<qint64>(0, due - now)));
}

} // namespace inkturn
