// SPDX-License-Identifier: MIT
#include "app/legacyrun.h"

#include "base/blocking.h"
#include "base/log.h"
#include "base/progress.h"
#include "base/settings.h"
#include "base/state.h"
#include "base/stop.h"
#include "client/network.h"
#include "client/rate.h"
#include "reword/job.h"

#include <QCoreApplication>

#include <climits>
#include <map>

namespace inkturn {
namespace {

NetworkPool &pool()
{
    // The first call must come after the application object exists: instance() is null before
    // that, and the static keeps whatever was made then.
    static NetworkPool *const created = new NetworkPool(8, QCoreApplication::instance());
    return *created;
}

// One limiter per app ID and endpoint for the whole run: the rate is the service's.
RateLimiter &rateFor(const QString &pair)
{
    static std::map<QString, RateLimiter *> limiters;
    // A reference into the map: a new pair gets a null entry, and the assignment below fills that
    // entry itself.
    RateLimiter *&limiter = limiters[pair];
    if (!limiter) {
        const int qps = qEnvironmentVariableIntValue("INKTURN_QPS");
        // Only 1, 10 and 100 pass; unset, unreadable or other values, such as 5, become 0. Read
        // once per pair, when its limiter is made.
        limiter = new RateLimiter(qps == 1 || qps == 10 || qps == 100 ? qps : 0,
                                  QCoreApplication::instance());
    }
    return *limiter;
}

} // namespace

std::optional<QString> runLevel(int number, const QString &text)
{
    // Level 1 is index 0; a number of 0 would wrap to a huge index.
    const Level &level = levels().at(std::size_t(number - 1));
    logLine(QStringLiteral("选择了") + QString::fromUtf8(level.name));
    JobInput input;
    input.service = {appid, appseceret, base_url, defaultPairInForce()};
    input.limits.maxChars = maxChars();
    input.limits.timeoutMs = requestTimeoutMs();
    input.limits.pauseMs = pauseMs();
    input.chain = &level.chain();
    input.text = text;
    input.pool = &pool();
    // The key is left out, so changing only the secret keeps the same limiter.
    input.rate = &rateFor(appid + QLatin1Char(' ') + base_url);
    RewordJob job(input);
    QObject::connect(&job, &RewordJob::logged, [](const QString &line, LogKind kind) {
        (kind == LogKind::Failure ? logFailure : logLine)(line);
    });
    QObject::connect(&job, &RewordJob::progressed, [](const Progress &now) { report(now); });
    std::optional<JobResult> result;
    // Connected before start(), so even a job that finishes inside it leaves its result here.
    QObject::connect(&job, &RewordJob::finished, [&result](const JobResult &r) { result = r; });
    job.start();
    while (!result) {
        waitUntil([&result] { return result.has_value(); }, INT_MAX);
        // cancel() does not end the loop: the wait goes on until finished delivers a result, and a
        // stop still requested may cancel again.
        if (!result && stopRequested())
            job.cancel();
    }
    if (!result->ok())
        return std::nullopt;
    return result->text;
}

} // namespace inkturn
