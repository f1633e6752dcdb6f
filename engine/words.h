// SPDX-License-Identifier: MIT
// The live log's words for what a command tells: the window shows them as they are, and the
// command line takes them but where its terminal has no output box to point at.
#pragma once

#include "base/log.h"
#include "client/cachenotice.h"
#include "client/estimate.h"
#include "client/failure.h"
#include "reword/events.h"
#include "update/update.h"

#include <QString>

#include <vector>

namespace inkturn {

struct Overlap;

struct LogEntry {
    QString text;
    LogKind kind = LogKind::Progress;
};

// Why no answer arrived: "服务器拒绝连接", "服务器在限定时间内没有应答"…
[[nodiscard]] QString networkFaultText(const NetworkFault &fault);
// "中文>>>英文": a hop between two languages, by their names.
[[nodiscard]] QString routeText(const QString &from, const QString &to);
// What went wrong, without the hop it stopped.
[[nodiscard]] QString causeText(const Failure &failure);
// The line that says which hop it stopped, or nothing when it stopped before one.
[[nodiscard]] QString stoppedText(const Failure &failure);
// The whole failure: its cause, then the hop it stopped, a line each.
[[nodiscard]] QString failureText(const Failure &failure);
// What the line cache says of itself, as one sentence; where it is, in the window's words.
[[nodiscard]] QString cacheNoticeText(const CacheNotice &notice);
// "第1轮：改写3句，相同比例 40.0% → 12.5%".
[[nodiscard]] QString roundText(int round, int taken, double before, double after);
// What a guarded span is, as a reason: "数字", "外文词"…
[[nodiscard]] QString guardedText(GuardedSpan::Kind kind);
// "3句因数字或术语改变而保留原句": the sentences a run kept as they were.
[[nodiscard]] QString keptSummaryText(int kept);
// Why a kept sentence stayed: "两次翻译都改变了其中的数字，保留原句".
[[nodiscard]] QString keptReasonText(GuardedSpan::Kind kind);
// The version gate's verdict, as the log tells it.
[[nodiscard]] std::vector<LogEntry> gateEntries(const Judgement &judgement);
// The paragraphs the live log adds for one event, in order; none for a hop the chain keeps
// quiet.
[[nodiscard]] std::vector<LogEntry> logEntries(const JobEvent &event);

// "预计计费约3,986字符（9步，已缓存0行）": billed characters are those of every hop.
[[nodiscard]] QString estimateSummary(const CostEstimate &estimate);
// What the guard's second chain could add at most; nothing when it could add nothing.
[[nodiscard]] QString secondChainText(const CostEstimate &estimate);
// "第1步：约1,200字符", one for each hop.
[[nodiscard]] QStringList hopCharsTexts(const CostEstimate &estimate);
// What the cache spares: "共11行，第1步已有11行在译文缓存里；每一步只发送缓存里没有的行".
[[nodiscard]] QString cachedLinesText(const CostEstimate &estimate);
// The month's use of the user's own pair on this computer against the free characters.
[[nodiscard]] QString monthUseText(qint64 used, qint64 monthlyChars);
// "与原文连续13字以上相同：12.5%"
[[nodiscard]] QString overlapText(const Overlap &overlap);
// The result's length against the original's, in counted characters.
[[nodiscard]] QString lengthText(const Overlap &overlap);
// Where a share (in percent) stands against the target the user set: "已达到目标（不超过5.0%）"
// or "未达到目标（不超过5.0%）".
[[nodiscard]] QString targetText(double share, double target);
// A command whose every line came from the line cache: nothing sent, nothing billed.
[[nodiscard]] QString allFromCacheText();
// A pass that came back with no sentence better than before.
[[nodiscard]] QString nothingImprovedText();

} // namespace inkturn
