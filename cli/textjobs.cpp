// SPDX-License-Identifier: MIT
#include "cli/textjobs.h"

#include "base/settings.h"
#include "cli/runshared.h"
#include "cli/sourcesoption.h"
#include "cli/terminalprogress.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "reword/roundsjob.h"
#include "reword/sentencesjob.h"

#include <QDir>

namespace inkturn {
namespace {

// What a job tells, in the terminal's words: the log's, but that a chain's end does not point at
// an output box, and where the cache is names the options instead of the window's menu.
std::vector<LogEntry> terminalEntries(const JobEvent &event)
{
    if (event.kind == JobEvent::Completed)
        return {{QString::fromUtf8(event.chain->done)}};
    if (event.kind == JobEvent::CacheSaid && event.notice.kind == CacheNotice::Where)
        return {{QStringLiteral("译文已逐行缓存在%1，相同的句子以后不再发送；要清空，请删除该文件，"
                                "要关闭，请用--no-cache或设置INKTURN_CACHE=0。")
                     .arg(QDir::toNativeSeparators(event.notice.path))}};
    return logEntries(event);
}

} // namespace

TextJobs::TextJobs(RunShared &run) : run_(run), costs_(run) {}

void TextJobs::reword(int group, const QString &text, const Done &given,
                      const std::optional<ChosenLines> &some)
{
    // With sources, a result also says how much of it still matches them.
    const Done done = run_.sources ? withSources(group, text, given) : given;
    if (text.isEmpty()) {
        JobResult empty;
        empty.failure = {Failure::Input, Failure::EmptyText};
        run_.fail(group, causeText(empty.failure));
        done(empty, QString(), std::nullopt);
        return;
    }
    if (some) {
        rewordSome(group, text, *some, done);
        return;
    }
    if (run_.sources && run_.sources->onlyMatching()) {
        rewordMatching(group, text, done);
        return;
    }
    costs_.warnIfOverMonth(text);
    if (run_.options.verbose)
        run_.log.write(group, QStringLiteral("选择了") + QString::fromUtf8(run_.level().name),
                       LogKind::Progress);
    run_.status.textAdded();
    const auto wire = [this, group, text, done](RewordJob &started) {
        RewordJob *const job = &started;
        // The hops' texts are the window's log; on the command line only when asked for.
        QObject::connect(job, &RewordJob::happened,
                         [this, group](const JobEvent &event) { tell(group, event); });
        QObject::connect(job, &RewordJob::progressed,
                         [this, job](const Progress &now) { run_.status.progressed(job, now); });
        QObject::connect(job, &RewordJob::finished,
                         [this, job, group, text, done](const JobResult &result) {
                             job->deleteLater();
                             run_.status.textEnded(job, result.ok());
                             levelDone(group, text, result, done);
                         });
    };
    startInTurn(
        [this, text, wire] { run_.engine.startJob(run_.level().chain(), text, nullptr, wire); });
}

// The level's result, its summary, or its rounds when they were asked for.
void TextJobs::levelDone(int group, const QString &text, const JobResult &result, const Done &done)
{
    QString summary;
    if (result.ok()) {
        const Overlap overlap = measureOverlap(text, result.text, run_.settings.runChars);
        if (run_.options.verbose)
            run_.log.write(group, overlapText(overlap) + QStringLiteral("　") + lengthText(overlap),
                           LogKind::Progress);
        if (run_.options.rounds) {
            runRounds(group, text, result, overlap, done);
            return;
        }
        summary = summaryOf(result, overlap.percent(), std::nullopt, text);
    } else {
        run_.anyFailed = true;
        // Without the hops' lines, a failure's lines are one line.
        if (!run_.options.verbose)
            run_.log.write(
                group, failureText(result.failure).replace(QLatin1Char('\n'), QStringLiteral("；")),
                LogKind::Failure);
    }
    done(result, summary, std::nullopt);
    jobEnded();
}

// What a job tells: the hops' texts only when asked for, with failures too when failuresAlways;
// where the cache keeps the user's lines is said once, asked or not, and the cache's faults were
// told as they happened.
void TextJobs::tell(int group, const JobEvent &event, bool failuresAlways)
{
    const bool cacheSaid = event.kind == JobEvent::CacheSaid;
    if (cacheSaid && run_.cacheNotices.contains(cacheNoticeText(event.notice)))
        return;
    const bool where = cacheSaid && !event.notice.fault();
    for (const LogEntry &entry : terminalEntries(event))
        if (run_.options.verbose || where || (failuresAlways && entry.kind == LogKind::Failure))
            run_.log.write(group, entry.text, entry.kind);
}

// The text's summary, with the target: the rounds' when they ran, else INKTURN_TARGET_SHARE;
// what another round would send when the target is not met.
QString TextJobs::summaryOf(const JobResult &result, double share, std::optional<double> after,
                            const QString &original, bool changedNothing) const
{
    TextSummary parts;
    parts.sharePercent = share;
    parts.afterRoundsPercent = after;
    parts.targetPercent =
        run_.options.rounds ? run_.options.rounds->target : run_.settings.targetShare;
    if (after.value_or(share) > *parts.targetPercent)
        parts.roundChars = RoundsJob::estimateRound(original, result.text, run_.settings.runChars,
                                                    run_.engine.keepsReferences());
    parts.roundsChangedNothing = changedNothing;
    parts.requests = result.requests;
    if (result.charsSent > 0)
        parts.billedChars = result.charsSent;
    if (result.cachedLines > 0)
        parts.cachedLines = result.cachedLines;
    parts.keptSentences = int(result.kept.size());
    return summaryLine(parts);
}

// The level's result goes round the round chains, sentence by sentence where it still matches;
// the text's job counts as running until the rounds end.
void TextJobs::runRounds(int group, const QString &original, const JobResult &level,
                         const Overlap &levelOverlap, const Done &done)
{
    // As the window's rounds: their lines are cached and their characters in the month's use.
    const auto wire = [this, group, original, level, levelOverlap, done](RoundsJob &started) {
        RoundsJob *const job = &started;
        QObject::connect(job, &RoundsJob::happened,
                         [this, group](const JobEvent &event) { tell(group, event, true); });
        QObject::connect(
            job, &RoundsJob::finished,
            [this, job, group, original, level, levelOverlap, done](const RoundsResult &rounds) {
                job->deleteLater();
                // A failed round leaves the last whole round's text, still a result.
                if (!rounds.ok()) {
                    run_.anyFailed = true;
                    run_.log.write(group,
                                   QStringLiteral("改写仍相同的句子未完成，保留第%1轮后的结果")
                                       .arg(rounds.rounds),
                                   LogKind::Failure);
                }
                if (run_.options.verbose)
                    run_.log.write(group,
                                   QStringLiteral("%1轮后：").arg(rounds.rounds) +
                                       overlapText(rounds.after) + QStringLiteral("　") +
                                       lengthText(rounds.after),
                                   LogKind::Progress);
                JobResult result = level;
                result.text = rounds.text;
                result.requests += rounds.requests;
                result.charsSent += rounds.charsSent;
                result.cachedLines += rounds.cachedLines;
                // A round that ended whole with the text as it was found nothing to improve.
                const bool changedNothing = rounds.ok() && rounds.text == level.text;
                done(result,
                     summaryOf(result, levelOverlap.percent(), rounds.after.percent(), original,
                               changedNothing),
                     RoundsFields{rounds.after.percent(), rounds.rounds});
                jobEnded();
            });
    };
    run_.engine.startRounds(original, level.text, nullptr, wire, *run_.options.rounds);
}

void TextJobs::startInTurn(const std::function<void()> &start)
{
    ++run_.running;
    if (run_.service.shared && run_.running > 1) {
        waiting_.push_back(start);
        return;
    }
    start();
}

void TextJobs::jobEnded()
{
    --run_.running;
    if (!waiting_.empty()) {
        const std::function<void()> next = std::move(waiting_.front());
        waiting_.pop_front();
        next();
    }
    run_.quitIfIdle();
}

TextJobs::Done TextJobs::withSources(int group, const QString &text, const Done &done)
{
    return [this, group, text, done](const JobResult &result, const QString &summary,
                                     const std::optional<RoundsFields> &rounds) {
        if (result.ok()) {
            run_.log.write(group, run_.sources->changeLine(text, result.text), LogKind::Progress);
            QVector<QPair<QString, QString>> kept;
            for (const KeptSentence &sentence : result.kept)
                kept.append({sentence.text, keptReasonText(sentence.guarded)});
            run_.sources->keepForReport(text, result.text, kept);
        }
        done(result, summary, rounds);
    };
}

SentencesInput TextJobs::sentencesInput(const QString &text) const
{
    // The engine fills in the pair, the limits, the network, the rate and the cache.
    SentencesInput input;
    input.chain = &run_.level().chain();
    input.text = text;
    return input;
}

// --only-matching: only the sentences holding a passage of a source are sent.
void TextJobs::rewordMatching(int group, const QString &text, const Done &done)
{
    SentencesInput input = sentencesInput(text);
    // Without --target or --rounds every matching sentence goes round once, whatever the share.
    input.targetPercent = run_.options.rounds ? run_.options.rounds->target : -1;
    input.maxRounds = run_.options.rounds ? run_.options.rounds->rounds : 0;
    const std::optional<RoundsPlan> plan = run_.options.rounds;
    const SourcesOption &sources = *run_.sources;
    runSentences(group, sources.matchingInput(std::move(input)), done,
                 [plan, &sources](const SentencesResult &sent) {
                     QString summary = SourcesOption::matchingSummary(sent, plan.has_value());
                     if (plan)
                         summary += sources.targetLine(sent, *plan);
                     return summary;
                 });
}

// --only-lines: only the sentences of the chosen lines are sent, once.
void TextJobs::rewordSome(int group, const QString &text, const ChosenLines &some, const Done &done)
{
    SentencesInput input = sentencesInput(text);
    input.ranges = some.stretches;
    const QString ranges = run_.options.onlyLinesText;
    const bool paragraphs = some.paragraphs;
    runSentences(group, std::move(input), done, [ranges, paragraphs](const SentencesResult &sent) {
        return onlyLinesSummary(sent, ranges, paragraphs);
    });
}

void TextJobs::runSentences(int group, SentencesInput input, const Done &done,
                            const std::function<QString(const SentencesResult &)> &summary)
{
    run_.status.textAdded();
    const auto wire = [this, group, done, summary](SentencesJob &started) {
        SentencesJob *const job = &started;
        QObject::connect(job, &SentencesJob::happened,
                         [this, group](const JobEvent &event) { tell(group, event); });
        QObject::connect(job, &SentencesJob::progressed,
                         [this, job](const Progress &now) { run_.status.progressed(job, now); });
        QObject::connect(
            job, &SentencesJob::finished,
            [this, job, group, done, summary](const SentencesResult &sent) {
                job->deleteLater();
                run_.status.textEnded(job, sent.ok());
                if (!sent.ok())
                    run_.fail(
                        group,
                        failureText(sent.failure).replace(QLatin1Char('\n'), QStringLiteral("；")));
                done(SourcesOption::asJobResult(sent), sent.ok() ? summary(sent) : QString(),
                     std::nullopt);
                jobEnded();
            });
    };
    startInTurn([this, input = std::move(input), wire] {
        run_.engine.startSentences(input, nullptr, wire);
    });
}

} // namespace inkturn
