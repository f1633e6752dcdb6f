// SPDX-License-Identifier: MIT
// What a round trip must give back exactly: the guarded spans of a text (numbers with their unit,
// Latin words, citation marks, formulas, addresses, titles, the user's terms). A wording that
// does not hold each of them as many times is not taken.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace inkturn {

struct GuardedSpan {
    // In the order they are looked for: an earlier kind takes its characters from the later ones.
    enum Kind { Term, Address, Citation, Title, Formula, Number, Latin };
    Kind kind = Number;
    int start = 0, length = 0; // UTF-16, in the text given
};

// The terms of a list one a line, as the user wrote them: trimmed, blank lines and repeats left
// out.
[[nodiscard]] QStringList termsOf(const QString &list);

class Guard {
public:
    // terms: the user's own, one a string; blank ones are left out.
    explicit Guard(const QStringList &terms = {});

    const QStringList &terms() const { return terms_; }

    // The text's guarded spans, in order, none overlapping another.
    [[nodiscard]] std::vector<GuardedSpan> spans(const QString &text) const;
    // The kind of the first span of original that wording does not hold as many times (compared
    // with full-width forms as half-width and white space left out); none: it holds them all.
    [[nodiscard]] std::optional<GuardedSpan::Kind> broken(const QString &original,
                                                          const QString &wording) const;

private:
    QStringList terms_;
};

} // namespace inkturn
