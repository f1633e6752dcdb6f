// SPDX-License-Identifier: MIT
// Where a running command stands, for a front end that shows it: a job reports each request it
// sends and each pause. The front ends fold the reports through ProgressModel
// (base/progressmodel.h) and count nothing themselves.
#pragma once

#include <QString>

namespace inkturn {

struct Progress {
    enum Stage { Request, Pause };
    Stage stage = Request;
    int hop = 0, hops = 0;     // k of N, from 1
    QString from, to;          // language codes of the hop
    int piece = 0, pieces = 0; // j of M within the hop, from 1
    int pauseMs = 0;           // length of the pause, at a Pause
    int done = 0;              // requests answered so far, those the cache answered whole included
    int total = 0;             // requests the command needs, as far as known (a repeat is not one)
    int cachedLines = 0;       // lines taken from the line cache so far
};

} // namespace inkturn
