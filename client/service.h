// SPDX-License-Identifier: MIT
// What a command is given to reach the translation service: the pair in force, where to send, and
// the limits it must keep. Plain values, taken once when a command starts.
#pragma once

#include <QString>

namespace inkturn {

struct Service {
    QString appid;
    QString key;
    QString endpoint;    // the translation endpoint's address
    bool shared = false; // the build's default pair: one request at a time, a pause between hops
};

struct Limits {
    int maxChars = 1000;   // characters of text in one request
    int timeoutMs = 15000; // one HTTP exchange
    int pauseMs = 1000;    // between hops of the shared pair and before a repeated request
    int qps = 0;           // starting requests a second of the user's own pair; 0: learn it
};

} // namespace inkturn
