// SPDX-License-Identifier: MIT
// Where a command stands, as every front end shows it: its jobs' reports folded into one set of
// figures, so that the step, the pieces, the bar and the time left all come from the same reports
// and cannot disagree. No widget, no terminal: each front end only words the figures.
#pragma once

#include "base/progress.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace inkturn {

struct ProgressFigures {
    int hop = 0, hops = 0;        // the step, k of N from 1; 0: no step under way
    QString from, to;             // language codes of the step
    int piece = 0, pieces = 0;    // j of M within the step
    int done = 0, total = 0;      // requests answered (by the cache too) of those needed: the bar
    int cachedLines = 0;          // lines taken from the line cache so far
    bool waiting = false;         // the step waits out a pause
    int waitMs = 0;               // the pause's length, while waiting
    std::optional<qint64> msLeft; // once two requests have been answered, while any is left
};

class ProgressModel {
public:
    // One report of a job at atMs on the caller's clock. Jobs running side by side are told apart
    // by any stable key; the step shown is the one of the latest to report.
    void fold(const Progress &report, qint64 atMs, const void *job = nullptr);
    // The job ended: whole, every request it needed is done; otherwise none is left to come. Its
    // requests stay counted, and its step is no longer shown.
    void end(const void *job = nullptr, bool whole = true);
    // A job to come (a text waiting its turn), counted in the total at the given requests until
    // it reports or ends: the first report of a job not seen before takes the oldest one's place.
    void expect(int requests);

    [[nodiscard]] const ProgressFigures &figures() const { return figures_; }
    // Jobs that reported and have not ended.
    [[nodiscard]] int running() const { return int(running_.size()); }
    // The figures as one job's report: a job made of others reports them as its own.
    [[nodiscard]] Progress asReport() const;

private:
    struct Running {
        const void *job;
        Progress last;
    };
    void takeExpected();
    void refigure();

    std::vector<Running> running_;
    std::optional<const void *> latest_;
    int endedDone_ = 0, endedTotal_ = 0, endedCachedLines_ = 0;
    std::vector<int> expected_; // of the jobs to come, oldest first
    // The clock runs from the first report; what was done by then (the cache's answers) took
    // no time and is left out of the pace.
    std::optional<qint64> startMs_;
    int doneAtStart_ = 0;
    qint64 nowMs_ = 0;
    ProgressFigures figures_;
};

} // namespace inkturn
