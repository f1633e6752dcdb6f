// SPDX-License-Identifier: MIT
// The characters a run will send, before it is started: exact where the line cache knows the
// text, from the languages' lengths where it does not.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace inkturn {

class LineCache;

// One hop of a chain, as language codes of the service.
struct HopPair {
    QString from, to;
};

struct CostEstimate {
    qint64 chars = 0;             // characters of q over all hops, line feeds included
    std::vector<qint64> hopChars; // the same, hop by hop
    int requests = 0;             // requests that carry something, over all hops
    int lines = 0;                // non-blank lines of the first hop's requests
    int cachedLines = 0;          // of them, those the cache already holds
    // At most what the guard's second chain could add: the sentences of every line holding a
    // guarded span round it once, as a round pass is estimated. Not in chars: most lines come
    // back whole.
    qint64 secondChainChars = 0;
};

// The lines of one request's text: what a job looks up in the cache and matches the answer to.
QStringList requestLines(const QString &pieceText);

// Characters of a language's text per character of the same text in Chinese, where the ledger
// has not yet seen enough of a pair to know better.
double defaultLengthFactor(const QString &language);

// The run of text round chain with requests of at most maxChars: each piece of each hop sends
// its uncached non-blank lines joined by line feeds. The first hop is exact; a later hop is exact
// for the lines the cache has followed from the start, and estimated for the rest. cache may be
// null or off (nothing cached; default lengths).
[[nodiscard]] CostEstimate estimateCost(const QString &text, const std::vector<HopPair> &chain,
                                        const QString &endpoint, int maxChars, LineCache *cache);

// A run's estimate over several texts: the sum of theirs, hop by hop.
CostEstimate &operator+=(CostEstimate &total, const CostEstimate &one);

// The estimate in the user's words, the same in the window and on the command line.
// 12300 -> "12,300", as the service's console shows characters.
[[nodiscard]] QString charsText(qint64 chars);
// 12.345 -> "12.3%".
[[nodiscard]] QString percentText(double percent);

} // namespace inkturn
