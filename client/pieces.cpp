// SPDX-License-Identifier: MIT
#include "client/pieces.h"

#include <QtGlobal>

#include <algorithm>

namespace inkturn {
namespace {

// Whole parts of the text: a line, or a part of a line too long for one request.
struct Atom {
    QString before; // what precedes it in the text: line ends and blank lines, or nothing
    QString text;
};

enum class Rank { Sentence, Comma };

const QString wideSentenceEnds = QStringLiteral("。！？；…");
const QString wideCommas = QStringLiteral("，、");
// Marks that close a sentence after its end: they stay with it.
const QString closingMarks = QStringLiteral("”’」』）》】\"')");

bool isBlank(const QString &line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

// Where the part of s that starts at i ends when s[i] ends a sentence (or a clause); -1 when
// s[i] ends none. ASCII punctuation counts only before a space, so "3.14" and "1,000" stay whole.
int endAfter(const QString &s, int i, Rank rank)
{
    const QString &wide = rank == Rank::Sentence ? wideSentenceEnds : wideCommas;
    const QString ascii = rank == Rank::Sentence ? QStringLiteral(".!?;") : QStringLiteral(",");
    int end = -1;
    if (wide.contains(s[i])) {
        end = i + 1;
        while (end < s.size() && (wide.contains(s[end]) || closingMarks.contains(s[end])))
            ++end;
    } else if (ascii.contains(s[i]) && i + 1 < s.size() && s[i + 1] == QLatin1Char(' ')) {
        end = i + 1;
    }
    if (end >= 0)
        while (end < s.size() && s[end] == QLatin1Char(' '))
            ++end;
    return end;
}

QStringList splitAfter(const QString &s, Rank rank)
{
    QStringList parts;
    int start = 0;
    for (int i = 0; i < s.size(); ++i) {
        const int end = endAfter(s, i, rank);
        if (end < 0 || end >= s.size())
            continue;
        parts << s.mid(start, end - start);
        start = end;
        i = end - 1;
    }
    parts << s.mid(start);
    return parts;
}

// The last resort: parts of exactly the limit, except where that would split a surrogate pair.
QStringList hardCut(const QString &s, int limit)
{
    QStringList parts;
    int start = 0;
    while (s.size() - start > limit) {
        int take = limit;
        if (s[start + take - 1].isHighSurrogate() && s[start + take].isLowSurrogate())
            --take;
        parts << s.mid(start, take);
        start += take;
    }
    parts << s.mid(start);
    return parts;
}

// A line longer than the limit, as parts that each fit.
QStringList cutLine(const QString &line, int limit)
{
    QStringList parts;
    for (const QString &sentence : splitAfter(line, Rank::Sentence)) {
        if (sentence.size() <= limit) {
            parts << sentence;
            continue;
        }
        for (const QString &clause : splitAfter(sentence, Rank::Comma))
            parts << (clause.size() <= limit ? QStringList(clause) : hardCut(clause, limit));
    }
    return parts;
}

} // namespace

QStringList Cut::texts() const
{
    QStringList texts;
    for (const Piece &piece : pieces)
        texts << piece.text;
    return texts;
}

Cut cutText(const QString &text, int limit)
{
    limit = std::max(limit, smallestLimit);
    Cut cut;
    if (text.size() <= limit) {
        cut.pieces.push_back({text, QString()});
        return cut;
    }

    std::vector<Atom> atoms;
    QString gap; // line ends and blank lines since the last atom
    for (int start = 0;;) {
        const int lineFeed = text.indexOf(QLatin1Char('\n'), start);
        const int end = lineFeed < 0 ? int(text.size()) : lineFeed;
        // "\r\n" ends a line as a whole.
        const int contentEnd =
            lineFeed > start && text[lineFeed - 1] == QLatin1Char('\r') ? end - 1 : end;
        const QString content = text.mid(start, contentEnd - start);
        if (isBlank(content)) {
            gap += content;
        } else {
            const QStringList parts =
                content.size() <= limit ? QStringList(content) : cutLine(content, limit);
            for (const QString &part : parts) {
                atoms.push_back({gap, part});
                gap.clear();
            }
        }
        if (lineFeed < 0)
            break;
        gap += text.mid(contentEnd, lineFeed + 1 - contentEnd);
        start = lineFeed + 1;
    }
    cut.tail = gap;

    for (const Atom &atom : atoms) {
        if (!cut.pieces.empty()) {
            Piece &last = cut.pieces.back();
            if (last.text.size() + atom.before.size() + atom.text.size() <= limit) {
                last.text += atom.before + atom.text;
                continue;
            }
        }
        cut.pieces.push_back({atom.text, atom.before});
    }
    return cut;
}

QString joinPieces(const Cut &cut, const QStringList &results, const QString &withinLine)
{
    Q_ASSERT(results.size() == int(cut.pieces.size()));
    QString joined;
    for (std::size_t i = 0; i < cut.pieces.size(); ++i) {
        const Piece &piece = cut.pieces[i];
        const QString result = results.value(int(i));
        if (i == 0 || !piece.before.isEmpty()) {
            joined += piece.before;
        } else {
            // One separator, not two, when a result already brings its own.
            const bool spaced = (!joined.isEmpty() && joined.back().isSpace()) ||
                                (!result.isEmpty() && result.front().isSpace());
            if (!spaced)
                joined += withinLine;
        }
        joined += result;
    }
    return joined + cut.tail;
}

QStringList splitSentences(const QString &line)
{
    return splitAfter(line, Rank::Sentence);
}

QString withinLineFor(const QString &language)
{
    static const QStringList unspaced{QStringLiteral("zh"), QStringLiteral("cht"),
                                      QStringLiteral("yue"), QStringLiteral("wyw"),
                                      QStringLiteral("jp")};
    return unspaced.contains(language) ? QString() : QStringLiteral(" ");
}

QString joinAnswer(const QString &sent, const std::vector<Segment> &segments)
{
    QStringList texts;
    for (const Segment &segment : segments)
        texts << segment.dst;
    const QStringList lines = sent.split(QLatin1Char('\n'));
    if (int(segments.size()) >= lines.size())
        return texts.join(QLatin1Char('\n'));

    std::vector<int> kept; // the lines the service would translate
    for (int i = 0; i < lines.size(); ++i)
        if (!isBlank(lines[i]))
            kept.push_back(i);
    bool aligned = kept.size() == segments.size();
    for (std::size_t j = 0; aligned && j < segments.size(); ++j)
        aligned = segments[j].hasSrc && segments[j].src.trimmed() == lines[kept[j]].trimmed();
    if (!aligned)
        return texts.join(QLatin1Char('\n'));

    QStringList restored;
    std::size_t next = 0;
    for (const QString &line : lines)
        restored << (isBlank(line) ? QString() : segments[next++].dst);
    return restored.join(QLatin1Char('\n'));
}

} // namespace inkturn
