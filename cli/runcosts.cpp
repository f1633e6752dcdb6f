// SPDX-License-Identifier: MIT
#include "cli/runcosts.h"

#include "base/settings.h"
#include "cli/runshared.h"
#include "client/linecache.h"
#include "reword/levels.h"

#include <QDateTime>

namespace inkturn {

CostEstimate RunCosts::estimate(const QString &text) const
{
    return estimateCost(text, hopPairs(run_.level().chain()), run_.service.endpoint,
                        run_.settings.maxChars, run_.cache);
}

std::optional<QString> RunCosts::monthUse() const
{
    if (run_.service.shared || !run_.cache)
        return std::nullopt;
    return monthUseText(run_.cache->monthUsage(run_.service.appid, QDateTime::currentDateTime()),
                        run_.settings.monthlyChars);
}

void RunCosts::warnIfOverMonth(const QString &text)
{
    // Estimated whether or not a warning can still come, as each text always was.
    const qint64 estimate = this->estimate(text).chars;
    if (warned_ || run_.service.shared || !run_.cache)
        return;
    planned_ += estimate;
    const qint64 used = run_.cache->monthUsage(run_.service.appid, QDateTime::currentDateTime());
    if (used + planned_ <= run_.settings.monthlyChars)
        return;
    warned_ = true;
    tell(QStringLiteral("警告：本机本月已用%1字符，这次预计约%2字符，将超过每月免费的%3字符，"
                        "超出部分会按量计费；仍继续运行。")
             .arg(used)
             .arg(planned_)
             .arg(run_.settings.monthlyChars));
}

} // namespace inkturn
