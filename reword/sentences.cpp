// SPDX-License-Identifier: MIT
#include "reword/sentences.h"

#include "client/pieces.h"

#include <algorithm>

namespace inkturn {

std::vector<SentenceSpan> sentenceSpans(const QString &text)
{
    std::vector<SentenceSpan> spans;
    int start = 0;
    while (start <= text.size()) {
        int lineFeed = text.indexOf(QLatin1Char('\n'), start);
        if (lineFeed < 0)
            lineFeed = int(text.size());
        int contentEnd = lineFeed;
        if (contentEnd > start && text[contentEnd - 1] == QLatin1Char('\r'))
            --contentEnd;
        int at = start;
        for (const QString &piece : splitSentences(text.mid(start, contentEnd - start))) {
            int from = 0, to = int(piece.size());
            while (from < to && piece[from].isSpace())
                ++from;
            while (to > from && piece[to - 1].isSpace())
                --to;
            if (to > from)
                spans.push_back({at + from, to - from});
            at += int(piece.size());
        }
        start = lineFeed + 1;
    }
    return spans;
}

std::vector<int> sentencesTouching(const std::vector<SentenceSpan> &sentences,
                                   const QVector<QPair<int, int>> &ranges)
{
    std::vector<int> touched;
    for (int i = 0; i < int(sentences.size()); ++i) {
        const SentenceSpan &s = sentences[std::size_t(i)];
        const bool hit = std::any_of(ranges.begin(), ranges.end(), [&](const QPair<int, int> &r) {
            return r.first < s.start + s.length && s.start < r.first + r.second;
        });
        if (hit)
            touched.push_back(i);
    }
    return touched;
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
    if (lines.size() != int(chosen.size()))
        return std::nullopt;
    return spliceSentences(text, sentences, chosen, lines);
}

} // namespace inkturn
