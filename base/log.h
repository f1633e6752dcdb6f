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

// Qt's own messages ("QNetworkReplyImplPrivate::error: Internal problem…" on an HTTP 429) mean
// nothing to the user, who reads the program's sentences: from this call to the process's end,
// the application's teardown included, they go nowhere. A fatal one is still written before Qt
// aborts. Not called, they go to standard error as Qt writes them (--verbose).
void silenceQtMessages();

} // namespace inkturn
