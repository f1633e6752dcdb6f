// SPDX-License-Identifier: MIT
// A text's sentences as stretches of it, so that chosen sentences can be reworded and put back
// with every other character of the text as it was.
#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

namespace inkturn {

// A line's content as a UTF-16 start and length, and the length of the line end after it ("\n" or
// "\r\n"; none after the last line). A text ending in a line end has an empty last line.
struct LineSpan {
    int start = 0, length = 0, endLength = 0;
};

[[nodiscard]] std::vector<LineSpan> lineSpans(const QString &text);

// A sentence without the white space around it, as a UTF-16 start and length. Sentences never
// hold a line end; blank stretches are none.
struct SentenceSpan {
    int start = 0, length = 0;
};

// The text's sentences in order, cut as long lines are cut into requests (after sentence ends).
[[nodiscard]] std::vector<SentenceSpan> sentenceSpans(const QString &text);

// The sentences (indices, in order) that any of the ranges (UTF-16 start and length) touches: what
// a selection chooses.
[[nodiscard]] std::vector<int> sentencesTouching(const std::vector<SentenceSpan> &sentences,
                                                 const QVector<QPair<int, int>> &ranges);

// The same, but for the sentences of the text's reference lines when they are kept
// (referenceLines()): what a pass over the ranges sends.
[[nodiscard]] std::vector<int> sentencesToSend(const QString &text,
                                               const std::vector<SentenceSpan> &sentences,
                                               const QVector<QPair<int, int>> &ranges,
                                               bool keepReferences);
// Of the chosen sentences (indices, in order), those outside the text's reference lines when they
// are kept (referenceLines()).
[[nodiscard]] std::vector<int> outsideReferences(const QString &text,
                                                 const std::vector<SentenceSpan> &sentences,
                                                 const std::vector<int> &chosen,
                                                 bool keepReferences);

// How a sentence stands where a measure's runs leave a choice: above 0 it may be chosen, the
// highest rather than the others.
using SentenceStanding = std::function<int(int sentence)>;

// The sentences (indices, in order) that a measure's runs (UTF-16 start and length, in order)
// choose: each sentence that holds a run whole, never a neighbour a run only reaches into. Where
// runs meet in a stretch of which no sentence holds a run whole (it is one only across a sentence
// end), the sentence holding most of its counted characters is chosen, so that it is broken. No
// standing: every sentence alike.
[[nodiscard]] std::vector<int> sentencesWithRuns(const QString &text,
                                                 const std::vector<SentenceSpan> &sentences,
                                                 const QVector<QPair<int, int>> &runs,
                                                 const SentenceStanding &standing = {});

// The sentences of the text that the runs choose, each as its stretch of the text: what the
// choice by touching (a selection's) takes as these same sentences.
[[nodiscard]] QVector<QPair<int, int>> sentencesOfRuns(const QString &text,
                                                       const QVector<QPair<int, int>> &runs);

// The chosen sentences, one a line: what goes round a chain.
[[nodiscard]] QString chosenLines(const QString &text, const std::vector<SentenceSpan> &sentences,
                                  const std::vector<int> &chosen);

// The text with each chosen sentence replaced by its new wording; a wording that is empty keeps
// the sentence as it was. Everything outside the chosen sentences stays byte for byte.
[[nodiscard]] QString spliceSentences(const QString &text,
                                      const std::vector<SentenceSpan> &sentences,
                                      const std::vector<int> &chosen, const QStringList &wordings);

// The text with the chosen sentences replaced by what came back for chosenLines(), a line each;
// nothing when the number of lines is not the number of sentences sent.
[[nodiscard]] std::optional<QString> putBackSentences(const QString &text,
                                                      const std::vector<SentenceSpan> &sentences,
                                                      const std::vector<int> &chosen,
                                                      const QString &reworded);
} // namespace inkturn
