// SPDX-License-Identifier: MIT
// The live log as a sink: the features write messages, and the running front end decides where
// they go (the window's log view, or standard error).
#pragma once

#include <QString>

#include <functional>

namespace inkturn {

enum class LogKind {
    Progress, // what the program is doing
    Failure,  // something the user has to know went wrong
};

using LogSink = std::function<void(const QString &text, LogKind kind)>;

// Installs the front end's sink; messages logged before any is installed are dropped.
void setLogSink(LogSink sink);

// One message, possibly of several lines.
void logLine(const QString &text);
void logFailure(const QString &text);

// Writes to standard output, only when INKTURN_TRACE=1: the answers and joined texts carry the
// user's text, which must not land in a desktop session's log files or mix with a command's
// results.
void trace(const QByteArray &line);

} // namespace inkturn
