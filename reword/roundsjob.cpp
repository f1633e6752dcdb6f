// SPDX-License-Identifier: MIT
#include "reword/roundsjob.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <map>

namespace inkturn {

RoundsJob::RoundsJob(RoundsInput input, QObject *parent)
    : QObject(parent), input_(std::move(input)), text_(input_.result, input_.keepReferences)
{
    result_.text = input_.result;
}

RoundsJob::~RoundsJob()
{
    for (Group &group : groups_)
        if (group.job && !group.ended) {
            group.job->disconnect(this);
            group.job->cancel();
            delete group.job;
        }
}

void RoundsJob::start()
{
    if (started_)
        return;
    started_ = true;
    result_.before = measureOverlap(input_.original, input_.result, input_.runChars);
    result_.after = result_.before;
    // Nothing to do still ends by the signal, after the caller has connected to it.
    if (input_.maxRounds <= 0 || result_.before.percent() <= input_.targetPercent || !startRound())
        QTimer::singleShot(0, this, [this] { finish(); });
}

void RoundsJob::cancel()
{
    if (!started_ || done_ || cancelled_)
        return;
    cancelled_ = true;
    for (Group &group : groups_)
        if (group.job && !group.ended)
            group.job->cancel();
}

bool RoundsJob::startRound()
{
    const Overlap now = measureOverlap(input_.original, text_.text(), input_.runChars);
    const std::vector<int> flagged = text_.flagged(now);
    if (flagged.empty())
        return false;
    // One job a chain: each sentence goes round the next chain it has not been round yet.
    std::map<int, std::vector<int>> byChain;
    for (int sentence : flagged)
        byChain[text_.nextChain(sentence)].push_back(sentence);
    groups_.clear();
    for (auto &entry : byChain)
        groups_.push_back({entry.first, std::move(entry.second), nullptr, false, {}});
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        Group &group = groups_[i];
        QStringList lines;
        for (int sentence : group.sentences)
            lines << text_.sentence(sentence).trimmed();
        JobInput job;
        job.service = input_.service;
        job.limits = input_.limits;
        job.chain = &roundChains().at(std::size_t(group.chain));
        job.text = lines.join(QLatin1Char('\n'));
        job.keepReferences = false; // sentences, one a line: the result's lines were told apart
        job.network = input_.network;
        job.pool = input_.pool;
        job.rate = input_.rate;
        job.cache = input_.cache;
        job.keepTerms = input_.keepTerms;
        group.job = new RewordJob(std::move(job), this);
        connect(group.job, &RewordJob::happened, this, &RoundsJob::happened);
        connect(group.job, &RewordJob::progressed, this,
                [this, job = group.job](const Progress &now) { report(job, now); });
        connect(group.job, &RewordJob::finished, this,
                [this, i](const JobResult &result) { jobEnded(i, result); });
    }
    for (Group &group : groups_)
        group.job->start();
    emit roundStarted(result_.rounds + 1, input_.maxRounds);
    // Stopped from the signal: the jobs end as stopped.
    if (cancelled_)
        for (Group &group : groups_)
            if (!group.ended)
                group.job->cancel();
    return true;
}

void RoundsJob::report(const RewordJob *job, const Progress &now)
{
    // The time left is the front end's to reckon.
    progress_.fold(now, 0, job);
    emit progressed(progress_.asReport());
}

void RoundsJob::jobEnded(std::size_t index, const JobResult &result)
{
    Group &group = groups_.at(index);
    progress_.end(group.job, result.ok());
    group.ended = true;
    group.result = result;
    group.job->deleteLater();
    result_.requests += result.requests;
    result_.charsSent += result.charsSent;
    result_.cachedLines += result.cachedLines;
    result_.kept.insert(result_.kept.end(), result.kept.begin(), result.kept.end());
    if (!result.ok() && !cancelled_) {
        // One chain failed: the round cannot end whole, so the others stop too.
        cancelled_ = true;
        for (Group &other : groups_)
            if (!other.ended)
                other.job->cancel();
    }
    if (std::all_of(groups_.begin(), groups_.end(), [](const Group &g) { return g.ended; }))
        roundEnded();
}

void RoundsJob::roundEnded()
{
    std::vector<int> sent;
    QStringList wordings;
    for (const Group &group : groups_) {
        if (!group.result.ok()) {
            // The first failure that is not a mere stop tells what went wrong.
            const auto failed = std::find_if(groups_.begin(), groups_.end(), [](const Group &g) {
                return !g.result.ok() && g.result.failure.kind != Failure::Cancelled;
            });
            finish(failed != groups_.end() ? failed->result.failure : group.result.failure);
            return;
        }
        const QStringList lines = group.result.text.split(QLatin1Char('\n'));
        if (lines.size() != int(group.sentences.size())) {
            finish({Failure::Malformed, Failure::RoundCountMismatch});
            return;
        }
        sent.insert(sent.end(), group.sentences.begin(), group.sentences.end());
        wordings << lines;
    }
    groups_.clear();
    if (cancelled_) {
        finish({Failure::Cancelled, Failure::Stopped});
        return;
    }
    const RoundText::Outcome outcome =
        text_.apply(input_.original, input_.runChars, sent, wordings);
    ++result_.rounds;
    result_.text = text_.text();
    result_.after = outcome.after;
    JobEvent round = JobEvent::of(JobEvent::RoundDone);
    round.round = result_.rounds;
    round.count = outcome.taken;
    round.before = outcome.before.percent();
    round.after = outcome.after.percent();
    emit happened(round);
    if (outcome.after.percent() <= input_.targetPercent || outcome.taken == 0 ||
        result_.rounds >= input_.maxRounds || !startRound())
        finish();
}

void RoundsJob::finish(Failure failure)
{
    if (done_)
        return;
    done_ = true;
    groups_.clear();
    result_.failure = std::move(failure);
    emit finished(result_);
}

qint64 RoundsJob::estimateRound(const QString &original, const QString &result, int runChars,
                                bool keepReferences)
{
    const RoundText text(result, keepReferences);
    qint64 chars = 0;
    for (int sentence : text.flagged(measureOverlap(original, result, runChars)))
        chars += qint64(text.sentence(sentence).trimmed().size()) *
                 qint64(roundChains().at(std::size_t(text.nextChain(sentence))).hops.size());
    return chars;
}

} // namespace inkturn
