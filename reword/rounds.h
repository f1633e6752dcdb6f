// SPDX-License-Identifier: MIT
// Rounds on what still matches: the sentences of a result that still share long runs with the
// original go round another chain, and each keeps its new wording only where that helps.
// Pure text work; the requests are made by reword jobs.
#pragma once

#include "reword/levels.h"
#include "reword/overlap.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace inkturn {

// The chains rounds take, each from Chinese back to Chinese through languages the service offers.
const std::vector<Chain> &roundChains();

// A result cut once into its sentences, with everything between them (line ends, blank lines)
// kept as it was; rounds change sentences in place and nothing else. With keepReferences, the
// text's reference lines (referenceLines()) hold no sentence: they are never sent.
class RoundText {
public:
    explicit RoundText(const QString &text, bool keepReferences = true);

    QString text() const;
    int sentenceCount() const { return int(sentences_.size()); }
    QString sentence(int index) const;

    // The sentences that still have a round chain left and that the shared runs choose, in order
    // (sentencesWithRuns): a sentence goes again only for a run inside itself, never for one that
    // only reaches into it from a neighbour. Where no sentence holds a run of a stretch whole, it
    // is one only across a sentence end: one sentence of it goes, one that has kept its wording so
    // far before one reworded in an earlier round.
    std::vector<int> flagged(const Overlap &overlap) const;
    // The round chain a sentence takes next (index into roundChains()), or -1 when it has been
    // round all of them.
    int nextChain(int index) const;

    struct Outcome {
        int taken = 0;  // sentences that took their new wording
        Overlap before; // the whole text against the original, before the round
        Overlap after;  // and after it
    };
    // One round's answers: for each sent sentence (index) the wording that came back from its
    // chain; either way the chain counts as used. A sentence takes it only when it is not empty,
    // is within half and twice the old length, and, in the text as it is left with every other
    // wording that is kept, shares fewer characters with the original than before and lowers the
    // whole text's share. The round is taken only when the whole text's share is lower after it.
    Outcome apply(const QString &original, int runChars, const std::vector<int> &sent,
                  const QStringList &wordings);

private:
    struct Part {
        QString text;
        bool sentence = false;
        bool reworded = false; // it took a new wording in a round
        std::vector<int> chainsUsed;
    };
    // The counted characters of each sentence that lie in the overlap's spans.
    std::vector<int> sharedBySentence(const Overlap &overlap) const;

    std::vector<Part> parts_;
    std::vector<int> sentences_; // indices into parts_
};

} // namespace inkturn
