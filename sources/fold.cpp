// SPDX-License-Identifier: MIT
#include "sources/fold.h"

#include <QVector>

namespace inkturn {
namespace {

// Calls keep(f) for each counted character c is folded into.
template <typename Keep> void foldChar(char32_t c, Keep keep, bool normalize = true)
{
    // The common cases first: ASCII, full-width ASCII, the main Han block.
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFEE0;
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z')
            keep(c + 32);
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            keep(c);
        return;
    }
    if (c >= 0x4E00 && c <= 0x9FFF) {
        keep(c);
        return;
    }
    if (normalize && QChar::decompositionTag(uint(c)) != QChar::NoDecomposition) {
        // Compatibility forms (circled digits, ligatures, half-width katakana, CJK compatibility
        // ideographs) as NFKC writes them.
        const uint one = uint(c);
        const QVector<uint> points =
            QString::fromUcs4(&one, 1).normalized(QString::NormalizationForm_KC).toUcs4();
        for (uint point : points)
            foldChar(char32_t(point), keep, false);
        return;
    }
    if (QChar::isLetterOrNumber(uint(c)))
        keep(char32_t(QChar::toCaseFolded(uint(c))));
}

template <typename Each> void eachChar(const QString &text, Each each)
{
    const int size = int(text.size());
    for (int i = 0; i < size;) {
        char32_t c = text[i].unicode();
        int width = 1;
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        each(c, i, width);
        i += width;
    }
}

} // namespace

FoldedText foldText(const QString &text)
{
    FoldedText folded;
    folded.chars.reserve(std::size_t(text.size()));
    folded.at.reserve(std::size_t(text.size()));
    folded.width.reserve(std::size_t(text.size()));
    eachChar(text, [&](char32_t c, int at, int width) {
        foldChar(c, [&](char32_t f) {
            folded.chars.push_back(f);
            folded.at.push_back(at);
            folded.width.push_back(width);
        });
    });
    return folded;
}

void appendFolded(const QString &text, std::vector<char32_t> &out)
{
    eachChar(text,
             [&](char32_t c, int, int) { foldChar(c, [&](char32_t f) { out.push_back(f); }); });
}

} // namespace inkturn
