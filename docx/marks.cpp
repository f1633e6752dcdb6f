// SPDX-License-Identifier: MIT
#include "docx/marks.h"

#include <QRegularExpression>

namespace inkturn {

QVector<QPair<int, int>> citationMarks(const QString &text)
{
    // Numbered marks in half- or full-width brackets, with ranges and lists; author and year in
    // half- or full-width parentheses, several separated by semicolons.
    static const QRegularExpression mark(
        QStringLiteral("[\\[［]\\s*\\d+(?:\\s*[-–—~～,，、]\\s*\\d+)*\\s*[\\]］]"
                       "|[（(][^（）()]{1,80}[,，]\\s*(?:1[5-9]|20)\\d\\d[a-z]?[）)]"));
    QVector<QPair<int, int>> marks;
    for (auto it = mark.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        marks.append({match.capturedStart(), match.capturedLength()});
    }
    return marks;
}

} // namespace inkturn
