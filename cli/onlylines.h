// SPDX-License-Identifier: MIT
// The command line's --only-lines RANGES: only the sentences of these lines ("3,7-9", counted
// from 1) go round; every other byte of the text comes back as it was. A Word document's lines
// are its paragraphs, one a line as the window shows them.
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include <variant>
#include <vector>

namespace inkturn {

class DocxDocument;
struct SentencesResult;

struct LineRange {
    int first = 0, last = 0; // counted from 1, both included
};

// Each line (or paragraph) as the stretches (UTF-16 start and length) of the text sent that
// it holds.
using TextLines = QVector<QVector<QPair<int, int>>>;

// "3,7-9"; a Chinese sentence naming the part that is wrong otherwise.
[[nodiscard]] std::variant<std::vector<LineRange>, QString> parseLineRanges(const QString &value);

// The text's lines, without their line ends.
[[nodiscard]] TextLines linesOfText(const QString &text);

// The document's paragraphs, each the stretches of its lines() in lines() joined by line feeds;
// a Chinese sentence when they cannot be told.
[[nodiscard]] std::variant<TextLines, QString> paragraphsOfDocument(const DocxDocument &document);

// The chosen lines' stretches; a sentence saying which range passes the last line (of `name`)
// and how many lines there are, otherwise.
[[nodiscard]] std::variant<QVector<QPair<int, int>>, QString>
chosenStretches(const std::vector<LineRange> &ranges, const TextLines &lines, const QString &name,
                bool paragraphs);

// The text's summary: requests, billed characters, cached lines and the sentences sent.
[[nodiscard]] QString onlyLinesSummary(const SentencesResult &sent, const QString &ranges,
                                       bool paragraphs);

} // namespace inkturn
