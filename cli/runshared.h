// SPDX-License-Identifier: MIT
// What the parts of one command-line run share: what was asked, where it is said and how the run
// has gone so far.
#pragma once

#include "cli/groupedlog.h"
#include "cli/options.h"
#include "cli/runstatus.h"
#include "client/service.h"

#include <QDateTime>
#include <QSet>
#include <QString>

namespace inkturn {

class Engine;
class SourcesOption;
struct Level;
struct Settings;

// Messages for the terminal: a server's or a file name's control characters are shown, not acted
// on. A failure to write them has nowhere to be told.
void tell(const QString &text);

struct RunShared {
    // terminal: standard error is a terminal, on which a progress line is drawn. The engine's
    // cache is open; sources may be null: no --sources.
    RunShared(const Settings &settings, Service service, const CommandOptions &options,
              bool terminal, Engine &engine, SourcesOption *sources);
    RunShared(const RunShared &) = delete;
    RunShared &operator=(const RunShared &) = delete;

    const Level &level() const;
    // Says a text's failure in its group; the run then ends as one that failed.
    QString fail(int group, const QString &message);
    // Jobs started or waiting, or records still to write; the event loop runs until none is left.
    bool busy() const { return running > 0 || openFlows > 0; }
    void quitIfIdle() const;

    const Settings &settings;
    const Service service;
    const CommandOptions &options;
    // When the run started: the time of the revisions it writes.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    RunStatus status;
    GroupedLog log;
    Engine &engine;
    SourcesOption *const sources;
    QSet<QString> cacheNotices; // the cache's faults told so far
    int running = 0;
    int openFlows = 0; // JSON Lines inputs whose records are not all written
    bool anyFailed = false;
    // A text refused for a line range it does not have: a usage error, as a bad option is.
    bool rangeRefused = false;
};

} // namespace inkturn
