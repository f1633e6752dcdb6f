// SPDX-License-Identifier: MIT
// A Word document shown in a text box: one paragraph a line, the text that stays as it is in a
// colour of its own, and the document's lines (what is sent) where the reader sees them.
#pragma once

#include "docx/shown.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class QTextEdit;

namespace inkturn {

// A document opened in the window, with what the reader sees of it.
struct OpenedDocument {
    DocxDocument document;
    QVector<ShownParagraph> paragraphs;
    QString path; // where it was opened from: its result is proposed beside it
};

struct ShownText {
    QString text;            // the box's plain text
    QVector<int> lineStarts; // where each of the document's lines starts in it
};

// Fills the box with the paragraphs, line i of them showing lines[i].
ShownText showDocument(QTextEdit &box, const QVector<ShownParagraph> &paragraphs,
                       const QStringList &lines);

// Ranges (start, length) of the lines joined by line feeds, as ranges of the box; a range across
// lines is cut at their ends.
[[nodiscard]] QVector<QPair<int, int>> spansInBox(const QVector<QPair<int, int>> &spans,
                                                  const QStringList &lines,
                                                  const QVector<int> &lineStarts);

// The inverse: ranges of the box as ranges of the lines joined by line feeds; what lies outside
// every line (text that stays as it is) is left out.
[[nodiscard]] QVector<QPair<int, int>> spansInLines(const QVector<QPair<int, int>> &spans,
                                                    const QStringList &lines,
                                                    const QVector<int> &lineStarts);

// Marks ranges of the box with a light background, as presentation only: its text stays.
void highlightSpans(QTextEdit &box, const QVector<QPair<int, int>> &spans);

// Takes the colours off the whole box, leaving its text.
void showAsPlainText(QTextEdit &box);

} // namespace inkturn
