// SPDX-License-Identifier: MIT
#include "reword/job.h"

#include "base/log.h"
#include "client/answer.h"
#include "client/estimate.h"
#include "client/linecache.h"
#include "client/pieces.h"
#include "client/rate.h"
#include "client/request.h"
#include "reword/references.h"
#include "reword/rounds.h"

#include <QPointer>

#include <QDateTime>

#include <algorithm>

namespace inkturn {

// One piece at the hop in hand: its text as sent, cut again when it grew past the limit.
struct RewordJob::Step {
    Cut cut;
    QStringList results;
    int answered = 0;
    int next = 0; // the next part to send, for the shared pair's one at a time
    std::vector<QPointer<TranslationRequest>> requests; // children of the job
};

struct RewordJob::Piece {
    QString text;       // as it stands after the hops passed
    int hop = 0;        // hops passed
    bool begun = false; // the hop in hand has its step
    int requests = 0;   // requests of the hops passed and the one in hand
    Step step;
};

RewordJob::RewordJob(JobInput input, QObject *parent) : QObject(parent), in_(std::move(input))
{
    Q_ASSERT(in_.chain);
    hops_ = int(in_.chain->hops.size());
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, [this] {
        const std::function<void()> next = std::move(afterPause_);
        afterPause_ = nullptr;
        if (next)
            next();
    });
}

RewordJob::~RewordJob()
{
    stopAll();
}

Failure RewordJob::atHop(int hop, Failure failure) const
{
    const Hop &step = in_.chain->hops[std::size_t(hop)];
    failure.from = QString::fromLatin1(step.from);
    failure.to = QString::fromLatin1(step.to);
    return failure;
}

void RewordJob::start()
{
    if (started_ || ended_)
        return;
    started_ = true;
    if (in_.text.isEmpty())
        return stopWith({Failure::Input, Failure::EmptyText});
    if (!sendableAppid(in_.service.appid))
        return stopWith(atHop(0, {Failure::Credentials, Failure::UnsendableAppid}));
    if (in_.keepReferences) {
        // The other lines go round the chain in place; a text of references alone sends nothing.
        kept_ = referenceLines(in_.text);
        if (std::find(kept_.begin(), kept_.end(), true) == kept_.end()) {
            kept_.clear();
        } else {
            given_ = in_.text;
            in_.text = withoutKeptLines(given_, kept_);
            if (in_.text.trimmed().isEmpty()) {
                // Ends by the signal as a sent text does, once the caller is back in its loop.
                QTimer::singleShot(0, this, [this] {
                    if (ended_)
                        return;
                    if (*in_.chain->done) {
                        JobEvent completed = JobEvent::of(JobEvent::Completed);
                        completed.chain = in_.chain;
                        emit happened(completed);
                    }
                    JobResult whole = result_;
                    whole.text = given_;
                    finish(whole);
                });
                return;
            }
        }
    }
    if (in_.cache) {
        // Where the cache is, or what went wrong with it: with the hop being kept, or at once for
        // a look-up. What it says while another job of the same cache uses it is that job's.
        connect(in_.cache, &LineCache::noticed, this, [this](const CacheNotice &notice) {
            // Once the cache is off, where it keeps lines is no longer worth saying: told after
            // the fault, it would read as if the cache went on.
            if (notice.turnsOff())
                forgetWhere();
            JobEvent said = JobEvent::of(JobEvent::CacheSaid);
            said.notice = notice;
            if (keepingHop_ >= 0)
                notes_[std::size_t(keepingHop_)][std::size_t(keepingPiece_)].push_back(said);
            else if (askingCache_ && !ended_)
                emit happened(said);
        });
    }
    // Lines the cache knows for the first hop are packed apart from those it lacks, so that an
    // edited paragraph sends the requests it would alone, not parts of its neighbours' requests.
    std::vector<bool> known;
    if (in_.cache && in_.cache->isOn() && in_.text.size() > in_.limits.maxChars) {
        const Hop &first = in_.chain->hops.front();
        askingCache_ = true;
        const std::vector<std::optional<QString>> found =
            in_.cache->find(in_.service.endpoint, QString::fromLatin1(first.from),
                            QString::fromLatin1(first.to), requestLines(in_.text));
        askingCache_ = false;
        for (const std::optional<QString> &line : found)
            known.push_back(line.has_value());
    }
    cut_ = cutText(in_.text, in_.limits.maxChars, known);
    const int count = int(cut_.pieces.size());
    pieces_.resize(std::size_t(count));
    for (int p = 0; p < count; ++p)
        pieces_[std::size_t(p)].text = cut_.pieces[std::size_t(p)].text;
    hopResults_.assign(std::size_t(hops_), std::vector<QString>(std::size_t(count)));
    notes_.assign(std::size_t(hops_), decltype(notes_)::value_type(std::size_t(count)));
    partsInHop_.assign(std::size_t(hops_), 0);
    begunInHop_.assign(std::size_t(hops_), 0);
    // The shared pair sends one request at a time, hop after hop; a user's own pair sends every
    // piece at once and lets each go on round the chain as soon as its hop is answered.
    if (in_.service.shared) {
        translate(0);
        return;
    }
    for (int p = 0; p < count && !ended_; ++p)
        translate(p);
}

void RewordJob::translate(int piece)
{
    Piece &at = pieces_[std::size_t(piece)];
    at.step = Step();
    at.step.cut = cutText(at.text, in_.limits.maxChars);
    const int parts = int(at.step.cut.pieces.size());
    at.step.results = QStringList();
    for (int i = 0; i < parts; ++i)
        at.step.results << QString();
    at.begun = true;
    at.requests += parts;
    partsInHop_[std::size_t(at.hop)] += parts;
    ++begunInHop_[std::size_t(at.hop)];
    if (in_.service.shared) {
        sendNext(piece);
        return;
    }
    for (int i = 0; i < parts && !ended_; ++i)
        sendNext(piece);
}

// The cache's answer for one request's lines: what is still to be sent, and where it goes.
struct RewordJob::Lookup {
    std::vector<std::optional<QString>> found; // one a line; blank lines found as themselves
    QStringList ask;                           // the lines to send
    std::vector<int> asked;                    // where each of them stands in the lines
    int cached = 0;                            // lines with text taken from the cache

    static Lookup of(LineCache *cache, const QString &endpoint, const QString &from,
                     const QString &to, const QStringList &lines)
    {
        Lookup lookup;
        if (cache && cache->isOn())
            lookup.found = cache->find(endpoint, from, to, lines);
        for (int i = 0; i < lines.size(); ++i) {
            const bool blank = lines[i].trimmed().isEmpty();
            if (lookup.found.empty() || !lookup.found[std::size_t(i)]) {
                lookup.ask << lines[i];
                lookup.asked.push_back(i);
            } else if (!blank) {
                ++lookup.cached;
            }
        }
        // Nothing of it known: the request goes out exactly as it would without a cache.
        if (lookup.cached == 0) {
            lookup.found.clear();
            lookup.ask = lines;
            lookup.asked.clear();
            for (int i = 0; i < lines.size(); ++i)
                lookup.asked.push_back(i);
        }
        return lookup;
    }

    // The lines of a whole request from the cache's lines and the answer to the rest. A blank
    // line reads as it was sent, as an answer gives it back.
    QString merge(const QStringList &lines, const QStringList &answered) const
    {
        QStringList merged;
        for (int i = 0; i < lines.size(); ++i)
            merged << (lines[i].trimmed().isEmpty() || found.empty() || !found[std::size_t(i)]
                           ? lines[i]
                           : *found[std::size_t(i)]);
        for (std::size_t j = 0; j < asked.size() && int(j) < answered.size(); ++j)
            merged[asked[j]] = answered[int(j)];
        return merged.join(QLatin1Char('\n'));
    }
};

bool RewordJob::sendsNothing(const QString &text, int hop)
{
    if (!in_.cache || !in_.cache->isOn() || hop >= hops_)
        return false;
    const Hop &step = in_.chain->hops[std::size_t(hop)];
    const Cut cut = cutText(text, in_.limits.maxChars);
    for (const auto &part : cut.pieces) {
        const QStringList lines = requestLines(part.text);
        askingCache_ = true;
        const Lookup lookup =
            Lookup::of(in_.cache, in_.service.endpoint, QString::fromLatin1(step.from),
                       QString::fromLatin1(step.to), lines);
        askingCache_ = false;
        if (lookup.found.empty() || !lookup.ask.isEmpty())
            return false;
    }
    return true;
}

void RewordJob::sendNext(int piece)
{
    Piece &at = pieces_[std::size_t(piece)];
    const int sub = at.step.next++;
    const Hop &hop = in_.chain->hops[std::size_t(at.hop)];
    const QString from = QString::fromLatin1(hop.from), to = QString::fromLatin1(hop.to);
    const QStringList lines = requestLines(at.step.cut.pieces[std::size_t(sub)].text);
    askingCache_ = true;
    const Lookup lookup = Lookup::of(in_.cache, in_.service.endpoint, from, to, lines);
    askingCache_ = false;
    result_.cachedLines += lookup.cached;
    if (lookup.ask.isEmpty()) {
        // All of it is known: answered as a reply would be, once this call has returned.
        ++cachedParts_;
        Translated known;
        known.text = lookup.merge(lines, {});
        QMetaObject::invokeMethod(
            this, [this, piece, sub, known] { answered(piece, sub, known); }, Qt::QueuedConnection);
        return;
    }
    ask(piece, sub, lines, lookup);
}

void RewordJob::ask(int piece, int sub, const QStringList &lines, const Lookup &lookup)
{
    Piece &at = pieces_[std::size_t(piece)];
    const int hopIndex = at.hop;
    const Hop &hop = in_.chain->hops[std::size_t(hopIndex)];
    const QString from = QString::fromLatin1(hop.from), to = QString::fromLatin1(hop.to);
    // Only a user's own pair is paced by its rate: the shared pair keeps its fixed pauses.
    RateLimiter *const rate = in_.service.shared ? nullptr : in_.rate;
    auto *const sent = new TranslationRequest(in_.service, in_.limits, lookup.ask, from, to,
                                              in_.pool, in_.network, rate, this);
    at.step.requests.emplace_back(sent);
    connect(sent, &TranslationRequest::rateLearned, this, [this, hopIndex, piece](int perSecond) {
        JobEvent learned = JobEvent::of(JobEvent::RateLearned);
        learned.count = perSecond;
        note(hopIndex, piece, learned);
    });
    connect(sent, &TranslationRequest::sending, this, [this](bool repeat) {
        if (!repeat)
            report(Progress::Request);
    });
    connect(sent, &TranslationRequest::pausing, this, [this, hopIndex, piece](int ms) {
        JobEvent repeating = JobEvent::of(JobEvent::Repeating);
        repeating.ms = ms;
        note(hopIndex, piece, repeating);
        report(Progress::Pause, ms);
    });
    connect(sent, &TranslationRequest::finished, this,
            [this, piece, sub, hopIndex, lines, lookup, from, to](const Translated &result) {
                if (result.failure.kind != Failure::None || !in_.cache)
                    return answered(piece, sub, result);
                const QStringList translations = result.text.split(QLatin1Char('\n'));
                keepingHop_ = hopIndex;
                keepingPiece_ = piece;
                // Counted even once the cache is off: the month's usage then goes on in memory.
                // The lines found before it went off still stand beside the answer.
                in_.cache->countUsage(in_.service.appid, result.charsSent,
                                      QDateTime::currentDateTime());
                if (translations.size() == lookup.ask.size())
                    in_.cache->keep(in_.service.endpoint, from, to, lookup.ask, translations);
                keepingHop_ = keepingPiece_ = -1;
                Translated whole = result;
                whole.text = lookup.merge(lines, translations);
                answered(piece, sub, whole);
            });
    sent->start();
}

void RewordJob::answered(int piece, int sub, const Translated &result)
{
    if (ended_)
        return;
    if (result.failure.kind != Failure::None)
        return failed(piece, result.failure);
    result_.requests += result.answered;
    result_.charsSent += result.charsSent;
    Piece &at = pieces_[std::size_t(piece)];
    // A request's lines come back as as many lines, or the lines after them would move.
    if (result.text.count(QLatin1Char('\n')) !=
        at.step.cut.pieces[std::size_t(sub)].text.count(QLatin1Char('\n')))
        return failed(piece, {Failure::Malformed, Failure::LineCountMismatch});
    at.step.results[sub] = result.text;
    const bool hopDone = ++at.step.answered == at.step.results.size();
    const Hop &hop = in_.chain->hops[std::size_t(at.hop)];
    if (!hopDone) {
        if (in_.service.shared) // the shared pair's parts are spaced like its hops, silently
            pauseUnlessCached(
                sendsNothing(at.step.cut.pieces[std::size_t(at.step.next)].text, at.hop),
                [this, piece] { sendNext(piece); });
        return;
    }
    const QString to = QString::fromLatin1(hop.to);
    const QString joined = joinPieces(at.step.cut, at.step.results, withinLineFor(to));
    if (at.step.results.size() > 1)
        trace(joined.toUtf8());
    // The requests are done; they go once this call returns to them.
    for (const QPointer<TranslationRequest> &request : at.step.requests)
        if (request)
            request->deleteLater();
    at.step = Step();
    at.text = joined;
    hopResults_[std::size_t(at.hop)][std::size_t(piece)] = joined;
    ++at.hop;
    at.begun = false;
    const int passed = at.hop;
    runChain();
    if (ended_)
        return;
    if (!in_.service.shared) {
        if (passed < hops_)
            translate(piece);
        return;
    }
    // One at a time: the next piece of this hop, or the first of the next hop once the log has
    // said the hop and its pause.
    if (piece + 1 < int(pieces_.size()))
        pauseUnlessCached(sendsNothing(pieces_[std::size_t(piece) + 1].text, passed - 1),
                          [this, piece] { translate(piece + 1); });
    else if (passed < hops_) // the pause closes the hop just passed
        pauseUnlessCached(
            sendsNothing(pieces_[0].text, passed), [this] { translate(0); }, passed - 1);
}

void RewordJob::runChain()
{
    // A receiver of the log may let events through, and a reply then lands here again: the walk
    // already under way takes what it brought.
    if (walking_) {
        walkAgain_ = true;
        return;
    }
    walking_ = true;
    do {
        walkAgain_ = false;
        walkLog();
    } while (walkAgain_ && !ended_);
    walking_ = false;
}

void RewordJob::walkLog()
{
    // The log goes hop by hop and, within a hop, piece by piece: what a piece says on a hop is
    // written once every earlier piece has passed it, and a hop's line once every piece has.
    const int count = int(pieces_.size());
    while (logHop_ < hops_ && !ended_) {
        for (; logPiece_ < count; ++logPiece_) {
            const auto said = std::move(notes_[std::size_t(logHop_)][std::size_t(logPiece_)]);
            notes_[std::size_t(logHop_)][std::size_t(logPiece_)].clear();
            for (const JobEvent &event : said)
                emit happened(event);
            if (ended_)
                return;
            if (pieces_[std::size_t(logPiece_)].hop <= logHop_)
                return;
        }
        const Hop &hop = in_.chain->hops[std::size_t(logHop_)];
        std::vector<QString> &results = hopResults_[std::size_t(logHop_)];
        QStringList texts;
        for (const QString &result : results)
            texts << result;
        results.clear();
        text_ = joinPieces(cut_, texts, withinLineFor(QString::fromLatin1(hop.to)));
        // A hop far longer than the text could grow by translation is a broken answer: going on
        // would cut it into ever more requests.
        if (!hopLengthPlausible(in_.text, text_))
            return stopWith(atHop(logHop_, {Failure::Malformed, Failure::HopTooLong}));
        JobEvent done = JobEvent::of(JobEvent::HopDone);
        done.hop = logHop_;
        done.from = QString::fromLatin1(hop.from);
        done.to = QString::fromLatin1(hop.to);
        done.text = text_;
        done.shown = hop.logged;
        emit happened(done);
        ++logHop_;
        logPiece_ = 0;
        // The pause is for the service's rate: a hop that sends nothing needs none.
        if (logHop_ < hops_ && in_.service.shared && !hopSendsNothing(logHop_)) {
            JobEvent waiting = JobEvent::of(JobEvent::Waiting);
            waiting.ms = in_.limits.pauseMs;
            emit happened(waiting);
        }
    }
    if (logHop_ < hops_)
        return;
    if (ended_)
        return;
    checkGuard();
}

namespace {

// The white space a sentence begins and ends with: the service trims it, the line keeps it.
int leadingSpace(const QString &text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}
int trailingSpace(const QString &text)
{
    int i = 0;
    while (i < text.size() - leadingSpace(text) && text[text.size() - 1 - i].isSpace())
        ++i;
    return i;
}

} // namespace

const Chain &secondChainFor(const Chain &chain)
{
    const std::vector<Chain> &rounds = roundChains();
    for (std::size_t i = 0; i < rounds.size(); ++i)
        if (&rounds[i] == &chain)
            return rounds[(i + 1) % rounds.size()];
    return rounds.front();
}

QString secondChainLines(const QString &text, const QStringList &terms)
{
    const Guard guard(terms);
    QStringList sentences;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (guard.spans(line).empty())
            continue;
        for (const QString &piece : splitSentences(line))
            if (!piece.trimmed().isEmpty())
                sentences << piece.trimmed();
    }
    return sentences.join(QLatin1Char('\n'));
}

void RewordJob::checkGuard()
{
    // Only a round trip is checked: a chain into another language rightly translates words.
    if (!in_.guard || qstrcmp(in_.chain->hops.front().from, in_.chain->hops.back().to) != 0)
        return complete();
    const Guard guard(in_.keepTerms);
    const QStringList sent = in_.text.split(QLatin1Char('\n'));
    const QStringList back = text_.split(QLatin1Char('\n'));
    if (sent.size() != back.size())
        return complete(); // the lines are matched already: it cannot be
    // A line is what the service answers one by one; its sentences go again, each on a line of its
    // own, so that only a sentence that fails again keeps its wording.
    QStringList again;
    for (int i = 0; i < sent.size(); ++i) {
        if (sent[i].trimmed().isEmpty() || !guard.broken(sent[i], back[i]))
            continue;
        Rechecked line{i, splitSentences(sent[i])};
        for (const QString &piece : line.pieces)
            if (!piece.trimmed().isEmpty())
                again << piece.trimmed();
        rechecked_.push_back(std::move(line));
    }
    if (again.isEmpty())
        return complete();
    JobInput input = in_;
    input.chain = &secondChainFor(*in_.chain);
    input.text = again.join(QLatin1Char('\n'));
    input.keepReferences = false;
    input.guard = false; // checked here, sentence by sentence
    second_ = new RewordJob(std::move(input), this);
    connect(second_, &RewordJob::happened, this, [this](const JobEvent &event) {
        // Its hops and its end are this job's: the log tells the second chain once, here.
        if (event.kind == JobEvent::Waiting || event.kind == JobEvent::Repeating ||
            event.kind == JobEvent::RateLearned || event.kind == JobEvent::CacheSaid)
            emit happened(event);
    });
    connect(second_, &RewordJob::progressed, this, [this](Progress now) {
        int before = 0;
        for (const Piece &piece : pieces_)
            before += piece.requests;
        now.total += before;
        now.done += result_.requests + cachedParts_;
        emit progressed(now);
    });
    connect(second_, &RewordJob::finished, this, &RewordJob::secondChainEnded);
    JobEvent told = JobEvent::of(JobEvent::SecondChain);
    told.count = int(again.size());
    told.chain = &secondChainFor(*in_.chain);
    emit happened(told);
    second_->start();
}

void RewordJob::secondChainEnded(const JobResult &second)
{
    second_->deleteLater();
    second_ = nullptr;
    if (ended_)
        return;
    result_.requests += second.requests;
    result_.charsSent += second.charsSent;
    result_.cachedLines += second.cachedLines;
    if (!second.ok())
        return stopWith(second.failure);
    const Guard guard(in_.keepTerms);
    const QStringList wordings = second.text.split(QLatin1Char('\n'));
    QStringList lines = text_.split(QLatin1Char('\n'));
    int next = 0;
    for (const Rechecked &line : rechecked_) {
        QString rebuilt;
        for (const QString &piece : line.pieces) {
            const QString sentence = piece.trimmed();
            if (sentence.isEmpty()) {
                rebuilt += piece;
                continue;
            }
            const QString wording = next < wordings.size() ? wordings[next].trimmed() : QString();
            ++next;
            const std::optional<GuardedSpan::Kind> broke = guard.broken(sentence, wording);
            const bool keep = wording.isEmpty() || broke.has_value();
            if (keep && broke) {
                result_.kept.push_back({sentence, *broke});
                JobEvent kept = JobEvent::of(JobEvent::Kept);
                kept.text = sentence;
                kept.guarded = *broke;
                emit happened(kept);
            }
            rebuilt += piece.left(leadingSpace(piece)) + (keep ? sentence : wording) +
                       piece.right(trailingSpace(piece));
        }
        lines[line.line] = rebuilt;
    }
    text_ = lines.join(QLatin1Char('\n'));
    complete();
}

void RewordJob::complete()
{
    if (ended_)
        return;
    // The round chains end quietly: the rounds write their own line.
    if (*in_.chain->done) {
        JobEvent completed = JobEvent::of(JobEvent::Completed);
        completed.chain = in_.chain;
        emit happened(completed);
    }
    JobResult done = result_;
    done.text = text_;
    if (!kept_.empty()) {
        const std::optional<QString> whole = withKeptLines(text_, given_, kept_);
        if (!whole)
            return stopWith({Failure::Malformed, Failure::LineCountMismatch});
        done.text = *whole;
    }
    finish(done);
}

void RewordJob::forgetWhere()
{
    for (auto &hop : notes_)
        for (std::vector<JobEvent> &said : hop)
            said.erase(std::remove_if(said.begin(), said.end(),
                                      [](const JobEvent &event) {
                                          return event.kind == JobEvent::CacheSaid &&
                                                 event.notice.kind == CacheNotice::Where;
                                      }),
                       said.end());
}

void RewordJob::note(int hop, int piece, const JobEvent &event)
{
    notes_[std::size_t(hop)][std::size_t(piece)].push_back(event);
    if (!ended_)
        runChain();
}

void RewordJob::failed(int piece, const Failure &failure)
{
    // Everything stops at once: the piece's own lines and the failure are written now, whatever
    // other pieces had still to say.
    const int hop = pieces_[std::size_t(piece)].hop;
    ended_ = true; // nothing else is written meanwhile
    stopAll();
    const auto said = std::move(notes_[std::size_t(hop)][std::size_t(piece)]);
    for (const JobEvent &event : said)
        emit happened(event);
    stopWith(atHop(hop, failure));
}

void RewordJob::stopWith(const Failure &failure)
{
    // Stop here: a failure must neither reach the output box nor read as success.
    ended_ = true;
    stopAll();
    JobEvent stopped = JobEvent::of(JobEvent::Failed);
    stopped.failure = failure;
    emit happened(stopped);
    JobResult result = result_;
    result.failure = failure;
    emit finished(result);
}

void RewordJob::cancel()
{
    if (ended_)
        return;
    stopAll();
    emit happened(JobEvent::of(JobEvent::Stopped));
    JobResult result = result_;
    result.failure = {Failure::Cancelled, Failure::Stopped};
    finish(result);
}

void RewordJob::pauseUnlessCached(bool cached, std::function<void()> next, int shownHop)
{
    if (!cached)
        return pauseThen(std::move(next), shownHop);
    QMetaObject::invokeMethod(this, std::move(next), Qt::QueuedConnection);
}

bool RewordJob::hopSendsNothing(int hop)
{
    for (const Piece &piece : pieces_)
        if (!sendsNothing(piece.text, hop))
            return false;
    return true;
}

void RewordJob::pauseThen(std::function<void()> next, int shownHop)
{
    afterPause_ = std::move(next);
    report(Progress::Pause, in_.limits.pauseMs, shownHop);
    pause_.start(in_.limits.pauseMs);
}

void RewordJob::report(Progress::Stage stage, int pauseMs, int shownHop)
{
    Progress now;
    now.stage = stage;
    now.pauseMs = pauseMs;
    now.hops = hops_;
    int lowest = hops_;
    for (const Piece &piece : pieces_)
        lowest = std::min(lowest, piece.hop);
    if (shownHop >= 0)
        lowest = shownHop;
    for (const Piece &piece : pieces_) {
        // Each hop not yet begun is counted as one request until its text is known.
        now.total += piece.requests + (hops_ - piece.hop - (piece.begun ? 1 : 0));
    }
    now.done = result_.requests + cachedParts_;
    now.cachedLines = result_.cachedLines;
    if (lowest < hops_) {
        const Hop &hop = in_.chain->hops[std::size_t(lowest)];
        now.hop = lowest + 1;
        now.from = QString::fromLatin1(hop.from);
        now.to = QString::fromLatin1(hop.to);
        // Requests of the hop: sent or answered by the cache so far, of all it is known to need.
        // Those of the pieces past it are all; of those on it, not the ones still to come nor
        // those waiting for a connection or a turn. The cache's answers count, as in done.
        const std::size_t at = std::size_t(lowest);
        now.pieces = partsInHop_[at] + (int(pieces_.size()) - begunInHop_[at]);
        int taken = partsInHop_[at];
        for (const Piece &piece : pieces_) {
            if (piece.hop != lowest || !piece.begun)
                continue;
            taken -= int(piece.step.cut.pieces.size()) - piece.step.next;
            for (const QPointer<TranslationRequest> &request : piece.step.requests)
                taken -= request && !request->sent() ? 1 : 0;
        }
        now.piece = std::max(1, std::min(taken, now.pieces));
    }
    emit progressed(now);
}

void RewordJob::stopAll()
{
    if (second_) {
        second_->disconnect(this);
        second_->cancel();
        second_->deleteLater();
        second_ = nullptr;
    }
    pause_.stop();
    afterPause_ = nullptr;
    for (Piece &piece : pieces_) {
        for (const QPointer<TranslationRequest> &request : piece.step.requests) {
            if (!request)
                continue;
            request->cancel();
            request->deleteLater(); // it may be the one whose signal is being handled
        }
        piece.step.requests.clear();
    }
}

void RewordJob::finish(const JobResult &result)
{
    if (ended_)
        return;
    ended_ = true;
    stopAll();
    emit finished(result);
}

} // namespace inkturn
