// SPDX-License-Identifier: MIT
#include "base/progress.h"

namespace inkturn {
namespace {
struct Reporter {
    ProgressSink sink;
    Progress now;
};
Reporter &reporter()
{
    // One state for the whole process, made at first use and without a lock: calls from several
    // threads must not overlap.
    static Reporter instance;
    return instance;
}
} // namespace

void setProgressSink(ProgressSink sink)
{
    reporter().sink = std::move(sink);
}

void reportHop(int hop, int hops, const QString &from, const QString &to)
{
    Progress &now = reporter().now;
    now.hop = hop;
    now.hops = hops;
    now.from = from;
    now.to = to;
    // The sink is not called here; it learns of the hop with the next report. Zeroed so that a
    // pause before then does not show the previous hop's pieces.
    now.piece = now.pieces = 0;
}

void reportRequest(int piece, int pieces)
{
    Reporter &r = reporter();
    r.now.stage = Progress::Request;
    r.now.piece = piece;
    r.now.pieces = pieces;
    if (r.sink)
        r.sink(r.now);
}

void reportPause(int ms)
{
    Reporter &r = reporter();
    r.now.stage = Progress::Pause;
    r.now.pauseMs = ms;
    if (r.sink)
        r.sink(r.now);
}

void report(const Progress &now)
{
    Reporter &r = reporter();
    // Replaces everything, including done, total and cachedLines, which the other functions leave
    // as they are.
    r.now = now;
    if (r.sink)
        r.sink(r.now);
}

} // namespace inkturn
