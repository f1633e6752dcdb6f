// SPDX-License-Identifier: MIT
// What a duplicate checker compares: Han characters, letters and digits, with punctuation,
// spaces and line ends left out, full- and half-width forms alike and case ignored; a Latin word
// counts as one character (reword/counted.h).
#pragma once

#include <QString>

#include <vector>

namespace inkturn {

// The counted characters of a text, folded, each with where it came from in the text (a
// UTF-16 start and length; a character that folds into several gives each the same place, a
// word's covers the word), and where its lines start: a run of the text stays within one.
struct FoldedText {
    std::vector<char32_t> chars;
    std::vector<int> at;
    std::vector<int> width;
    std::vector<int> lines; // where each line after the first starts, as an index into chars
};

[[nodiscard]] FoldedText foldText(const QString &text);
// The same characters without their places or lines, appended: what a source's index keeps. A
// source's runs go on over its line ends, which a PDF puts inside sentences.
void appendFolded(const QString &text, std::vector<char32_t> &out);

} // namespace inkturn
