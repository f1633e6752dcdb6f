// SPDX-License-Identifier: MIT
#include "engine/engine.h"

#include "client/linecache.h"
#include "client/network.h"
#include "client/rate.h"
#include "reword/job.h"
#include "reword/levels.h"
#include "reword/references.h"
#include "reword/rounds.h"
#include "reword/roundsjob.h"
#include "reword/sentencesjob.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace inkturn {

// Holds what the jobs of one run share and starts them once the version gate allows it. Each start
// method checks gatePassed(), completes the input in fill() and hands a new job to launch(), which
// tracks, wires and starts it. The running list behind busy() also protects the cache: openCache()
// replaces it only when no tracked job is left. Estimates draw on the same settings and reference
// rule as the jobs, so their figures follow what would be sent.
Engine::Engine(Settings settings, QObject *parent)
    : QObject(parent), settings_(std::move(settings)),
      pool_(new NetworkPool(NetworkPool::defaultManagers, this)), appid_(settings_.defaultAppid),
      key_(settings_.defaultSecret)
{
}

// A job given another parent is not reached here; its owner has to delete it before the engine
// goes.
Engine::~Engine()
{
    // Jobs parented here go before the network pool and the rates their requests give their
    // connections and turns back to, which as older children would otherwise go first.
    qDeleteAll(findChildren<RewordJob *>(QString(), Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<RoundsJob *>(QString(), Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<SentencesJob *>(QString(), Qt::FindDirectChildrenOnly));
}

Service Engine::pair() const
{
    // The app ID alone decides whether the pair is the shared one: the default ID with another key
    // still counts as shared.
    return {appid_, key_, settings_.baseUrl, appid_ == settings_.defaultAppid};
}

void Engine::setPair(const QString &appid, const QString &key)
{
    appid_ = appid;
    key_ = key;
}

Limits Engine::limits() const
{
    return {settings_.maxChars, settings_.timeoutMs, settings_.pauseMs, settings_.qps};
}

void Engine::recordGate(Verdict verdict)
{
    gate_ = verdict;
}

bool Engine::gatePassed() const
{
    // Before a verdict is recorded gate_ is empty, which compares unequal to UpToDate, so an
    // enabled gate starts out closed.
    return !settings_.versionGateEnabled() || gate_ == Verdict::UpToDate;
}

void Engine::setKeepLines(bool wanted)
{
    keepWanted_ = wanted;
}

bool Engine::keepsLines() const
{
    return settings_.cacheOn && keepWanted_;
}

void Engine::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

// Opening afresh deletes the old LineCache, so a pointer from an earlier call must not be kept
// across a change of setKeepLines() or setReadOnly().
LineCache *Engine::openCache()
{
    const bool keepLines = keepsLines();
    // Never while a job holds it: the running jobs keep the cache they started with.
    if (busy() || (cache_ && cacheKeepsLines_ == keepLines && cacheReadOnly_ == readOnly_))
        return cache_;
    LineCacheOptions options;
    // The month's usage the file failed to keep stays counted for the run.
    if (cache_)
        options.ledger = cache_->heldLedger();
    // The ledger has to be taken before this, as it goes with the old cache. The old cache is gone
    // before a new one is made on the same path.
    delete cache_;
    options.path = settings_.cachePath;
    // Widened before multiplying: 2048 megabytes are 2147483648 bytes, one more than a 32-bit int
    // holds.
    options.maxBytes = qint64(settings_.cacheMegabytes) * 1024 * 1024;
    options.keepLines = keepLines;
    options.readOnly = readOnly_;
    cache_ = new LineCache(options, this);
    cacheKeepsLines_ = keepLines;
    cacheReadOnly_ = readOnly_;
    // Connected before open(), or notices raised while opening would be lost. opening_ marks those
    // for the signal's second argument.
    connect(cache_, &LineCache::noticed, this,
            [this](const CacheNotice &notice) { emit cacheNoticed(notice, opening_); });
    opening_ = true;
    cache_->open();
    opening_ = false;
    return cache_;
}

// Goes by how the cache was last opened, not by the present wish, so a changed setting shows here
// only after openCache() has acted on it.
QString Engine::sourcesFolder() const
{
    // A source added again is then read from its index there. A dry run writes nothing.
    if (!cache_ || !cacheKeepsLines_ || cacheReadOnly_ || cache_->path().isEmpty())
        return {};
    return QFileInfo(cache_->path()).absoluteDir().filePath(QStringLiteral("sources"));
}

qint64 Engine::sourcesRoom()
{
    LineCache *const cache = openCache();
    const qint64 lines = cache ? std::max<qint64>(0, cache->bytesInUse()) : 0;
    // With a bound of 100 megabytes and 30 in use, 70 are left. Lines already over the bound leave
    // 0, and without a cache the whole bound is free.
    return std::max<qint64>(0, qint64(settings_.cacheMegabytes) * 1024 * 1024 - lines);
}

RateLimiter *Engine::rateFor(const QString &appid)
{
    // A new app ID gets a null entry here, and the reference lets the limiter made below land in
    // the map. Later calls with that ID share the one limiter.
    RateLimiter *&rate = rates_[appid];
    if (!rate)
        rate = new RateLimiter(settings_.qps, this);
    return rate;
}

qint64 Engine::secondChainCost(const QString &sent, const Chain &chain) const
{
    // As a round pass is estimated: round its chain, as if nothing were cached.
    const QString lines = secondChainLines(sent, keepTerms_);
    if (lines.isEmpty())
        return 0;
    return estimateCost(lines, hopPairs(secondChainFor(chain)), settings_.baseUrl,
                        settings_.maxChars, nullptr)
        .chars;
}

CostEstimate Engine::estimate(const QString &text, const Chain &chain)
{
    LineCache *const cache = openCache();
    // As the job sends it: without the reference lines.
    const QString sent = keepReferences_ ? withoutKeptLines(text, referenceLines(text)) : text;
    CostEstimate estimate =
        estimateCost(sent, hopPairs(chain), settings_.baseUrl, settings_.maxChars, cache);
    estimate.secondChainChars = secondChainCost(sent, chain);
    return estimate;
}

CostEstimate Engine::estimate(const QString &text, const QVector<QPair<int, int>> &ranges,
                              const Chain &chain)
{
    // linesFor() is given the reference setting itself, so no separate withoutKeptLines() step is
    // needed as for a whole text.
    const QString lines = SentencesJob::linesFor(text, ranges, keepReferences_);
    CostEstimate estimate =
        estimateCost(lines, hopPairs(chain), settings_.baseUrl, settings_.maxChars, openCache());
    estimate.secondChainChars = secondChainCost(lines, chain);
    return estimate;
}

CostEstimate Engine::estimateRoundPass(const QString &text, const QVector<QPair<int, int>> &ranges)
{
    return estimateCost(SentencesJob::linesFor(text, ranges, keepReferences_),
                        hopPairs(roundChains().front()), settings_.baseUrl, settings_.maxChars,
                        nullptr);
}

qint64 Engine::estimateRounds(const QString &original, const QString &result) const
{
    return RoundsJob::estimateRound(original, result, settings_.runChars, keepReferences_);
}

MonthCheck Engine::monthCheck(qint64 planned)
{
    return monthCheck(appid_, planned);
}

MonthCheck Engine::monthCheck(const QString &appid, qint64 planned)
{
    MonthCheck check;
    // The shared ID is tested first, so its check never opens the cache. Past this line cache_ is
    // set, because openCache() returned it.
    if (appid == settings_.defaultAppid || !openCache())
        return check;
    check.applies = true;
    check.used = cache_->monthUsage(appid, QDateTime::currentDateTime());
    check.planned = planned;
    // With 900 used, 200 planned and 1000 allowed, passes() is true, since 1100 exceeds 1000.
    // Reaching exactly 1000 does not pass it.
    check.allowance = settings_.monthlyChars;
    return check;
}

// Overwrites these fields whatever the caller put in them. It has to run before launch(): once the
// job is tracked, busy() holds and openCache() can no longer apply a changed setting.
template <typename Input> void Engine::fill(Input &input)
{
    input.service = pair();
    input.limits = limits();
    input.pool = pool_;
    // Uses the service set above, so the pair has to be filled in first.
    input.rate = rateFor(input.service.appid);
    input.cache = openCache();
    input.keepReferences = keepReferences_;
    input.keepTerms = keepTerms_;
}

// Tracking comes before start(), so a job that finishes inside start() is still removed properly.
// ended() is connected before wire runs, so when the front end's own finished() handler is called
// in the same thread, this job no longer makes the engine busy.
template <typename Job> Job *Engine::launch(Job *job, const std::function<void(Job &)> &wire)
{
    track(job);
    connect(job, &Job::finished, this, [this, job] { ended(job); });
    if (wire)
        wire(*job);
    job->start();
    return job;
}

RewordJob *Engine::startJob(const Chain &chain, const QString &text, QObject *parent,
                            const std::function<void(RewordJob &)> &wire)
{
    if (!gatePassed())
        return nullptr;
    JobInput input;
    // The input takes the chain's address, not a copy, so the chain has to outlive every use the
    // job makes of it.
    input.chain = &chain;
    input.text = text;
    fill(input);
    return launch(new RewordJob(std::move(input), parent), wire);
}

RoundsJob *Engine::startRounds(const QString &original, const QString &result, QObject *parent,
                               const std::function<void(RoundsJob &)> &wire,
                               std::optional<RoundsPlan> plan)
{
    if (!gatePassed())
        return nullptr;
    // A given plan replaces the settings' target and number of rounds together; the two are not
    // mixed.
    const RoundsPlan going = plan.value_or(RoundsPlan{settings_.targetShare, settings_.rounds});
    RoundsInput input;
    input.original = original;
    input.result = result;
    input.runChars = settings_.runChars;
    input.targetPercent = going.target;
    input.maxRounds = going.rounds;
    fill(input);
    return launch(new RoundsJob(std::move(input), parent), wire);
}

SentencesJob *Engine::startSentences(SentencesInput input, QObject *parent,
                                     const std::function<void(SentencesJob &)> &wire)
{
    if (!gatePassed())
        return nullptr;
    // A network the caller set is dropped before fill() puts in the engine's pool.
    input.network = nullptr;
    fill(input);
    return launch(new SentencesJob(std::move(input), parent), wire);
}

void Engine::cancel()
{
    // A copy: a job that ends as it is stopped leaves the list meanwhile.
    const std::vector<QPointer<QObject>> running = running_;
    for (const QPointer<QObject> &job : running) {
        // A job deleted meanwhile leaves a null pointer in the copy. qobject_cast gives null for
        // it, so it is passed over.
        if (auto *reword = qobject_cast<RewordJob *>(job.data()))
            reword->cancel();
        else if (auto *rounds = qobject_cast<RoundsJob *>(job.data()))
            rounds->cancel();
        else if (auto *sentences = qobject_cast<SentencesJob *>(job.data()))
            sentences->cancel();
    }
}

bool Engine::busy() const
{
    // Entries of deleted jobs are null and do not count, even before track() clears them out.
    return std::any_of(running_.begin(), running_.end(),
                       [](const QPointer<QObject> &job) { return !job.isNull(); });
}

void Engine::track(QObject *job)
{
    // Jobs deleted by their owners before they ended have left nothing behind.
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [](const QPointer<QObject> &one) { return one.isNull(); }),
                   running_.end());
    running_.emplace_back(job);
}

void Engine::ended(QObject *job)
{
    // Only the list entry goes; the job object itself stays with its parent.
    running_.erase(std::remove(running_.begin(), running_.end(), job), running_.end());
}

} // namespace inkturn
