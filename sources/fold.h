// SPDX-License-Identifier: MIT
// What a duplicate checker compares: Han characters, letters and digits, with punctuation,
// spaces and line ends left out, full- and half-width forms alike and case ignored.
#pragma once

#include <QString>

#include <vector>

namespace inkturn {

// The counted characters of a text, folded, each with where it came from in the text (a
// UTF-16 start and length; a character that folds into several gives each the same place).
struct FoldedText {
    std::vector<char32_t> chars;
    std::vector<int> at;
    std::vector<int> width;
};

[[nodiscard]] FoldedText foldText(const QString &text);
// The same characters without their places, appended: what a source's index keeps.
void appendFolded(const QString &text, std::vector<char32_t> &out);

} // namespace inkturn
