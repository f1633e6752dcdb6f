// SPDX-License-Identifier: MIT
// The command line's jobs: the level on one text, its rounds when asked for, or only chosen
// sentences; the shared pair's jobs one after another, the user's own pair's side by side.
#pragma once

#include "base/log.h"
#include "cli/jsonlines.h"
#include "cli/runcosts.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <deque>
#include <functional>
#include <optional>

namespace inkturn {

struct JobEvent;
struct JobResult;
struct Overlap;
struct RunShared;
struct SentencesInput;
struct SentencesResult;

// The stretches of a text that --only-lines chose, and whether its lines are paragraphs.
struct ChosenLines {
    QVector<QPair<int, int>> stretches;
    bool paragraphs = false;
};

class TextJobs {
public:
    // done gets the result and its summary line, and the rounds' fields when rounds ran.
    using Done = std::function<void(const JobResult &, const QString &summary,
                                    const std::optional<RoundsFields> &rounds)>;

    // The jobs start through the run's engine: one app ID, so one rate for all of them.
    explicit TextJobs(RunShared &run);
    TextJobs(const TextJobs &) = delete;
    TextJobs &operator=(const TextJobs &) = delete;

    // Runs the level on one text, or only its chosen sentences.
    void reword(int group, const QString &text, const Done &given,
                const std::optional<ChosenLines> &some = std::nullopt);
    const RunCosts &costs() const { return costs_; }

private:
    void levelDone(int group, const QString &text, const JobResult &result, const Done &done);
    QString summaryOf(const JobResult &result, double share, std::optional<double> after,
                      const QString &original, bool changedNothing = false) const;
    void runRounds(int group, const QString &original, const JobResult &level,
                   const Overlap &levelOverlap, const Done &done);
    SentencesInput sentencesInput(const QString &text) const;
    void rewordMatching(int group, const QString &text, const Done &done);
    void rewordSome(int group, const QString &text, const ChosenLines &some, const Done &done);
    void runSentences(int group, SentencesInput input, const Done &done,
                      const std::function<QString(const SentencesResult &)> &summary);
    Done withSources(int group, const QString &text, const Done &done);
    void tell(int group, const JobEvent &event, bool failuresAlways = false);
    // Starts a job now, or after the others when the shared pair sends one text at a time.
    void startInTurn(const std::function<void()> &start);
    void jobEnded();

    RunShared &run_;
    RunCosts costs_;
    std::deque<std::function<void()>> waiting_; // the shared pair's jobs not started yet
};

} // namespace inkturn
