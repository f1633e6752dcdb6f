// SPDX-License-Identifier: MIT
// How much of a result still matches its original in long runs: what a duplicate checker flags.
// Characters are counted without whitespace and punctuation, a surrogate pair as one.
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

namespace inkturn {

struct Overlap {
    int runChars = 0;      // shortest run that counts
    int originalChars = 0; // counted characters of the original
    int resultChars = 0;   // counted characters of the result
    int sharedChars = 0;   // of the result's, those inside a run that also occurs in the original
    // Each maximal stretch of such characters in the result, as a UTF-16 start and length.
    QVector<QPair<int, int>> spans;
    // Each run of runChars counted characters of the result also found in the original, in order,
    // likewise: the spans are their union.
    QVector<QPair<int, int>> runs;

    // sharedChars over resultChars, in percent; 0 for an empty result.
    double percent() const;
};

// Linear in the lengths of both texts (rolling hashes of the run length over the original).
[[nodiscard]] Overlap measureOverlap(const QString &original, const QString &result, int runChars);

} // namespace inkturn
