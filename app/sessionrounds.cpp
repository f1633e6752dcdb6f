// SPDX-License-Identifier: MIT
// The session's rounds: on the result's sentences that still match its original, or on what of
// it still matches the sources. Either takes its text as the result when it ends.
#include "app/rewordsession.h"

#include <utility>

namespace inkturn {

bool RewordSession::roundsMayStart() const
{
    return canStart() && !madeFrom_.isNull() && original_ == madeFromShown_;
}

bool RewordSession::startRounds()
{
    if (!roundsMayStart())
        return false;
    engine_.openCache(); // what it tells at opening comes before the rounds' lines
    runStarted_ = QDateTime::currentDateTimeUtc();
    emit starting();
    log(QStringLiteral("改写仍相同的句子"));
    const Stage before = std::exchange(stage_, Stage::Running);
    const auto wire = [this](RoundsJob &rounds) {
        rounds_ = &rounds;
        relayLog(rounds);
        connect(&rounds, &RoundsJob::progressed, this, &RewordSession::progressed);
        connect(&rounds, &RoundsJob::roundStarted, this, &RewordSession::roundStarted);
        connect(&rounds, &RoundsJob::finished, this, &RewordSession::roundsEnded);
        emit runningChanged(true);
    };
    if (engine_.startRounds(madeFrom_, resultText_, this, wire))
        return true;
    stage_ = before;
    emit runningChanged(false);
    return false;
}

void RewordSession::roundsEnded(const RoundsResult &result)
{
    rounds_->deleteLater();
    rounds_ = nullptr;
    emit runningChanged(false);
    RoundsEnd end;
    end.changedNothing = result.ok() && result.text == resultText_;
    // A document's rounds are whole once the document is written with them; otherwise the
    // earlier result stays.
    if (result.rounds > 0)
        end.refused = takeResult(result.text, result.after);
    stage_ = end.refused ? Stage::Failed
                         : endedAs(result.ok(), result.failure.kind == Failure::Cancelled);
    emit roundsFinished(result, end);
}

bool RewordSession::startMatchRounds(std::function<Matches(const QString &)> measure)
{
    if (!roundsMayStart())
        return false;
    SentencesInput input;
    input.chain = nullptr; // every pass round the round chains
    input.text = resultText_;
    input.measure = std::move(measure);
    input.targetPercent = settings().targetShare;
    input.maxRounds = settings().rounds - 1;
    engine_.openCache(); // what it tells at opening comes before the rounds' lines
    runStarted_ = QDateTime::currentDateTimeUtc();
    emit starting();
    log(QStringLiteral("改写仍与对照文献相同的句子"));
    const Stage before = std::exchange(stage_, Stage::Running);
    const auto wire = [this](SentencesJob &rounds) {
        matchRounds_ = &rounds;
        relayLog(rounds);
        connect(&rounds, &SentencesJob::progressed, this, &RewordSession::progressed);
        connect(&rounds, &SentencesJob::finished, this, &RewordSession::matchRoundsEnded);
        emit runningChanged(true);
        emit matchRoundsStarting(&rounds);
    };
    if (engine_.startSentences(std::move(input), this, wire))
        return true;
    stage_ = before;
    emit runningChanged(false);
    return false;
}

void RewordSession::matchRoundsEnded(const SentencesResult &result)
{
    matchRounds_->deleteLater();
    matchRounds_ = nullptr;
    emit runningChanged(false);
    RoundsEnd end;
    end.changedNothing = result.ok() && result.text == resultText_;
    if (result.ok() && result.passes > 0)
        end.refused =
            takeResult(result.text, measureOverlap(madeFrom_, result.text, settings().runChars));
    stage_ = end.refused ? Stage::Failed
                         : endedAs(result.ok(), result.failure.kind == Failure::Cancelled);
    emit matchRoundsFinished(result, end);
}

} // namespace inkturn
