// SPDX-License-Identifier: MIT
// Cutting a long text into pieces that each fit in one request, and joining the translated
// pieces so that the text keeps its lines. Pure text work: no network, no log.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace inkturn {

// Lengths count UTF-16 code units, so a character outside the basic plane counts twice: the
// service can count no more than we do. Two units are the least a piece may need.
constexpr int smallestLimit = 2;

struct Piece {
    QString text;   // sent in one request
    QString before; // line ends (and blank lines) that precede it; empty when it continues a line
};

struct Cut {
    std::vector<Piece> pieces;
    QString tail; // line ends (and blank lines) after the last piece

    QStringList texts() const;
};

// A text of at most limit units is one piece, unchanged. A longer one is cut at line ends; a line
// longer than the limit after sentence ends, failing that after commas, failing that at the
// limit, never inside a surrogate pair or a "\r\n". Pieces are packed greedily: no piece could
// have taken the next one's first part. Blank lines between pieces are kept, not sent.
Cut cutText(const QString &text, int limit);

// The results of the pieces, in order, joined the way the text was cut: the original line ends
// between pieces, and withinLine where a line was cut. Joining the untranslated texts with an
// empty withinLine gives back the text exactly.
QString joinPieces(const Cut &cut, const QStringList &results, const QString &withinLine);

// A line's sentences, cut after sentence ends as a long line is; joined, they give the line back.
QStringList splitSentences(const QString &line);

// What joins two pieces of one line in the target language: a space, or nothing for languages
// written without spaces.
QString withinLineFor(const QString &language);

// One segment of the service's answer.
struct Segment {
    QString src, dst;
    bool hasSrc = false;
};

// The segments' "dst" joined by line feeds. When the service left out blank lines of the sent
// text, and the segments' "src" show exactly that, the blank lines are put back in their places.
QString joinAnswer(const QString &sent, const std::vector<Segment> &segments);

} // namespace inkturn
