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
// How long a send is remembered after it stopped counting: a refusal that comes back later than
// this (past any time limit) is weighed against fewer sends than went out around it.
constexpr qint64 historyMs = 60 * second;
// How much earlier or later than another a request may reach the service, sent at the same time.
constexpr qint64 delaySpreadMs = 250;

} // namespace

RateLimiter::RateLimiter(int qps, QObject *parent)
    : QObject(parent), perSecond_(std::max(0, qps)), peak_(perSecond_), marginMs_(startMarginMs)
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
    // answer, less the shortest trip, and never sooner than a second after this one left. Only
    // translations' trips are taken: a refusal comes back at once, without the time the service
    // spends translating, and would hold every slot that much longer.
    if (sent.answeredAt < 0)
        return std::numeric_limits<qint64>::max();
    const qint64 trip = std::max<qint64>(0, shortestTrip_);
    return std::max(sent.at, sent.answeredAt - trip) + second + marginMs_;
}

int RateLimiter::recentSends(qint64 now)
{
    while (!sends_.empty() && sends_.front().at < now - historyMs && freedAt(sends_.front()) <= now)
        sends_.pop_front();
    return int(std::count_if(sends_.begin(), sends_.end(),
                             [this, now](const Sent &sent) { return freedAt(sent) > now; }));
}

std::deque<RateLimiter::Sent>::iterator RateLimiter::outOf(const QObject *owner)
{
    return std::find_if(sends_.begin(), sends_.end(), [owner](const Sent &sent) {
        return sent.owner == owner && sent.answeredAt < 0;
    });
}

void RateLimiter::ended(const QObject *owner, qint64 now)
{
    const auto out = outOf(owner);
    if (out != sends_.end()) {
        out->answeredAt = now;
        out->owner = nullptr;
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
        sends_.push_back({owner, now}); // weighed against the first refusal
        return true;
    }
    if (recentSends(now) >= perSecond_)
        tryMore(now);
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
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                  [owner](const Waiting &w) { return w.owner == owner; }),
                   waiting_.end());
    ended(owner, clock_.elapsed());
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
    const auto out = outOf(owner);
    if (out != sends_.end()) {
        const qint64 trip = now - out->at;
        shortestTrip_ = shortestTrip_ < 0 ? trip : std::min(shortestTrip_, trip);
    }
    ended(owner, now);
}

void RateLimiter::refused(const QObject *owner)
{
    const qint64 now = clock_.elapsed();
    const auto out = outOf(owner);
    const qint64 sentAt = out == sends_.end() ? now : out->at;
    if (out != sends_.end())
        sends_.erase(out); // the service counts only what it accepts
    // What the service accepted in the second before this request arrived, by the time they were
    // sent: those answered, and those still out, which are refused in turn if over the rate (and
    // each refusal takes one off). Sent after it, they came in a second that had room for them.
    // The second is widened by the spread of the network's delays (a first request waits for its
    // connection, a later one goes on a kept one): counted short, the rate would drop far below
    // the service's for one request that merely arrived early.
    const int accepted = int(std::count_if(sends_.begin(), sends_.end(), [sentAt](const Sent &s) {
        return s.at > sentAt - second - delaySpreadMs;
    }));
    const int around = std::max(lowestTier, accepted);
    if (perSecond_ == 0 || sentAt <= learnedAt_) {
        // The first refusal, or another of the burst sent before the rate was known: each one
        // in comes closer to what the service took.
        perSecond_ = peak_ = perSecond_ == 0 ? around : std::min(peak_, around);
        if (!learned_)
            learnedAt_ = now;
        learned_ = true;
    } else if (around < perSecond_) {
        perSecond_ = around; // others take part of the rate now: tried upward again later
    } else {
        marginMs_ = std::min(maxMarginMs, marginMs_ + marginStepMs);
    }
    if (trying_) // the rate tried was too high: try again later
        spellMs_ = std::min(longestSpellMs, spellMs_ * 2);
    trying_ = false;
    quietSince_ = now;
    if (!waiting_.empty()) {
        releaser_.stop();
        scheduleRelease(now);
    }
}

void RateLimiter::tryMore(qint64 now)
{
    // Up to the rate named or first learned: what another program took of the pair's rate for a
    // while, or a second miscounted, is given back this way.
    if (perSecond_ == 0 || perSecond_ >= peak_ || now - quietSince_ < spellMs_)
        return;
    if (trying_) // the last rate tried held
        spellMs_ = quietSpellMs;
    ++perSecond_;
    trying_ = true;
    quietSince_ = now;
}

void RateLimiter::release()
{
    const qint64 now = clock_.elapsed();
    while (!waiting_.empty()) {
        if (recentSends(now) >= perSecond_)
            tryMore(now);
        if (recentSends(now) >= perSecond_)
            break;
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
    if (recentSends(now) < perSecond_) {
        releaser_.start(0);
        return;
    }
    qint64 due = std::numeric_limits<qint64>::max();
    for (const Sent &sent : sends_)
        if (freedAt(sent) > now)
            due = std::min(due, freedAt(sent));
    if (perSecond_ > 0 && perSecond_ < peak_)
        due = std::min(due, quietSince_ + spellMs_);
    if (due == std::numeric_limits<qint64>::max())
        return; // every counted request is still out: its answer schedules the release
    releaser_.start(int(std::max<qint64>(0, due - now)));
}

} // namespace inkturn
