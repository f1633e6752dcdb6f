// SPDX-License-Identifier: MIT
// Cutting a long text into pieces that each fit in one request, and joining the translated
// pieces so that the text keeps its lines. Pure text work: no network, no log.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace inkturn {

// Lengths count UTF-16 code units, so a character outside the basic plane counts twice: the
// service can count no more than we do. Two units are the least a piece may need.
constexpr int smallestLimit = 2;

struct Piece {
    QString text;   // sent in one request
    QString before; // line ends (and blank lines) that precede it; empty when it continues a line
    // It continues a line cut inside a word (no space, no sentence end at the cut, and neither side
    // a script written without spaces): its result is joined to the previous one with nothing.
    bool withinWord = false;
};

struct Cut {
    std::vector<Piece> pieces;
    QString tail; // line ends (and blank lines) after the last piece

    QStringList texts() const;
};

// A text of at most limit units is one piece, unchanged. A longer one is cut at line ends; a line
// longer than the limit after sentence ends, failing that after commas, failing that after the
// last space within the limit, failing that at the last boundary between characters as the reader
// sees them (grapheme clusters: a flag, an emoji sequence, a letter and its marks stay whole). Only
// a single cluster longer than the limit is cut inside, and never inside a surrogate pair or a
// "\r\n". Pieces are packed greedily: no piece could have taken the next one's first part. Blank
// lines between pieces are kept, not sent. Where known marks lines (counted by line feeds), a piece
// never holds both marked and unmarked lines: the lines a cache lacks are packed among themselves,
// into the requests they would need alone.
Cut cutText(const QString &text, int limit, const std::vector<bool> &known = {});

// The results of the pieces, in order, joined the way the text was cut: the original line ends
// between pieces, withinLine where a line was cut between words, nothing where it was cut inside a
// word. Joining the untranslated texts with an empty withinLine gives back the text exactly.
QString joinPieces(const Cut &cut, const QStringList &results, const QString &withinLine);

// A line's sentences, cut after sentence ends as a long line is; joined, they give the line back.
QStringList splitSentences(const QString &line);

// Scripts written without spaces between words (Chinese, Japanese, Thai…): a cut between two of
// their characters is as good as a cut between words once translated into a language written with
// spaces, and two lines of them join with nothing between.
[[nodiscard]] bool unspaced(uint codePoint);

// What joins two pieces of one line in the target language: a space, or nothing for languages
// written without spaces.
QString withinLineFor(const QString &language);

// One segment of the service's answer.
struct Segment {
    QString src, dst;
    bool hasSrc = false;
};

// The translation of each sent line (the text of a request split at '\n'), in the order sent, read
// from the answer's segments; nothing when the segments cannot be matched to the lines. A segment
// answers one sent line: every line in turn, or, when the service left blank lines out, every line
// with text in turn, or, when every segment names its line, the next line it names, passing only
// blank lines. A segment whose "src" names a sent line (compared without surrounding white space)
// must stand for that line; one without "src", or naming no sent line, is taken by its place, as
// the service may rewrite what it echoes. A blank sent line is answered by a blank, and a segment
// that brings text for it does not match. Fewer, more, reordered or repeated segments do not match.
[[nodiscard]] std::optional<QStringList> matchAnswer(const QStringList &sentLines,
                                                     const std::vector<Segment> &segments);

} // namespace inkturn
