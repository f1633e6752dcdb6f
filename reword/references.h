// SPDX-License-Identifier: MIT
// The reference list and its entries told by what they are, so that they are never sent: the
// heading that names the list ("参考文献", "七、文献参考：", "5. References"), and an entry by its
// shape wherever it stands (a GB/T 7714 type mark such as "[J]" or "[EB/OL]", or an author list
// with a year and where the work was published, as APA and MLA write them). Used by the Word
// reader and by every pass over a text, so that both keep the same paragraphs.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace inkturn {

// Whether a heading's text names the reference list: one of its names in any spacing, width or
// case, with the heading's number, brackets or a colon around it; never a sentence that only
// mentions it.
[[nodiscard]] bool namesReferenceList(const QString &text);

// Whether a paragraph, or a line of text, is a reference entry by its shape. Ordinary sentences
// with a year or a citation mark ("（张三，2020）", "[1]") are not.
[[nodiscard]] bool isReferenceEntry(const QString &text);

// Whether a line of text closes a reference list that its heading opened: a heading of the back
// matter (致谢, 附录, Acknowledgements…) or of a chapter. A text has no heading levels to go by.
[[nodiscard]] bool endsReferenceList(const QString &line);

// One line of a text, read after the lines before it: whether it stays as it is. inList says
// whether those lines left a reference list open, and is brought up to date.
[[nodiscard]] bool referenceLine(const QString &line, bool &inList);

// For each line of the text (as lineSpans() cuts it), whether it stays as it is: every entry, and
// a list's heading with the lines after it up to the text's end or a line that closes the list.
[[nodiscard]] std::vector<bool> referenceLines(const QString &text);

// The text with the kept lines emptied and their line ends left: what a pass over the other lines
// sends, line for line.
[[nodiscard]] QString withoutKeptLines(const QString &text, const std::vector<bool> &kept);

// What such a pass sent back, with the kept lines of the text put back as they were; nothing
// when it has not as many lines as the text.
[[nodiscard]] std::optional<QString> withKeptLines(const QString &result, const QString &text,
                                                   const std::vector<bool> &kept);

} // namespace inkturn
