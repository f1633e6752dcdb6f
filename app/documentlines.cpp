// SPDX-License-Identifier: MIT
#include "app/documentlines.h"

#include <algorithm>

namespace inkturn {

// Carries ranges both ways between the text a box shows and the document's lines joined by line
// feeds. A line's start in the joined text is the sum of the earlier lengths plus one per feed;
// its start in the box comes from lineStarts. Both functions clip a range to a line, then shift it
// by the difference between the two starts. Feeds between lines and empty pieces therefore drop
// out.
QVector<QPair<int, int>> spansInBox(const QVector<QPair<int, int>> &spans, const QStringList &lines,
                                    const QVector<int> &lineStarts)
{
    // Where each line starts in the joined text.
    QVector<int> joinedStarts;
    int at = 0;
    for (const QString &line : lines) {
        joinedStarts.append(at);
        at += line.size() + 1;
    }
    QVector<QPair<int, int>> inBox;
    for (const QPair<int, int> &span : spans) {
        const int end = span.first + span.second;
        // The line before the first one starting after the span holds its start. With lines "ab"
        // and "cd" the joined starts are 0 and 3, so span (1, 3) becomes one character at offset 1
        // of the first line and one at offset 0 of the second.
        auto line = std::upper_bound(joinedStarts.begin(), joinedStarts.end(), span.first);
        for (int i = int(line - joinedStarts.begin()) - 1; i >= 0 && i < lines.size(); ++i) {
            const int from = std::max(span.first, joinedStarts[i]);
            const int to = std::min(end, joinedStarts[i] + int(lines[i].size()));
            if (from >= end)
                break;
            if (to > from)
                inBox.append({lineStarts.value(i) + from - joinedStarts[i], to - from});
        }
    }
    return inBox;
}

QVector<QPair<int, int>> spansInLines(const QVector<QPair<int, int>> &spans,
                                      const QStringList &lines, const QVector<int> &lineStarts)
{
    QVector<QPair<int, int>> inLines;
    int joinedStart = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const int boxStart = lineStarts.value(i), length = int(lines[i].size());
        for (const QPair<int, int> &span : spans) {
            const int from = std::max(span.first, boxStart);
            const int to = std::min(span.first + span.second, boxStart + length);
            if (to > from)
                inLines.append({joinedStart + from - boxStart, to - from});
        }
        joinedStart += length + 1;
    }
    return inLines;
}

} // namespace inkturn
