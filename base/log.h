// SPDX-License-Identifier: MIT
// The live log's kinds of line, which a command's signals carry to the front end (the window's
// log view, or standard error), and the trace of answers for whoever debugs the client.
#pragma once

#include <QString>

namespace inkturn {

enum class LogKind {
    Progress, // what the program is doing
    Failure,  // something the user has to know went wrong
};

// Writes to standard output, only when tracing is on (INKTURN_TRACE=1, read with the settings at
// start-up): the answers and joined texts carry the user's text, which must not land in a desktop
// session's log files or mix with a command's results.
void trace(const QByteArray &line);
void setTracing(bool on);

} // namespace inkturn
