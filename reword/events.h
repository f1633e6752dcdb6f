// SPDX-License-Identifier: MIT
// What a running command has to tell, as values: each front end puts them into its own words
// (the window's live log, the command line's standard error).
#pragma once

#include "client/cachenotice.h"
#include "client/failure.h"
#include "reword/guard.h"

#include <QString>

namespace inkturn {

struct Chain;

struct JobEvent {
    enum Kind {
        HopDone,     // hop (from 0), from, to: the hop's whole text; shown: the chain logs it
        Waiting,     // ms: the shared pair's pause before the next hop
        Repeating,   // ms: a request goes again after a pause (the service busy or refusing for
                     // its rate, a connection dropped, a line come back empty)
        RateLearned, // count: the requests a second the service takes from this app ID
        CacheSaid,   // notice: what the line cache says of itself
        Completed,   // chain: the last hop is done
        Failed,      // failure, with the hop it stopped at
        Stopped,     // the user stopped it
        RoundDone,   // count: sentences taken in round `round`; before and after: the share, %
        SecondChain, // count: sentences of lines whose guarded spans changed, sent round chain
        Kept,        // text: a sentence kept as it was; guarded: what changed in both wordings
    };
    Kind kind = HopDone;
    int hop = -1;
    QString from, to; // language codes
    QString text;
    bool shown = false;
    int ms = 0;
    int count = 0;
    CacheNotice notice;
    const Chain *chain = nullptr;
    Failure failure;
    int round = 0;
    double before = 0, after = 0;
    GuardedSpan::Kind guarded = GuardedSpan::Number;

    static JobEvent of(Kind kind)
    {
        JobEvent event;
        event.kind = kind;
        return event;
    }
};

} // namespace inkturn
