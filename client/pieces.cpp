// SPDX-License-Identifier: MIT
#include "client/pieces.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <QtGlobal>

#include <algorithm>

namespace inkturn {
namespace {

// Whole parts of the text: a line, or a part of a line too long for one request.
struct Atom {
    QString before; // what precedes it in the text: line ends and blank lines, or nothing
    QString text;
    bool withinWord; // it continues a word cut at the limit
    bool known;      // its line is marked as known
};

// A part of a line, and whether it continues a word that was cut.
struct Part {
    QString text;
    bool withinWord;
};

enum class Rank { Sentence, Comma };

const QString wideSentenceEnds = QStringLiteral("。！？；…");
const QString wideCommas = QStringLiteral("，、");
// Marks that close a sentence after its end: they stay with it.
const QString closingMarks = QStringLiteral("”’」』）》】\"')");

// Grapheme cluster boundaries, always those of the whole text: a finder over a part of it may see
// others, as script runs (and the breaks tailored for scripts such as Khmer) depend on what
// precedes the part. Found only once asked: most texts are cut at line ends alone.
class Clusters {
public:
    explicit Clusters(const QString &text) : text(text) {}
    bool at(int i)
    {
        if (!finder)
            finder.emplace(QTextBoundaryFinder::Grapheme, text);
        finder->setPosition(i);
        return finder->isAtBoundary();
    }
    // The last boundary at or before i.
    int atOrBefore(int i) { return at(i) ? i : finder->toPreviousBoundary(); }

private:
    const QString &text;
    std::optional<QTextBoundaryFinder> finder;
};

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

// s starts at offset in the text that clusters looks at.
QStringList splitAfter(const QString &s, Rank rank, Clusters &clusters, int offset)
{
    QStringList parts;
    int start = 0;
    for (int i = 0; i < s.size(); ++i) {
        const int end = endAfter(s, i, rank);
        if (end < 0 || end >= s.size())
            continue;
        // Not before a mark that belongs to the end or the space.
        if (!clusters.at(offset + end))
            continue;
        parts << s.mid(start, end - start);
        start = end;
        i = end - 1;
    }
    parts << s.mid(start);
    return parts;
}

// The code point that starts at i, or that ends just before i with before set.
uint codePoint(const QString &s, int i, bool before)
{
    if (before) {
        if (i >= 2 && s[i - 1].isLowSurrogate() && s[i - 2].isHighSurrogate())
            return QChar::surrogateToUcs4(s[i - 2], s[i - 1]);
        return s[i - 1].unicode();
    }
    if (i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(s[i], s[i + 1]);
    return s[i].unicode();
}

} // namespace

bool unspaced(uint c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
    case QChar::Script_Tibetan:
        return true;
    default:
        return false;
    }
}

namespace {

// Whether a cut of s at i falls inside a word: neither side a space nor a character of a script
// written without spaces.
bool insideWord(const QString &s, int i)
{
    if (i <= 0 || i >= s.size())
        return false;
    const uint before = codePoint(s, i, true), after = codePoint(s, i, false);
    return !QChar::isSpace(before) && !QChar::isSpace(after) && !unspaced(before) &&
           !unspaced(after);
}

// The last resort: parts of at most the limit, each as long as it can be while ending after a
// space, else at a boundary between grapheme clusters; only a cluster longer than the limit is cut
// inside, at a code point boundary.
std::vector<Part> hardCut(const QString &s, int limit, Clusters &clusters, int offset)
{
    std::vector<Part> parts;
    const auto atBoundary = [&](int i) { return clusters.at(offset + i); };
    int start = 0;
    bool withinWord = false;
    while (s.size() - start > limit) {
        const int end = start + limit;
        int cut = -1;
        // After the last space within the limit, where some text precedes it: words stay whole.
        for (int i = end; i > start + 1 && cut < 0; --i)
            if (s[i - 1].isSpace() && !s[i - 2].isSpace() && atBoundary(i))
                cut = i;
        for (int i = end; i > start && cut < 0; --i)
            if (s[i - 1].isSpace() && atBoundary(i))
                cut = i;
        if (cut < 0)
            cut = clusters.atOrBefore(offset + end) - offset;
        // Whatever the finder says of broken text, a part keeps within the limit and its pairs.
        cut = std::min(cut, end);
        if (cut > start + 1 && s[cut - 1].isHighSurrogate() && s[cut].isLowSurrogate())
            --cut;
        if (cut <= start) { // one cluster longer than the limit
            cut = end;
            if (s[cut - 1].isHighSurrogate() && s[cut].isLowSurrogate())
                --cut;
        }
        parts.push_back({s.mid(start, cut - start), withinWord});
        withinWord = insideWord(s, cut);
        start = cut;
    }
    parts.push_back({s.mid(start), withinWord});
    return parts;
}

// A line longer than the limit, as parts that each fit.
std::vector<Part> cutLine(const QString &line, int limit, Clusters &clusters, int offset)
{
    std::vector<Part> parts;
    for (const QString &sentence : splitAfter(line, Rank::Sentence, clusters, offset)) {
        if (sentence.size() <= limit) {
            parts.push_back({sentence, false});
        } else {
            int at = offset;
            for (const QString &clause : splitAfter(sentence, Rank::Comma, clusters, offset)) {
                if (clause.size() <= limit)
                    parts.push_back({clause, false});
                else
                    for (const Part &part : hardCut(clause, limit, clusters, at))
                        parts.push_back(part);
                at += clause.size();
            }
        }
        offset += sentence.size();
    }
    return parts;
}

// The sent line each segment names, taken in order and passing only blank lines; nothing when a
// segment names no line there or a line with text is left unanswered.
std::optional<std::vector<int>> followNames(const QStringList &sentLines,
                                            const std::vector<Segment> &segments,
                                            const QSet<QString> &named)
{
    std::vector<int> followed;
    int next = 0;
    for (const Segment &segment : segments) {
        const QString src = segment.src.trimmed();
        if (!segment.hasSrc || !named.contains(src))
            return std::nullopt;
        while (next < sentLines.size() && sentLines[next].trimmed() != src &&
               isBlank(sentLines[next]))
            ++next;
        if (next == sentLines.size() || sentLines[next].trimmed() != src)
            return std::nullopt;
        followed.push_back(next++);
    }
    for (; next < sentLines.size(); ++next)
        if (!isBlank(sentLines[next]))
            return std::nullopt;
    return followed;
}

} // namespace

QStringList Cut::texts() const
{
    QStringList texts;
    for (const Piece &piece : pieces)
        texts << piece.text;
    return texts;
}

Cut cutText(const QString &text, int limit, const std::vector<bool> &known)
{
    limit = std::max(limit, smallestLimit);
    Cut cut;
    if (text.size() <= limit) {
        cut.pieces.push_back({text, QString()});
        return cut;
    }

    Clusters clusters(text);
    std::vector<Atom> atoms;
    QString gap; // line ends and blank lines since the last atom
    for (int start = 0, line = 0;; ++line) {
        const int lineFeed = text.indexOf(QLatin1Char('\n'), start);
        const int end = lineFeed < 0 ? int(text.size()) : lineFeed;
        // "\r\n" ends a line as a whole.
        const int contentEnd =
            lineFeed > start && text[lineFeed - 1] == QLatin1Char('\r') ? end - 1 : end;
        const QString content = text.mid(start, contentEnd - start);
        if (isBlank(content)) {
            gap += content;
        } else {
            const std::vector<Part> parts = content.size() <= limit
                                                ? std::vector<Part>{{content, false}}
                                                : cutLine(content, limit, clusters, start);
            const bool lineKnown = std::size_t(line) < known.size() && known[std::size_t(line)];
            for (const Part &part : parts) {
                atoms.push_back({gap, part.text, part.withinWord, lineKnown});
                gap.clear();
            }
        }
        if (lineFeed < 0)
            break;
        gap += text.mid(contentEnd, lineFeed + 1 - contentEnd);
        start = lineFeed + 1;
    }
    cut.tail = gap;

    bool lastKnown = false;
    for (const Atom &atom : atoms) {
        const bool sameKind = atom.before.isEmpty() || atom.known == lastKnown;
        lastKnown = atom.known;
        if (!cut.pieces.empty() && sameKind) {
            Piece &last = cut.pieces.back();
            if (last.text.size() + atom.before.size() + atom.text.size() <= limit) {
                last.text += atom.before + atom.text;
                continue;
            }
        }
        cut.pieces.push_back({atom.text, atom.before, atom.withinWord});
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
        } else if (!piece.withinWord) {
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
    Clusters clusters(line);
    return splitAfter(line, Rank::Sentence, clusters, 0);
}

QString withinLineFor(const QString &language)
{
    static const QStringList unspacedLanguages{QStringLiteral("zh"), QStringLiteral("cht"),
                                               QStringLiteral("yue"), QStringLiteral("wyw"),
                                               QStringLiteral("jp")};
    return unspacedLanguages.contains(language) ? QString() : QStringLiteral(" ");
}

std::optional<QStringList> matchAnswer(const QStringList &sentLines,
                                       const std::vector<Segment> &segments)
{
    QSet<QString> named; // what a "src" may name
    for (const QString &line : sentLines)
        named.insert(line.trimmed());
    // Whether segment j may stand for sent line i: not when it names another line.
    const auto answers = [&](std::size_t j, int i) {
        const Segment &segment = segments[j];
        const QString src = segment.src.trimmed();
        return !segment.hasSrc || src == sentLines[i].trimmed() || !named.contains(src);
    };

    // The sent line each segment stands for, in the shapes an answer may take.
    std::vector<std::vector<int>> shapes(2);
    for (int i = 0; i < sentLines.size(); ++i) {
        shapes[0].push_back(i);
        if (!isBlank(sentLines[i]))
            shapes[1].push_back(i);
    }
    if (std::optional<std::vector<int>> followed = followNames(sentLines, segments, named))
        shapes.push_back(std::move(*followed));

    for (const std::vector<int> &shape : shapes) {
        if (shape.size() != segments.size())
            continue;
        bool fits = true;
        for (std::size_t j = 0; fits && j < shape.size(); ++j)
            fits = answers(j, shape[j]);
        if (!fits)
            continue;
        QStringList lines;
        lines.reserve(sentLines.size());
        for (int i = 0; i < sentLines.size(); ++i)
            lines << QString();
        for (std::size_t j = 0; j < shape.size(); ++j)
            lines[shape[j]] = segments[j].dst;
        return lines;
    }
    return std::nullopt;
}

} // namespace inkturn
