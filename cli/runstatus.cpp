// SPDX-License-Identifier: MIT
#include "cli/runstatus.h"

#include "base/escape.h"

namespace inkturn {

// Gathers the reports of the run's jobs into one progress state and hands it whole to the
// terminal's line after each change. Texts are counted here, while requests, hops and time left
// come from the progress model, fed with the milliseconds since construction. Without a terminal
// the counts are still kept, but only printed lines are written.
RunStatus::RunStatus(Write write, bool terminal, int columns, int level, int hopsPerText,
                     bool escapes)
    : write_(std::move(write)), level_(level), hopsPerText_(hopsPerText)
{
    if (terminal) {
        terminal_ = std::make_unique<TerminalProgress>(write_, columns);
        terminal_->setEscapes(escapes);
    }
    clock_.start();
}

void RunStatus::textAdded()
{
    ++texts_;
    // Announced before the text's job reports: 3 texts at 9 hops each announce 27 requests.
    progress_.expect(hopsPerText_);
    redraw();
}

void RunStatus::progressed(const void *job, const Progress &now)
{
    progress_.fold(now, clock_.elapsed(), job);
    redraw();
}

void RunStatus::textEnded(const void *job, bool whole)
{
    progress_.end(job, whole);
    ++textsDone_;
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
    const ProgressFigures &at = progress_.figures();
    now.hop = at.hop;
    now.hops = at.hops;
    now.waiting = at.waiting;
    now.requestsDone = at.done;
    now.requests = at.total;
    now.msLeft = at.msLeft;
    now.cachedLines = at.cachedLines;
    terminal_->update(now);
}

} // namespace inkturn
