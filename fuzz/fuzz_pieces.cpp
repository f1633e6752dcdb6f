// SPDX-License-Identifier: MIT
// Cutting a text into pieces: any text and limit give pieces within the limit, never split inside a
// surrogate pair, nor inside a grapheme cluster that fits in the limit, and joining the
// untranslated pieces gives back the text and its lines exactly.
#include "client/pieces.h"
#include "wire.h"

#include <QTextBoundaryFinder>

#include <algorithm>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first byte picks the limit, small enough that most texts need cutting.
    const int limit = size ? inkturn::smallestLimit + data[0] % 64 : inkturn::smallestLimit;
    const QString text =
        size ? QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1))
             : QString();
    const inkturn::Cut cut = inkturn::cutText(text, limit);
    for (const inkturn::Piece &piece : cut.pieces) {
        require(piece.text.size() <= limit, "every piece within the limit");
        require(piece.text.isEmpty() ||
                    (!piece.text.front().isLowSurrogate() && !piece.text.back().isHighSurrogate()),
                "no piece cut inside a surrogate pair");
    }
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    int longest = 0;
    for (int start = 0, end = clusters.toNextBoundary(); end >= 0;
         start = end, end = clusters.toNextBoundary())
        longest = std::max(longest, end - start);
    int at = 0;
    for (const inkturn::Piece &piece : cut.pieces) {
        at += piece.before.size();
        clusters.setPosition(at);
        require(text.isEmpty() || longest > limit || clusters.isAtBoundary(),
                "no piece starts inside a grapheme cluster that fits in the limit");
        at += piece.text.size();
    }
    if (text.size() <= limit && !text.isEmpty())
        require(cut.pieces.size() == 1 && cut.pieces.front().text == text,
                "a text within the limit goes whole");
    require(inkturn::joinPieces(cut, cut.texts(), QString()) == text,
            "the untranslated pieces join back to the text");
    require(inkturn::joinPieces(cut, cut.texts(), QStringLiteral(" ")).count(QLatin1Char('\n')) ==
                text.count(QLatin1Char('\n')),
            "joined with spaces, the text keeps its line feeds");
    // Lines marked as known (here by the limit's byte) are packed apart: the text still joins back.
    std::vector<bool> known;
    for (int line = 0; line <= text.count(QLatin1Char('\n')); ++line)
        known.push_back((size && (data[0] >> (line % 8)) & 1));
    const inkturn::Cut apart = inkturn::cutText(text, limit, known);
    for (const inkturn::Piece &piece : apart.pieces)
        require(piece.text.size() <= limit, "every piece within the limit, lines marked");
    require(inkturn::joinPieces(apart, apart.texts(), QString()) == text,
            "the untranslated pieces join back to the text, lines marked");
    return 0;
}
