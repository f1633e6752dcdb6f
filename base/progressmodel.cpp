// SPDX-License-Identifier: MIT
#include "base/progressmodel.h"

#include <algorithm>

namespace inkturn {

// Keeps the last report of each running job, the sums of the ended ones and the request counts of
// jobs still to come, and folds them into one set of figures. fold(), end() and expect() each
// change that state and then call refigure(), which rebuilds figures_ from scratch, so no figure
// drifts from its sources. A job leaves running_ for the ended sums when it ends, so its requests
// are counted in one place at a time.
void ProgressModel::fold(const Progress &report, qint64 atMs, const void *job)
{
    const auto found = std::find_if(running_.begin(), running_.end(),
                                    [job](const Running &r) { return r.job == job; });
    if (found == running_.end()) {
        running_.push_back({job, report});
        takeExpected();
    } else {
        // Replaced, not added: refigure() sums the last report of each job, so a report must carry
        // the job's counts so far.
        found->last = report;
    }
    latest_ = job;
    nowMs_ = atMs;
    if (!startMs_) {
        startMs_ = atMs;
        doneAtStart_ = endedDone_;
        for (const Running &r : running_)
            doneAtStart_ += r.last.done;
    }
    refigure();
}

void ProgressModel::end(const void *job, bool whole)
{
    const auto found = std::find_if(running_.begin(), running_.end(),
                                    [job](const Running &r) { return r.job == job; });
    if (found == running_.end()) {
        // A job that never reported (the cache answered it all) is no longer to come.
        takeExpected();
        refigure();
        return;
    }
    const Progress &last = found->last;
    const int total = std::max(last.total, last.done);
    // With 7 of 10 done, a whole job adds 10 to both sums; one broken off adds 7 to both, so its
    // other 3 leave the total.
    endedDone_ += whole ? total : last.done;
    endedTotal_ += whole ? total : last.done;
    endedCachedLines_ += last.cachedLines;
    running_.erase(found);
    if (latest_ == job)
        latest_.reset();
    refigure();
}

void ProgressModel::expect(int requests)
{
    expected_.push_back(std::max(requests, 0));
    refigure();
}

void ProgressModel::takeExpected()
{
    if (!expected_.empty())
        expected_.erase(expected_.begin());
}

Progress ProgressModel::asReport() const
{
    Progress report;
    report.stage = figures_.waiting ? Progress::Pause : Progress::Request;
    report.hop = figures_.hop;
    report.hops = figures_.hops;
    report.from = figures_.from;
    report.to = figures_.to;
    report.piece = figures_.piece;
    report.pieces = figures_.pieces;
    report.pauseMs = figures_.waitMs;
    report.done = figures_.done;
    report.total = figures_.total;
    report.cachedLines = figures_.cachedLines;
    return report;
}

void ProgressModel::refigure()
{
    ProgressFigures now;
    now.done = endedDone_;
    now.total = endedTotal_;
    for (const int requests : expected_)
        now.total += requests;
    now.cachedLines = endedCachedLines_;
    for (const Running &r : running_) {
        now.done += r.last.done;
        now.total += std::max(r.last.total, r.last.done);
        now.cachedLines += r.last.cachedLines;
        // latest_ is an optional because nullptr, the default key, is itself a job: an empty one
        // matches none.
        if (latest_ != r.job)
            continue;
        now.hop = r.last.hop;
        now.hops = r.last.hops;
        now.from = r.last.from;
        now.to = r.last.to;
        now.piece = r.last.piece;
        now.pieces = r.last.pieces;
        now.waiting = r.last.stage == Progress::Pause;
        now.waitMs = now.waiting ? r.last.pauseMs : 0;
    }
    // The time so far, pauses included, spread over the requests answered in it: one request's
    // time is mostly the connection's set-up, too little to go by.
    const int answered = now.done - doneAtStart_;
    // Started at 0 with 4 done, now at 6000 ms with 7 of 13: 3 answered and 6 left give 6000 * 6 /
    // 3 = 12000 ms.
    if (startMs_ && answered >= 2 && now.total > now.done)
        now.msLeft = (nowMs_ - *startMs_) * (now.total - now.done) / answered;
    figures_ = now;
}

} // namespace inkturn
