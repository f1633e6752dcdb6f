// SPDX-License-Identifier: MIT
#include "client/rate.h"

#include "base/blocking.h"
#include "base/log.h"
#include "base/progress.h"

#include <QElapsedTimer>

#include <algorithm>
#include <deque>
#include <map>

namespace inkturn {
namespace {

constexpr qint64 second = 1000 * 1000 * 1000; // in nanoseconds

struct PairRate {
    int perSecond = 0; // 0 until learned
    bool told = false;
    // When the answers of the last second arrived. The service counted each request before its
    // answer left, so a request sent a second after an answer arrived is a second after the
    // service counted the earlier one, whatever the network's delays.
    std::deque<qint64> answered;
};

struct Rates {
    Rates() { clock.start(); }
    QElapsedTimer clock; // monotonic
    // A map, not a hash: the waits let events through, and a nested command may add a pair
    // while a reference to another is held.
    std::map<QString, PairRate> pairs;
};

// Process-wide: the rate is the service's, learned once for the whole run.
Rates &rates()
{
    static Rates instance;
    return instance;
}

PairRate &recent(const QString &pair, qint64 now)
{
    PairRate &rate = rates().pairs[pair];
    while (!rate.answered.empty() && now - rate.answered.front() >= second)
        rate.answered.pop_front();
    return rate;
}

} // namespace

void awaitTurn(const QString &pair)
{
    for (;;) {
        const qint64 now = rates().clock.nsecsElapsed();
        PairRate &rate = recent(pair, now);
        if (rate.perSecond == 0 || int(rate.answered.size()) < rate.perSecond)
            return;
        const int waitMs = int((rate.answered.front() + second - now + 999999) / 1000000);
        if (!rate.told) {
            rate.told = true;
            logLine(QStringLiteral("翻译服务限制了请求频率，此后这个appid每秒最多发送%1个请求")
                        .arg(rate.perSecond));
        }
        reportPause(waitMs);
        waitUntil([] { return false; }, waitMs);
    }
}

void noteAnswered(const QString &pair)
{
    const qint64 now = rates().clock.nsecsElapsed();
    recent(pair, now).answered.push_back(now);
}

void noteRateRefusal(const QString &pair)
{
    PairRate &rate = recent(pair, rates().clock.nsecsElapsed());
    if (rate.perSecond == 0)
        rate.perSecond = std::max(1, int(rate.answered.size()));
}

} // namespace inkturn
