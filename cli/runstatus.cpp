// SPDX-License-Identifier: MIT
#include "cli/runstatus.h"

#include "base/escape.h"

namespace inkturn {

RunStatus::RunStatus(Write write, bool terminal, int columns, int level, int hopsPerText)
    : write_(std::move(write)), level_(level), hopsPerText_(hopsPerText)
{
    if (terminal)
        terminal_ = std::make_unique<TerminalProgress>(write_, columns);
    clock_.start();
}

void RunStatus::textAdded()
{
    ++texts_;
    redraw();
}

void RunStatus::textEnded()
{
    ++textsDone_;
    redraw();
}

void RunStatus::progressed(const void *job, const Progress &now)
{
    JobState &state = jobs_[job];
    state.hop = now.hop;
    state.hops = now.hops;
    state.waiting = now.stage == Progress::Pause;
    if (now.stage == Progress::Request && now.piece > 0) {
        ++state.requestsDone;
        state.piecesOfHop = qMax(now.pieces, 1);
    }
    latest_ = job;
    redraw();
}

void RunStatus::jobEnded(const void *job)
{
    const auto found = jobs_.find(job);
    if (found == jobs_.end())
        return;
    endedRequests_ += found->second.requestsDone;
    jobs_.erase(found);
    if (latest_ == job)
        latest_ = nullptr;
    redraw();
}

void RunStatus::print(const QString &line)
{
    if (terminal_)
        terminal_->print(escapeControls(line));
    else
        write_((escapeControls(line) + QLatin1Char('\n')).toUtf8());
}

void RunStatus::finish()
{
    if (terminal_)
        terminal_->finish();
}

void RunStatus::redraw()
{
    if (!terminal_)
        return;
    RunProgress now;
    now.texts = texts_;
    now.textsDone = textsDone_;
    now.level = level_;
    // The requests still to come are guessed from each hop's pieces so far: one a hop for a text
    // not started.
    int done = endedRequests_;
    int expected = endedRequests_;
    int running = 0;
    for (const auto &[job, state] : jobs_) {
        Q_UNUSED(job)
        done += state.requestsDone;
        expected += state.requestsDone + (state.hops - state.hop) * state.piecesOfHop;
        ++running;
    }
    expected += qMax(texts_ - textsDone_ - running, 0) * hopsPerText_;
    now.requestsDone = done;
    now.requests = qMax(expected, done);
    if (latest_) {
        const JobState &state = jobs_.at(latest_);
        now.hop = state.hop;
        now.hops = state.hops;
        now.waiting = state.waiting;
    }
    if (done > 0 && now.requests > done)
        now.msLeft = clock_.elapsed() * (now.requests - done) / done;
    terminal_->update(now);
}

} // namespace inkturn
