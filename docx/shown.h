// SPDX-License-Identifier: MIT
// A Word document's paragraphs as the reader sees them, for showing: every character of the main
// part's text, with the stretches that are reworded told apart from the text that stays as it is
// (citation marks, emphasised terms, fields' results, the reference list).
#pragma once

#include "docx/docx.h"

#include <QString>
#include <QVector>

#include <variant>

namespace inkturn {

// A piece of a paragraph: a line of DocxDocument::lines(), or text that stays as it is.
struct ShownPiece {
    int line = -1; // the line's index, or -1: `text`
    QString text;
};
using ShownParagraph = QVector<ShownPiece>;

// The main part's paragraphs in the document's order (a text box's after the paragraph it sits
// in), each line of lines() in exactly one piece; a Chinese sentence when they cannot be told.
[[nodiscard]] std::variant<QVector<ShownParagraph>, QString>
shownParagraphs(const DocxDocument &document, const DocxLimits &limits = {});

} // namespace inkturn
