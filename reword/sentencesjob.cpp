// SPDX-License-Identifier: MIT
#include "reword/sentencesjob.h"

#include "reword/rounds.h"

#include <QTimer>

namespace inkturn {

SentencesJob::SentencesJob(SentencesInput input, QObject *parent)
    : QObject(parent), input_(std::move(input)), text_(input_.text)
{
    result_.text = input_.text;
}

SentencesJob::~SentencesJob()
{
    if (job_) {
        job_->disconnect(this);
        job_->cancel();
        delete job_;
    }
}

QString SentencesJob::linesFor(const QString &text, const QVector<QPair<int, int>> &ranges,
                               bool keepReferences)
{
    const std::vector<SentenceSpan> spans = sentenceSpans(text);
    return chosenLines(text, spans, sentencesToSend(text, spans, ranges, keepReferences));
}

void SentencesJob::start()
{
    if (started_)
        return;
    started_ = true;
    bool sent = false;
    if (!input_.measure) {
        sent = startPass(nullptr);
    } else {
        const Matches now = input_.measure(text_);
        sent = now.percent > input_.targetPercent && startPass(&now);
    }
    result_.sentences = int(chosen_.size());
    // Nothing to send still ends by the signal, after the caller has connected to it.
    if (!sent)
        QTimer::singleShot(0, this, [this] { finish(); });
}

void SentencesJob::cancel()
{
    if (!started_ || done_ || cancelled_)
        return;
    cancelled_ = true;
    if (job_)
        job_->cancel();
}

bool SentencesJob::startPass(const Matches *now)
{
    spans_ = sentenceSpans(text_);
    chosen_ = outsideReferences(text_, spans_,
                                now ? sentencesWithRuns(text_, spans_, now->runs)
                                    : sentencesTouching(spans_, input_.ranges),
                                input_.keepReferences);
    if (chosen_.empty())
        return false;
    const Chain *chain = input_.chain;
    const int round = result_.passes - (input_.chain ? 1 : 0);
    if (round >= 0)
        chain = &roundChains().at(std::size_t(round) % roundChains().size());
    JobInput job;
    job.service = input_.service;
    job.limits = input_.limits;
    job.chain = chain;
    job.text = chosenLines(text_, spans_, chosen_);
    job.keepReferences = false; // sentences, one a line: the text's lines were told apart above
    job.network = input_.network;
    job.pool = input_.pool;
    job.rate = input_.rate;
    job.cache = input_.cache;
    job.keepTerms = input_.keepTerms;
    job_ = new RewordJob(std::move(job), this);
    connect(job_, &RewordJob::happened, this, &SentencesJob::happened);
    connect(job_, &RewordJob::progressed, this, &SentencesJob::report);
    connect(job_, &RewordJob::finished, this, &SentencesJob::passEnded);
    job_->start();
    if (cancelled_)
        job_->cancel();
    return true;
}

void SentencesJob::report(const Progress &now)
{
    // One pass at a time: the running pass is the model's one job. The time left is the front
    // end's to reckon.
    progress_.fold(now, 0);
    emit progressed(progress_.asReport());
}

void SentencesJob::passEnded(const JobResult &result)
{
    progress_.end(nullptr, result.ok());
    job_->deleteLater();
    job_ = nullptr;
    result_.requests += result.requests;
    result_.charsSent += result.charsSent;
    result_.cachedLines += result.cachedLines;
    result_.kept.insert(result_.kept.end(), result.kept.begin(), result.kept.end());
    if (!result.ok()) {
        finish(result.failure);
        return;
    }
    std::optional<QString> spliced = putBackSentences(text_, spans_, chosen_, result.text);
    if (!spliced) {
        finish({Failure::Malformed, Failure::SentenceCountMismatch});
        return;
    }
    const QString before = text_;
    text_ = *std::move(spliced);
    ++result_.passes;
    if (cancelled_) {
        finish({Failure::Cancelled, Failure::Stopped});
        return;
    }
    // Another pass only on what still matches, and only while the rounds change something. The
    // level's own pass goes round another chain than the rounds do: that it changed nothing says
    // nothing of them.
    const bool levelPass = input_.chain && result_.passes == 1;
    if (input_.measure && (text_ != before || levelPass) && result_.passes <= input_.maxRounds) {
        const Matches now = input_.measure(text_);
        if (now.percent > input_.targetPercent && startPass(&now))
            return;
    }
    finish();
}

void SentencesJob::finish(Failure failure)
{
    if (done_)
        return;
    done_ = true;
    result_.failure = std::move(failure);
    result_.text = result_.ok() ? text_ : input_.text;
    emit finished(result_);
}

} // namespace inkturn
