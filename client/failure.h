// SPDX-License-Identifier: MIT
// Why a request or a command ended without its text: a kind for the code that reacts to it, and
// the Chinese lines the user read in the log.
#pragma once

#include <QString>

namespace inkturn {

struct Failure {
    enum Kind {
        None,
        Network,     // no complete answer arrived (refused, timed out, cut off)
        Refused,     // the service or the HTTP server refused the request
        Malformed,   // an answer that cannot be read or matched to the lines sent
        Credentials, // the pair cannot sign a request (e.g. an app ID that cannot be sent)
        Input,       // the text itself (empty, too long)
        Cancelled,   // the user stopped it
    };
    Kind kind = None;
    QString message; // one Chinese sentence (or a few lines), as the log shows it
};

} // namespace inkturn
