// SPDX-License-Identifier: MIT
// How much of a result still matches its original in long runs: what a duplicate checker flags.
// Characters are counted without whitespace and punctuation, a surrogate pair as one and a Latin
// word as one (reword/counted.h); a run never reaches over a line end.
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include <vector>

namespace inkturn {

struct Overlap {
    int runChars = 0;      // shortest run that counts
    int originalChars = 0; // counted characters of the original
    int resultChars = 0;   // counted characters of the result
    int sharedChars = 0;   // of the result's, those inside a run that also occurs in the original
    // Each maximal stretch of such characters in a line of the result, as a UTF-16 start and
    // length.
    QVector<QPair<int, int>> spans;
    // Each run of runChars counted characters of the result also found in the original, in order,
    // likewise: the spans are their union.
    QVector<QPair<int, int>> runs;

    // sharedChars over resultChars, in percent; 0 for an empty result.
    double percent() const;
};

// The counted characters of a text as the measure takes them, each with its place in the text.
struct CountedText {
    std::vector<char32_t> chars; // a Latin word as its symbol
    std::vector<int> at, width;  // UTF-16 start and length; a word's covers the word
    std::vector<int> lines;      // where each line after the first starts, as an index into chars
};
[[nodiscard]] CountedText countedText(const QString &text);
[[nodiscard]] int countedChars(const QString &text);

// Linear in the lengths of both texts (rolling hashes of the run length over the original).
[[nodiscard]] Overlap measureOverlap(const QString &original, const QString &result, int runChars);

} // namespace inkturn
