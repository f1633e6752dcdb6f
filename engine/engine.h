// SPDX-License-Identifier: MIT
// What one run of the program shares between its commands, whichever front end drives it: the
// settings, the network, a rate per app ID, the line cache and month's ledger, the version gate's
// verdict and the pair in force. A front end holds one engine, asks it for estimates and the
// month's check, and starts its jobs through it; the jobs report by their own signals.
#pragma once

#include "base/settings.h"
#include "client/cachenotice.h"
#include "client/estimate.h"
#include "client/service.h"
#include "engine/roundsplan.h"
#include "update/update.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace inkturn {

class LineCache;
class NetworkPool;
class RateLimiter;
class RewordJob;
class RoundsJob;
class SentencesJob;
struct Chain;
struct SentencesInput;

// The month's check of a run before it starts, for the user's own pair on this computer.
struct MonthCheck {
    // False for the shared pair (its month is everyone's, this computer's share says nothing) and
    // when there is no ledger to read: the figures below are then zero.
    bool applies = false;
    qint64 used = 0;      // characters this computer sent with the pair this month
    qint64 planned = 0;   // what the run is estimated to send
    qint64 allowance = 0; // the month's free characters
    // The run would take the month past its free characters; one that sends nothing never does.
    bool passes() const { return applies && planned > 0 && used + planned > allowance; }
};

class Engine : public QObject {
    Q_OBJECT
public:
    // The settings as read once at start-up; the default pair is in force.
    explicit Engine(Settings settings, QObject *parent = nullptr);
    ~Engine() override;

    const Settings &settings() const { return settings_; }

    // The pair in force, where it sends and whether it is the shared one.
    Service pair() const;
    void setPair(const QString &appid, const QString &key);
    Limits limits() const;

    // Whoever runs the version gate records its verdict here. With the gate enabled, no job
    // starts until it said the program is up to date.
    void recordGate(Verdict verdict);
    bool gatePassed() const;

    // Whether the line cache keeps lines (the user's wish; INKTURN_CACHE=0 is over it) and
    // whether it only reads (a dry run writes nothing, the cache's file included). A change takes
    // effect at the cache's next use that finds no job running.
    void setKeepLines(bool wanted);
    bool keepLinesWanted() const { return keepWanted_; }
    bool keepsLines() const;
    void setReadOnly(bool readOnly);
    // The line cache as last opened, or null before its first use.
    LineCache *cache() const { return cache_; }
    // The line cache, opened at its first use and opened afresh when what it should keep changed
    // and no job runs; null while a job runs before it was ever opened.
    LineCache *openCache();
    // Where the sources' indexes are kept: beside the line cache while it keeps lines and may
    // be written; empty otherwise (they are then read afresh).
    QString sourcesFolder() const;
    // The most the indexes there may take: they share the cache's bound (INKTURN_CACHE_MB) with
    // the lines, which come first as they save what the service bills.
    qint64 sourcesRoom();

    // Whether a text's reference list and entries stay as they are, never sent (the default), in
    // every job and estimate; a document's reader keeps its own by the same rules.
    void setKeepReferences(bool keep) { keepReferences_ = keep; }
    bool keepsReferences() const { return keepReferences_; }

    // The user's terms, guarded in every job as numbers and Latin words are (Guard).
    void setKeepTerms(const QStringList &terms) { keepTerms_ = terms; }
    const QStringList &keepTerms() const { return keepTerms_; }

    NetworkPool *pool() const { return pool_; }
    // The app ID's rate: what it learned lasts the engine's life.
    RateLimiter *rateFor(const QString &appid);

    // What a run would send, from the line cache where it knows the text: a text (a document's
    // lines joined by line feeds) round a chain; or only the sentences the ranges touch. The
    // reference lines are not sent while they are kept.
    CostEstimate estimate(const QString &text, const Chain &chain);
    CostEstimate estimate(const QString &text, const QVector<QPair<int, int>> &ranges,
                          const Chain &chain);
    // A pass of rounds over the sentences the ranges touch, round the first round chain, as if
    // nothing were cached.
    CostEstimate estimateRoundPass(const QString &text, const QVector<QPair<int, int>> &ranges);
    // Rounds on a level's result: about what their first round would send.
    qint64 estimateRounds(const QString &original, const QString &result) const;

    // The month's check for a run estimated at planned characters with the pair in force, or
    // with the given app ID.
    MonthCheck monthCheck(qint64 planned);
    MonthCheck monthCheck(const QString &appid, qint64 planned);

    // Jobs on the pair in force, with the engine's network, the pair's rate and the line cache.
    // wire connects to the job before it starts, so that it sees all the job reports. Null (and
    // nothing sent) while the gate has not passed. The job belongs to parent; its finished()
    // ends it as far as busy() goes.
    // A text (a document's lines joined by line feeds) round a level's chain.
    RewordJob *startJob(const Chain &chain, const QString &text, QObject *parent,
                        const std::function<void(RewordJob &)> &wire);
    // Rounds on what of a level's result still matches its original; the settings' plan unless
    // one is given.
    RoundsJob *startRounds(const QString &original, const QString &result, QObject *parent,
                           const std::function<void(RoundsJob &)> &wire,
                           std::optional<RoundsPlan> plan = std::nullopt);
    // Chosen sentences: the input says which, how they are measured and how far to go; the
    // engine fills in the pair, limits, network, rate and cache.
    SentencesJob *startSentences(SentencesInput input, QObject *parent,
                                 const std::function<void(SentencesJob &)> &wire);
    // Stops every running job: each ends as stopped.
    void cancel();
    // A job started here has not finished yet.
    bool busy() const;

signals:
    // A notice of the line cache for the log: a fault and what became of the cache, or where it
    // is. opening: found while the cache opened; later ones also reach the jobs' logs.
    void cacheNoticed(const inkturn::CacheNotice &notice, bool opening);

private:
    // The pair in force, the limits, the network, the pair's rate and the cache, into a job's
    // input.
    template <typename Input> void fill(Input &input);
    // At most what the guard's second chain would send for a text sent round chain.
    qint64 secondChainCost(const QString &sent, const Chain &chain) const;
    // Tracks a new job until it finishes, lets the front end wire it, and starts it.
    template <typename Job> Job *launch(Job *job, const std::function<void(Job &)> &wire);
    void track(QObject *job);
    void ended(QObject *job);

    const Settings settings_;
    NetworkPool *pool_;
    // One per app ID the engine has sent with.
    std::map<QString, RateLimiter *> rates_;
    QString appid_;
    QString key_;
    std::optional<Verdict> gate_;
    bool keepWanted_ = true;
    bool readOnly_ = false;
    bool keepReferences_ = true;
    QStringList keepTerms_;
    LineCache *cache_ = nullptr;
    bool cacheKeepsLines_ = false;
    bool cacheReadOnly_ = false;
    bool opening_ = false;
    std::vector<QPointer<QObject>> running_;
};

} // namespace inkturn
