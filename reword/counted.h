// SPDX-License-Identifier: MIT
// What the measures count as one character, as a duplicate checker and a word processor's count
// (Word's 字数) take it: a Han character alone, and a Latin word (a run of Latin letters and
// digits: "Design", "2019", "SAP") as one. A word is one symbol outside Unicode, made from its
// letters folded (full-width to half-width, case ignored), so that windows of counted characters,
// their hashes and their check against the characters work on words as on characters; its place
// covers the whole word. The text's line ends are told apart: a run never reaches over one.
#pragma once

#include <QChar>
#include <QString>

namespace inkturn {

// The same for a code point beyond ASCII and the CJK blocks.
[[nodiscard]] char32_t otherLatinLetter(char32_t c);

// The letter or digit c is in a Latin word, folded to half-width and lower case; 0: c is none.
// ASCII and the CJK blocks, the common cases, are decided here without a look-up.
[[nodiscard]] inline char32_t latinLetter(char32_t c)
{
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z')
            return c + 32;
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : 0;
    }
    if (c < 0xC0 || (c >= 0x3000 && c < 0xA000))
        return 0;
    return otherLatinLetter(c);
}

// A line end of a text measured: where a paragraph of a document, or a line of text, ends.
[[nodiscard]] constexpr bool isLineEnd(char32_t c)
{
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// A Latin word's symbol: above every code point, so that it never equals a character.
[[nodiscard]] constexpr bool isWordSymbol(char32_t symbol)
{
    return symbol >= 0x80000000u;
}

namespace counting {

// A word being read: its letters hashed, and where it lies in the text.
class Word {
public:
    bool open() const { return open_; }
    void add(char32_t letter, int at, int end)
    {
        if (!open_) {
            open_ = true;
            start_ = at;
            hash_ = 0xCBF29CE484222325ULL;
        }
        hash_ = (hash_ ^ letter) * 0x100000001B3ULL;
        end_ = end;
    }
    void extend(int end) { end_ = end; }
    template <typename Keep> void close(Keep &keep)
    {
        if (!open_)
            return;
        open_ = false;
        quint64 h = hash_;
        h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        keep(char32_t(0x80000000u | (h & 0x7FFFFFFFu)), start_, end_ - start_);
    }

private:
    bool open_ = false;
    int start_ = 0, end_ = 0;
    quint64 hash_ = 0;
};

inline bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(uint(c));
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

} // namespace counting

// Calls keep(symbol, at, width) for each counted character of the text in order (a UTF-16 start
// and length), and lineEnd() at each line end. fold(c, emit) emits what the code point c counts
// as, nothing when it does not count; a Latin letter among what it emits joins the word around
// it. A combining mark inside a word belongs to it. A Han character of the main block (U+4E00 to
// U+9FFF) counts as itself in every measure, without fold.
template <typename Fold, typename Keep, typename LineEnd>
void eachCounted(const QString &text, Fold fold, Keep keep, LineEnd lineEnd)
{
    counting::Word word;
    const int size = int(text.size());
    for (int i = 0; i < size;) {
        char32_t c = text[i].unicode();
        int width = 1;
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const int end = i + width;
        if (c >= 0x4E00 && c <= 0x9FFF) {
            // The common case: a Han character of the main block counts as itself.
            word.close(keep);
            keep(c, i, 1);
        } else if (isLineEnd(c)) {
            word.close(keep);
            lineEnd();
        } else if (word.open() && c >= 0x300 && counting::isMark(c)) {
            word.extend(end);
        } else {
            bool counted = false;
            fold(c, [&](char32_t folded) {
                counted = true;
                if (const char32_t letter = latinLetter(folded)) {
                    word.add(letter, i, end);
                } else {
                    word.close(keep);
                    keep(folded, i, width);
                }
            });
            if (!counted)
                word.close(keep);
        }
        i = end;
    }
    word.close(keep);
}

} // namespace inkturn
