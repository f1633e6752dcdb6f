// SPDX-License-Identifier: MIT
// The request rate the service allows a user's own pair, learned from its first refusal for
// rate (54003): until then the pair is not paced; from then on, for as long as the program runs,
// it sends no more requests in any second than the service accepted from it in the second before
// that refusal, and at least one a second. A faster tier thus keeps its speed.
#pragma once

#include <QString>

namespace inkturn {

// Before each request of the pair, a repeat included: waits while one more request would exceed
// the learned rate. The first time it holds a request back it says so in the log.
void awaitTurn(const QString &pair);
// The service answered a request of the pair without refusing it for its rate.
void noteAnswered(const QString &pair);
// The service refused a request of the pair for its rate; the first refusal sets the rate.
void noteRateRefusal(const QString &pair);

} // namespace inkturn
