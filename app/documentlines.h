// SPDX-License-Identifier: MIT
// A Word document opened as the original: its lines (what is sent), and where they stand in the
// text a box shows of it, to carry ranges between the two. No widget here: the window's commands
// work on it without one.
#pragma once

#include "docx/shown.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace inkturn {

// A document opened in the window, with what the reader sees of it.
struct OpenedDocument {
    DocxDocument document;
    QVector<ShownParagraph> paragraphs;
    QString path; // where it was opened from: its result is proposed beside it
};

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

} // namespace inkturn
