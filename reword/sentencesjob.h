// SPDX-License-Identifier: MIT
// Rewording only some sentences of a text: they go round a chain, one a line, and are put back
// where they were; every other character of the text stays as it was. Given a measure, what
// still matches after the first pass goes round the round chains, until the share reaches a
// target, a round changes nothing, or the rounds run out.
#pragma once

#include "base/progressmodel.h"
#include "reword/job.h"
#include "reword/sentences.h"

#include <QObject>
#include <QPair>
#include <QVector>

#include <functional>

namespace inkturn {

// What a measure finds in a text: its runs, which choose the sentences to reword
// (sentencesWithRuns), and their share, in percent.
struct Matches {
    QVector<QPair<int, int>> runs; // UTF-16 start and length, in order
    double percent = 0;
};

struct SentencesInput {
    Service service;
    Limits limits;
    // The first pass's; null: every pass goes round the round chains, from the first of them.
    const Chain *chain = nullptr;
    QString text;
    // The stretches to reword once, when there is no measure.
    QVector<QPair<int, int>> ranges;
    // Where the text matches, taken on the text and after each pass; empty: ranges are taken.
    std::function<Matches(const QString &)> measure;
    double targetPercent = 5.0; // a measured text at or below it is done (below 0: never)
    int maxRounds = 0;          // passes after the first, through the round chains
    bool keepReferences = true; // the sentences of the reference lines are never sent
    QStringList keepTerms{};    // the user's terms, guarded (JobInput)
    QNetworkAccessManager *network = nullptr;
    NetworkPool *pool = nullptr;
    RateLimiter *rate = nullptr;
    LineCache *cache = nullptr;
};

struct SentencesResult {
    bool ok() const { return failure.kind == Failure::None; }
    QString text; // whole when ok(); the given text otherwise
    Failure failure;
    int passes = 0;    // passes run, the first included
    int sentences = 0; // sentences of the first pass
    int requests = 0;
    qint64 charsSent = 0;
    int cachedLines = 0;
    std::vector<KeptSentence> kept; // of every pass
};

class SentencesJob : public QObject {
    Q_OBJECT
public:
    explicit SentencesJob(SentencesInput input, QObject *parent = nullptr);
    ~SentencesJob() override;

    void start();
    void cancel();

    // The sentences a pass over these stretches would send, one a line.
    static QString linesFor(const QString &text, const QVector<QPair<int, int>> &ranges,
                            bool keepReferences = true);

signals:
    void happened(const inkturn::JobEvent &event);
    void progressed(const inkturn::Progress &now);
    void finished(const inkturn::SentencesResult &result);

private:
    // Sends the sentences the measure's runs choose, or (none) those the input's ranges touch;
    // false when there are none.
    bool startPass(const Matches *now);
    // The pass's job reported: the passes before it stay on the figures, which go out as one
    // job's report.
    void report(const Progress &now);
    void passEnded(const JobResult &result);
    void finish(Failure failure = {});

    SentencesInput input_;
    SentencesResult result_;
    QString text_;
    std::vector<SentenceSpan> spans_;
    std::vector<int> chosen_;
    RewordJob *job_ = nullptr;
    bool started_ = false, cancelled_ = false, done_ = false;
    ProgressModel progress_;
};

} // namespace inkturn
