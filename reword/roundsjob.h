// SPDX-License-Identifier: MIT
// Rounds on what still matches, as one command: the sentences of a result that still share long
// runs with the original go round the round chains until the share reaches a target, no sentence
// improves, or the rounds run out. Each round's requests are reword jobs, one a chain.
#pragma once

#include "base/progressmodel.h"
#include "reword/job.h"
#include "reword/overlap.h"
#include "reword/rounds.h"

#include <QObject>
#include <QString>

#include <vector>

namespace inkturn {

class NetworkPool;

struct RoundsInput {
    Service service;
    Limits limits;
    QString original; // the text the level started from: the rounds measure against it
    QString result;   // the level's result, reworded in place
    int runChars = 13;
    double targetPercent = 5.0; // stop once the share is at or below it
    int maxRounds = 3;          // 0: none
    bool keepReferences = true; // the result's reference lines are never sent
    QStringList keepTerms{};    // the user's terms, guarded (JobInput)
    QNetworkAccessManager *network = nullptr;
    NetworkPool *pool = nullptr;
    RateLimiter *rate = nullptr;
    LineCache *cache = nullptr;
};

struct RoundsResult {
    bool ok() const { return failure.kind == Failure::None; }
    QString text;    // the last complete round's text (the given result when no round ended)
    Failure failure; // Cancelled keeps text as the last complete round's
    int rounds = 0;  // complete rounds run
    Overlap before;  // the result against the original, before the first round
    Overlap after;   // the returned text against the original
    int requests = 0;
    qint64 charsSent = 0;
    int cachedLines = 0;
    std::vector<KeptSentence> kept; // sentences a round kept for a guarded span that changed
};

class RoundsJob : public QObject {
    Q_OBJECT
public:
    explicit RoundsJob(RoundsInput input, QObject *parent = nullptr);
    ~RoundsJob() override;

    void start();
    void cancel();

    // Estimated characters the first round would send: about three times the flagged sentences'.
    static qint64 estimateRound(const QString &original, const QString &result, int runChars,
                                bool keepReferences = true);

signals:
    void happened(const inkturn::JobEvent &event); // the jobs' events and each round's outcome
    void progressed(const inkturn::Progress &now);
    void roundStarted(int round, int rounds); // for "第r/R轮"
    void finished(const inkturn::RoundsResult &result);

private:
    // Sends the flagged sentences of the text as it stands, one job a chain; false when none is
    // flagged.
    bool startRound();
    // A chain's job reported: the round's figures, all its chains and the rounds before it
    // together, go out as one job's report.
    void report(const RewordJob *job, const Progress &now);
    void jobEnded(std::size_t index, const JobResult &result);
    void roundEnded();
    void finish(Failure failure = {});

    RoundsInput input_;
    RoundText text_;
    RoundsResult result_;
    bool started_ = false;
    bool cancelled_ = false;
    bool done_ = false;
    // The running round: for each chain's job the sentences it carries and its answer.
    struct Group {
        int chain = -1;
        std::vector<int> sentences;
        RewordJob *job = nullptr;
        bool ended = false;
        JobResult result;
    };
    std::vector<Group> groups_;
    ProgressModel progress_;
};

} // namespace inkturn
