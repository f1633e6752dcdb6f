// SPDX-License-Identifier: MIT
#include "reword/guard.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace inkturn {
namespace {

// Full-width forms as their ASCII ones, one character for one, so that places stay; a service
// often answers "（" with "(" or "２０" with "20".
QString folded(const QString &text)
{
    QString out = text;
    // One fixed offset serves the whole full-width block: U+FF08 less 0xFEE0 is 0x28, "(". The
    // ideographic space lies outside that block and needs its own case.
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(u - 0xFEE0);
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return out;
}

// What two spans are compared by: their folded text without white space.
QString keyOf(const QString &foldedSpan)
{
    // Spacing may differ between two wordings of the same span: "20 %" and "20%" both give the key
    // "20%". Case still counts.
    QString key;
    for (const QChar c : foldedSpan)
        if (!c.isSpace())
            key += c;
    return key;
}

struct Pattern {
    GuardedSpan::Kind kind;
    QRegularExpression expression;
};

// Looked for in the folded text, kind by kind.
const std::vector<Pattern> &patterns()
{
    // Units a number keeps: changing "3年" into "3个月" changes what it says.
    static const QString unit = QStringLiteral(
        "(?:\\s*(?:%|‰|℃|°C|°|(?:km|kg|cm|mm|ml|mg|GB|MB|KB|Hz|kHz|m|g|s|h|t)(?![A-Za-z])|"
        "个百分点|个|年|月|日|号|岁|倍|万|亿|元|次|人|名|位|例|篇|项|家|所|天|周|小时|分钟|秒|"
        "公里|千米|米|厘米|毫米|千克|公斤|克|吨|升|毫升))?");
    // Either digits with "." or "," groups, so "1,234.5" is one number, or a bare fraction such as
    // ".5".
    static const QString number = QStringLiteral("(?:\\d+(?:[.,]\\d+)*|\\d*\\.\\d+)");
    // The row order is the priority: spans() runs the rows from the top, and characters claimed by
    // one row are closed to those below. Moving a row changes which kind a span gets. Being
    // static, the expressions are built once.
    static const std::vector<Pattern> table{
        {GuardedSpan::Address,
         QRegularExpression(
             QStringLiteral("(?:https?://|www\\.)[A-Za-z0-9\\-._~:/?#@!$&*+=%]*[A-Za-z0-9/#=_~\\-]|"
                            "[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+"))},
        {GuardedSpan::Citation,
         QRegularExpression(QStringLiteral(
             "\\[\\d+(?:\\s*[-–,]\\s*\\d+)*\\]|\\([^()\\n]{1,80}?,\\s*\\d{4}[a-z]?\\)"))},
        {GuardedSpan::Title, QRegularExpression(QStringLiteral("《[^《》\\n]{1,100}》"))},
        {GuardedSpan::Formula,
         QRegularExpression(
             QStringLiteral(
                 "(?<![A-Za-z0-9])(?:[A-Za-z](?:_\\{?[A-Za-z0-9]+\\}?|\\^\\{?[-+]?[A-Za-z0-9]+\\}?|"
                 "[²³¹⁰⁴-⁹]+)|[A-Za-z][A-Za-z0-9]{0,2}\\s*(?:<=|>=|[<>=≤≥≠])\\s*[-+]?") +
             number + QStringLiteral(")"))},
        {GuardedSpan::Number,
         QRegularExpression(
             QStringLiteral("(?<![A-Za-z0-9_.\\-])(?:\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}|[-+±]?") +
             number + QStringLiteral("(?:\\s*(?:-|–|~|～|至|到)\\s*[-+]?") + number +
             QStringLiteral(")?") + unit + QStringLiteral(")(?![A-Za-z0-9])"))},
        {GuardedSpan::Latin,
         QRegularExpression(QStringLiteral(
             "(?<![A-Za-z0-9])[A-Za-z0-9]*[A-Za-z][A-Za-z0-9]*(?:['.&-][A-Za-z0-9]+)*"))},
    };
    return table;
}

} // namespace

QStringList termsOf(const QString &list)
{
    // Terms keep the order of their first appearance, and repeats are found by exact comparison,
    // so two spellings that differ in case both stay.
    QStringList terms;
    for (const QString &line : list.split(QLatin1Char('\n'))) {
        const QString term = line.trimmed();
        if (!term.isEmpty() && !terms.contains(term))
            terms << term;
    }
    return terms;
}

Guard::Guard(const QStringList &terms)
{
    // The list may come from elsewhere than termsOf, so it is trimmed and filtered again. spans()
    // relies on no term being empty: its search steps on by the term's length and would otherwise
    // never advance.
    for (const QString &term : terms) {
        const QString trimmed = term.trimmed();
        if (!trimmed.isEmpty() && !terms_.contains(trimmed))
            terms_ << trimmed;
    }
    // A longer term first, so that it is not taken apart by a shorter one inside it.
    std::stable_sort(terms_.begin(), terms_.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

std::vector<GuardedSpan> Guard::spans(const QString &text) const
{
    std::vector<GuardedSpan> found;
    // One flag for each UTF-16 unit of the text, set once a span has claimed it.
    std::vector<bool> taken(std::size_t(text.size()), false);
    const auto free = [&taken](int start, int length) {
        return std::none_of(taken.begin() + start, taken.begin() + start + length,
                            [](bool t) { return t; });
    };
    // A candidate that touches a claimed character is dropped whole, not shortened. In "[12]" the
    // citation claims all four characters, so the number match "12" inside it is refused.
    const auto take = [&](GuardedSpan::Kind kind, int start, int length) {
        if (length <= 0 || !free(start, length))
            return;
        std::fill(taken.begin() + start, taken.begin() + start + length, true);
        found.push_back({kind, start, length});
    };
    // Terms are sought in the text as given, not in the folded one, so they match only in the
    // width and case the user wrote. They run before the patterns and so win over them.
    for (const QString &term : terms_)
        for (int at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.size()))
            take(GuardedSpan::Term, at, int(term.size()));
    // Folding replaces character for character, so a match's start and length in plain hold for
    // text too.
    const QString plain = folded(text);
    for (const Pattern &pattern : patterns()) {
        auto matches = pattern.expression.globalMatch(plain);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            take(pattern.kind, int(match.capturedStart()), int(match.capturedLength()));
        }
    }
    // Spans were found kind by kind; callers get them by place. No two can share a start, since
    // none is empty or overlaps another.
    std::sort(found.begin(), found.end(),
              [](const GuardedSpan &a, const GuardedSpan &b) { return a.start < b.start; });
    return found;
}

std::optional<GuardedSpan::Kind> Guard::broken(const QString &original,
                                               const QString &wording) const
{
    const std::vector<GuardedSpan> wanted = spans(original);
    // With nothing guarded in the original, any wording passes, even one that brings in numbers of
    // its own.
    if (wanted.empty())
        return std::nullopt;
    const QString plainOriginal = folded(original), plainWording = folded(wording);
    // Counts go by key alone, without the kind: a span recognised as another kind in the wording
    // still counts if its characters agree.
    QHash<QString, int> held;
    for (const GuardedSpan &span : spans(wording))
        ++held[keyOf(plainWording.mid(span.start, span.length))];
    QHash<QString, int> needed;
    for (const GuardedSpan &span : wanted)
        ++needed[keyOf(plainOriginal.mid(span.start, span.length))];
    // The counts must be equal, so a repeat too many breaks as much as a missing one. If the
    // original has "3个" twice and the wording has "3 个" once, 1 differs from 2 and Number is
    // returned. Spans found only in the wording are not looked at. As wanted is in text order, the
    // kind returned is that of the earliest broken span.
    for (const GuardedSpan &span : wanted)
        if (held.value(keyOf(plainOriginal.mid(span.start, span.length))) !=
            needed.value(keyOf(plainOriginal.mid(span.start, span.length))))
            return span.kind;
    return std::nullopt;
}

} // namespace inkturn
