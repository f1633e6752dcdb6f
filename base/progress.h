// SPDX-License-Identifier: MIT
// Where a running command stands, for a front end that shows it: a job reports each request it
// sends and each pause.
#pragma once

#include <QString>

#include <functional>

namespace inkturn {

struct Progress {
    enum Stage { Request, Pause };
    Stage stage = Request;
    int hop = 0, hops = 0;     // k of N, from 1
    QString from, to;          // language codes of the hop
    int piece = 0, pieces = 0; // j of M within the hop, from 1
    int pauseMs = 0;           // length of the pause, at a Pause
    int done = 0;              // requests answered so far
    int total = 0;             // requests the command needs, as far as known (a repeat is not one)
};

// The old front ends' sink, until they own their commands.

using ProgressSink = std::function<void(const Progress &)>;
void setProgressSink(ProgressSink sink);

// By the chain, before a hop's first request.
void reportHop(int hop, int hops, const QString &from, const QString &to);
// By the client, before it sends each piece of the hop's text (not before a repeat).
void reportRequest(int piece, int pieces);
// Before each pause, between hops or before a repeated request.
void reportPause(int ms);
// Passes a job's report to the sink.
void report(const Progress &now);

} // namespace inkturn
