// SPDX-License-Identifier: MIT
// One rewording command as an object: given its values, it runs a text round a chain, reports
// by signals and ends with one typed result. The caller owns it.
#pragma once

#include "base/progress.h"
#include "client/failure.h"
#include "client/pieces.h"
#include "client/service.h"
#include "reword/events.h"
#include "reword/guard.h"
#include "reword/levels.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace inkturn {

class LineCache;
class NetworkPool;
class RateLimiter;
class TranslationRequest;
struct Translated;

// A sentence whose guarded spans changed through its chain and through a second one: it stays
// as it was.
struct KeptSentence {
    QString text;
    GuardedSpan::Kind guarded = GuardedSpan::Number; // what changed the second time
};

struct JobResult {
    bool ok() const { return failure.kind == Failure::None; }
    QString text; // the final Chinese text when ok()
    Failure failure;
    int requests = 0;               // requests the service answered
    qint64 charsSent = 0;           // characters of "q" in the requests the service accepted
    int cachedLines = 0;            // lines taken from the line cache instead of being sent
    std::vector<KeptSentence> kept; // in the order of the text
};

// Everything a job needs, as values and non-owning pointers to what the front end shares
// between its jobs (the network, one rate limiter per app ID, the line cache).
struct JobInput {
    Service service;
    Limits limits;
    const Chain *chain = nullptr;
    QString text;
    QNetworkAccessManager *network = nullptr; // used when pool is null
    NetworkPool *pool = nullptr;              // enough connections for requests side by side
    RateLimiter *rate = nullptr; // the app ID's; not used for the shared pair, which is paced
    LineCache *cache = nullptr;  // null: no cache
    // A whole text: its reference lines (referenceLines()) are not sent and come back as they
    // were. Off for lines that are not a text's (chosen sentences).
    bool keepReferences = true;
    // A line whose answer does not hold its guarded spans (Guard) is not taken: its sentences go
    // round a second chain (secondChainFor()), and a sentence that fails again stays as it was.
    bool guard = true;
    QStringList keepTerms{}; // the user's terms, guarded as the other spans
};

// The chain a line's sentences take when their answer broke a guarded span: the first round
// chain after a level's, the next round chain after a round chain's.
const Chain &secondChainFor(const Chain &chain);
// What the second chain would send at most for a text: the sentences of each line holding a
// guarded span, one a line, as a failed line sends them.
[[nodiscard]] QString secondChainLines(const QString &text, const QStringList &terms);

class RewordJob : public QObject {
    Q_OBJECT
public:
    explicit RewordJob(JobInput input, QObject *parent = nullptr);
    ~RewordJob() override;

    // Sends the first requests; everything after is driven by replies and timers.
    void start();
    // Aborts the requests in flight and any pause; finished() follows with Failure::Cancelled.
    void cancel();

signals:
    // What the live log tells, in the order it tells it.
    void happened(const inkturn::JobEvent &event);
    void progressed(const inkturn::Progress &now);
    // Exactly once.
    void finished(const inkturn::JobResult &result);

private:
    struct Step;
    struct Piece;
    struct Lookup;
    void runChain();
    void walkLog();
    void translate(int piece);
    void sendNext(int piece);
    // Sends what the cache left of a request's lines.
    void ask(int piece, int sub, const QStringList &lines, const Lookup &lookup);
    // Whether text sends nothing on the hop: every line of every request it is cut into is cached.
    bool sendsNothing(const QString &text, int hop);
    // The shared pair's pause before what follows, left out when what follows sends nothing.
    bool hopSendsNothing(int hop);
    void pauseUnlessCached(bool cached, std::function<void()> next, int shownHop = -1);
    void answered(int piece, int sub, const Translated &result);
    void failed(int piece, const Failure &failure);
    // Ends the job on a failure, which the log tells first.
    void stopWith(const Failure &failure);
    void note(int hop, int piece, const JobEvent &event);
    void pauseThen(std::function<void()> next, int shownHop = -1);
    void report(Progress::Stage stage, int pauseMs = 0, int shownHop = -1);
    // Drops the notes still to tell of where the cache keeps lines.
    void forgetWhere();
    void stopAll();
    void finish(const JobResult &result);
    // The chain is done: lines whose guarded spans changed go round the second chain, or the job
    // completes.
    void checkGuard();
    void secondChainEnded(const JobResult &second);
    void complete();
    // A failure as it stops the command at the given hop.
    Failure atHop(int hop, Failure failure) const;

    JobInput in_;
    int hops_ = 0;
    Cut cut_; // the text's pieces, cut once
    std::vector<Piece> pieces_;
    // The pieces' results of each hop, until the hop's line is written.
    std::vector<std::vector<QString>> hopResults_;
    // What each piece had to say on each hop, until the log reaches it.
    std::vector<std::vector<std::vector<JobEvent>>> notes_;
    int logHop_ = 0, logPiece_ = 0; // where the log stands
    // Of each hop: requests of the pieces that began it, and those pieces.
    std::vector<int> partsInHop_, begunInHop_;
    QString text_; // the text as the last hop written left it
    // The reference lines left out of what is sent, and the text as it was given with them.
    std::vector<bool> kept_;
    QString given_;
    JobResult result_;
    bool started_ = false, ended_ = false;
    bool walking_ = false, walkAgain_ = false;
    int cachedParts_ = 0; // requests the cache answered whole, for the progress
    // Where the cache's notices go while an answer is kept: the hop and piece it belongs to.
    int keepingHop_ = -1, keepingPiece_ = -1;
    bool askingCache_ = false; // a look-up of this job's is under way
    QTimer pause_;             // the shared pair's pauses
    std::function<void()> afterPause_;
    // The second chain of the lines that broke a guarded span, and those lines: their index and
    // their sentences as cut (splitSentences()), blank ones included.
    RewordJob *second_ = nullptr;
    struct Rechecked {
        int line = 0;
        QStringList pieces;
    };
    std::vector<Rechecked> rechecked_;
};

} // namespace inkturn
