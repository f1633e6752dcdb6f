// SPDX-License-Identifier: MIT
// What standard error shows of a run while its texts go round their chains: on a terminal, one
// progress line redrawn in place with the lines of the texts above it; elsewhere the lines alone.
#pragma once

#include "base/progress.h"
#include "base/progressmodel.h"
#include "cli/terminalprogress.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

namespace inkturn {

class RunStatus {
public:
    using Write = std::function<void(const QByteArray &bytes)>;
    // terminal: standard error is a terminal `columns` wide (0: unknown) and the progress line is
    // drawn, cleared by escape sequences where the terminal draws them; otherwise only lines are
    // written. hopsPerText: the level's chain length.
    RunStatus(Write write, bool terminal, int columns, int level, int hopsPerText,
              bool escapes = true);

    // A text counted in the run before its job starts, at a request a hop until the job reports.
    void textAdded();
    // A job's report of its next request or pause; jobs are told apart by any stable key.
    void progressed(const void *job, const Progress &now);
    // A text's job ended, whole or not: the text counts as done, and its requests stay counted.
    void textEnded(const void *job, bool whole);
    // A line of its own: a text's summary, a failure, a log line. Control characters are shown.
    void print(const QString &line);
    // Clears the progress line for good.
    void finish();

private:
    void redraw();

    Write write_;
    std::unique_ptr<TerminalProgress> terminal_;
    const int level_;
    const int hopsPerText_;
    int texts_ = 0, textsDone_ = 0;
    // Every figure of the line but the texts': the run's requests, the latest job's step.
    ProgressModel progress_;
    QElapsedTimer clock_;
};

} // namespace inkturn
