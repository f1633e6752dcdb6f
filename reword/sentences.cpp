// SPDX-License-Identifier: MIT
#include "reword/sentences.h"

#include "client/pieces.h"
#include "reword/overlap.h"
#include "reword/references.h"

#include <algorithm>

namespace inkturn {

// Cuts a text into sentences known by position, picks those that ranges or runs point at, and puts
// new wordings back in their places. Sentences are cut line by line, so none spans a line end; the
// chosen ones can therefore travel one a line and be matched to their answers by order alone.
// Spans and indices hold only for the very text they were taken from, so after a splice the new
// text has to be cut again. Sentences and chosen indices run in ascending order, which the
// searches and the splice count on.
std::vector<LineSpan> lineSpans(const QString &text)
{
    std::vector<LineSpan> lines;
    int start = 0;
    while (true) {
        int lineFeed = text.indexOf(QLatin1Char('\n'), start);
        if (lineFeed < 0) {
            // Reached for an empty text too, so the result always holds at least one line.
            lines.push_back({start, int(text.size()) - start, 0});
            return lines;
        }
        int contentEnd = lineFeed;
        // The check against start keeps an empty line from looking at the character before it.
        // "ab\r\ncd" gives {0, 2, 2} and {4, 2, 0}.
        if (contentEnd > start && text[contentEnd - 1] == QLatin1Char('\r'))
            --contentEnd;
        lines.push_back({start, contentEnd - start, lineFeed + 1 - contentEnd});
        start = lineFeed + 1;
    }
}

std::vector<SentenceSpan> sentenceSpans(const QString &text)
{
    std::vector<SentenceSpan> spans;
    for (const LineSpan &line : lineSpans(text)) {
        int at = line.start;
        for (const QString &piece : splitSentences(text.mid(line.start, line.length))) {
            int from = 0, to = int(piece.size());
            while (from < to && piece[from].isSpace())
                ++from;
            while (to > from && piece[to - 1].isSpace())
                --to;
            if (to > from)
                spans.push_back({at + from, to - from});
            // Moves on by the untrimmed piece, since the white space cut from the span still takes
            // up room in the text. A piece " Hi. " at 10 gives the span {11, 3} and the next piece
            // starts at 15.
            at += int(piece.size());
        }
    }
    return spans;
}

std::vector<int> sentencesTouching(const std::vector<SentenceSpan> &sentences,
                                   const QVector<QPair<int, int>> &ranges)
{
    std::vector<int> touched;
    for (int i = 0; i < int(sentences.size()); ++i) {
        const SentenceSpan &s = sentences[std::size_t(i)];
        // Both stretches are half-open: a range {5, 3} ends before a sentence starting at 8 and
        // does not touch it.
        const bool hit = std::any_of(ranges.begin(), ranges.end(), [&](const QPair<int, int> &r) {
            return r.first < s.start + s.length && s.start < r.first + r.second;
        });
        if (hit)
            touched.push_back(i);
    }
    return touched;
}

std::vector<int> sentencesToSend(const QString &text, const std::vector<SentenceSpan> &sentences,
                                 const QVector<QPair<int, int>> &ranges, bool keepReferences)
{
    return outsideReferences(text, sentences, sentencesTouching(sentences, ranges), keepReferences);
}

std::vector<int> outsideReferences(const QString &text, const std::vector<SentenceSpan> &sentences,
                                   const std::vector<int> &chosen, bool keepReferences)
{
    if (!keepReferences || chosen.empty())
        return chosen;
    // Sentences never cross a line end: each stands in one line, found by its start.
    const std::vector<bool> kept = referenceLines(text);
    const std::vector<LineSpan> lines = lineSpans(text);
    std::vector<int> sent;
    std::size_t line = 0;
    for (int i : chosen) {
        const int start = sentences[std::size_t(i)].start;
        // The line only moves forward over the whole loop, so chosen must be in ascending order;
        // an earlier sentence coming late would be judged by a later line.
        while (line + 1 < lines.size() && lines[line + 1].start <= start)
            ++line;
        if (!kept[line])
            sent.push_back(i);
    }
    return sent;
}

std::vector<int> sentencesWithRuns(const QString &text, const std::vector<SentenceSpan> &sentences,
                                   const QVector<QPair<int, int>> &runs,
                                   const SentenceStanding &standing)
{
    const auto standOf = [&](int i) { return standing ? standing(i) : 1; };
    // The sentence that starts last at or before position p, or -1.
    const auto sentenceAt = [&](int p) {
        // A binary search, which needs the sentences sorted by start. The one found may end before
        // p, so callers check its end themselves.
        const auto after = std::upper_bound(
            sentences.begin(), sentences.end(), p,
            [](int position, const SentenceSpan &s) { return position < s.start; });
        return int(after - sentences.begin()) - 1;
    };
    std::vector<bool> chosen(sentences.size(), false);
    for (int r = 0; r < runs.size();) {
        // A stretch: the runs that overlap the one before.
        const int from = runs[r].first;
        int to = from;
        bool held = false;
        // Runs that only meet end to end, such as {0, 13} and {13, 13}, are separate stretches.
        // The test against from takes in the first run while to still equals from; without it r
        // would never advance.
        for (; r < runs.size() && (runs[r].first < to || runs[r].first == from); ++r) {
            const int start = runs[r].first, end = start + runs[r].second;
            to = std::max(to, end);
            const int s = sentenceAt(start);
            if (s < 0 || end > sentences[std::size_t(s)].start + sentences[std::size_t(s)].length)
                continue;
            // Set before the standing is asked: a sentence that holds the run but may not be
            // chosen still settles the stretch, and no neighbour is taken in its place.
            held = true;
            if (standOf(s) > 0)
                chosen[std::size_t(s)] = true;
        }
        if (held)
            continue;
        int best = -1, bestStand = 0, bestChars = 0;
        for (int s = std::max(0, sentenceAt(from)); s < int(sentences.size()); ++s) {
            const SentenceSpan &span = sentences[std::size_t(s)];
            if (span.start >= to)
                break;
            const int in = std::max(from, span.start);
            const int chars =
                countedChars(text.mid(in, std::min(to, span.start + span.length) - in));
            // Standing outranks length, and a full tie stays with the earlier sentence. With equal
            // standing and every character counted, a run {4, 13} over sentences {0, 10} and {10,
            // 12} has 6 characters in the first and 7 in the second, so the second is chosen.
            const int stand = standOf(s);
            if (chars > 0 && stand > 0 &&
                (stand > bestStand || (stand == bestStand && chars > bestChars))) {
                best = s;
                bestStand = stand;
                bestChars = chars;
            }
        }
        // Still -1 when no sentence in reach has both counted characters and a standing above 0;
        // the stretch then chooses nothing.
        if (best >= 0)
            chosen[std::size_t(best)] = true;
    }
    std::vector<int> found;
    for (int i = 0; i < int(chosen.size()); ++i)
        if (chosen[std::size_t(i)])
            found.push_back(i);
    return found;
}

QVector<QPair<int, int>> sentencesOfRuns(const QString &text, const QVector<QPair<int, int>> &runs)
{
    const std::vector<SentenceSpan> sentences = sentenceSpans(text);
    QVector<QPair<int, int>> stretches;
    for (int i : sentencesWithRuns(text, sentences, runs))
        stretches.append({sentences[std::size_t(i)].start, sentences[std::size_t(i)].length});
    return stretches;
}

QString chosenLines(const QString &text, const std::vector<SentenceSpan> &sentences,
                    const std::vector<int> &chosen)
{
    QStringList lines;
    for (int i : chosen)
        lines << text.mid(sentences[std::size_t(i)].start, sentences[std::size_t(i)].length);
    return lines.join(QLatin1Char('\n'));
}

QString spliceSentences(const QString &text, const std::vector<SentenceSpan> &sentences,
                        const std::vector<int> &chosen, const QStringList &wordings)
{
    QString spliced;
    spliced.reserve(text.size());
    int at = 0;
    // Copies the text between sentences as it goes, with at just past the last one replaced.
    // Positions refer to the old text, so wordings of another length shift nothing.
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const SentenceSpan &s = sentences[std::size_t(chosen[k])];
        const QString wording = int(k) < wordings.size() ? wordings[int(k)].trimmed() : QString();
        spliced += text.mid(at, s.start - at);
        spliced += wording.isEmpty() ? text.mid(s.start, s.length) : wording;
        at = s.start + s.length;
    }
    spliced += text.mid(at);
    return spliced;
}

std::optional<QString> putBackSentences(const QString &text,
                                        const std::vector<SentenceSpan> &sentences,
                                        const std::vector<int> &chosen, const QString &reworded)
{
    const QStringList lines = reworded.split(QLatin1Char('\n'));
    // An empty string still splits into one line, so an empty choice gives nothing here rather
    // than the unchanged text. A line feed after the last answer also counts as a line more.
    if (lines.size() != int(chosen.size()))
        return std::nullopt;
    return spliceSentences(text, sentences, chosen, lines);
}

} // namespace inkturn
