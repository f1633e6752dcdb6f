// SPDX-License-Identifier: MIT
#include "cli/runcosts.h"

#include "base/settings.h"
#include "cli/runshared.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "reword/levels.h"

namespace inkturn {

CostEstimate RunCosts::estimate(const QString &text) const
{
    return run_.engine.estimate(text, run_.level().chain());
}

std::optional<QString> RunCosts::monthUse() const
{
    const MonthCheck month = run_.engine.monthCheck(0);
    if (!month.applies)
        return std::nullopt;
    return monthUseText(month.used, month.allowance);
}

void RunCosts::warnIfOverMonth(const QString &text)
{
    // Estimated whether or not a warning can still come, as each text always was.
    const qint64 estimate = this->estimate(text).chars;
    // A text the cache answers whole sends nothing: no warning is due for it.
    if (warned_ || estimate == 0)
        return;
    const MonthCheck month = run_.engine.monthCheck(planned_ + estimate);
    if (!month.applies)
        return;
    planned_ = month.planned;
    if (!month.passes())
        return;
    warned_ = true;
    tell(QStringLiteral("警告：本机本月已用%1字符，这次预计约%2字符，将超过每月免费的%3字符，"
                        "超出部分会按量计费；仍继续运行。")
             .arg(month.used)
             .arg(month.planned)
             .arg(month.allowance));
}

} // namespace inkturn
