// SPDX-License-Identifier: MIT
#include "sources/fold.h"

#include "reword/counted.h"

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

} // namespace

FoldedText foldText(const QString &text)
{
    FoldedText folded;
    folded.chars.reserve(std::size_t(text.size()));
    folded.at.reserve(std::size_t(text.size()));
    folded.width.reserve(std::size_t(text.size()));
    eachCounted(
        text, [](char32_t c, auto keep) { foldChar(c, keep); },
        [&](char32_t f, int at, int width) {
            folded.chars.push_back(f);
            folded.at.push_back(at);
            folded.width.push_back(width);
        },
        [&] { folded.lines.push_back(int(folded.chars.size())); });
    return folded;
}

void appendFolded(const QString &text, std::vector<char32_t> &out)
{
    eachCounted(
        text, [](char32_t c, auto keep) { foldChar(c, keep); },
        [&](char32_t f, int, int) { out.push_back(f); }, [] {});
}

} // namespace inkturn
