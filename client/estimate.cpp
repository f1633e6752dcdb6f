// SPDX-License-Identifier: MIT
#include "client/estimate.h"

#include "client/linecache.h"
#include "client/pieces.h"

#include <QHash>
#include <QLocale>

#include <cmath>
#include <optional>

namespace inkturn {
namespace {

// Characters per Chinese character of the same text. English runs about 3 to 3.5 characters
// per Chinese character in parallel texts (a Chinese character carries about two thirds of an
// English word of ~5.7 characters with its space); localisers reckon German 15-20 % longer than
// English, the Romance languages, Polish and Bulgarian about 10 %, Estonian about the same as
// English; Japanese mixes kana into the kanji and runs about a third longer than Chinese. An
// estimate that is off shows in the ledger, which then replaces these.
const QHash<QString, double> lengthFactors{
    {QStringLiteral("zh"), 1.0},  {QStringLiteral("cht"), 1.0}, {QStringLiteral("yue"), 1.0},
    {QStringLiteral("wyw"), 0.8}, {QStringLiteral("jp"), 1.3},  {QStringLiteral("kor"), 1.3},
    {QStringLiteral("en"), 3.3},  {QStringLiteral("de"), 3.8},  {QStringLiteral("pt"), 3.6},
    {QStringLiteral("it"), 3.6},  {QStringLiteral("pl"), 3.6},  {QStringLiteral("bul"), 3.6},
    {QStringLiteral("est"), 3.4}, {QStringLiteral("fra"), 3.7}, {QStringLiteral("spa"), 3.6},
    {QStringLiteral("ru"), 3.6},
};
// Any other language written with an alphabet.
constexpr double otherFactor = 3.5;
// Below this many characters of a pair in the ledger, a few odd lines would skew the ratio.
constexpr qint64 learnedAfter = 2000;

double lengthRatio(const HopPair &hop, LineCache *cache)
{
    if (cache) {
        const PairLengths seen = cache->lengths(hop.from, hop.to);
        if (seen.sourceChars >= learnedAfter)
            return double(seen.targetChars) / double(seen.sourceChars);
    }
    return defaultLengthFactor(hop.to) / defaultLengthFactor(hop.from);
}

// A text line as the estimate follows it: its text where the cache knew every part of it so
// far, else only its length (held as filler, so that the text is cut as a real one would be).
struct FollowedLine {
    QString text;
    bool known = true;
};

// The parts of a line cut over several requests, joined as the job joins its pieces.
QString joinParts(const QStringList &parts, const QString &withinLine)
{
    QString joined;
    for (const QString &part : parts) {
        const bool spaced = joined.isEmpty() || joined.back().isSpace() ||
                            (!part.isEmpty() && part.front().isSpace());
        if (!spaced)
            joined += withinLine;
        joined += part;
    }
    return joined;
}

} // namespace

QStringList requestLines(const QString &pieceText)
{
    return pieceText.split(QLatin1Char('\n'));
}

double defaultLengthFactor(const QString &language)
{
    return lengthFactors.value(language, otherFactor);
}

CostEstimate estimateCost(const QString &text, const std::vector<HopPair> &chain,
                          const QString &endpoint, int maxChars, LineCache *cache)
{
    if (cache && !cache->isOn())
        cache = nullptr;
    CostEstimate estimate;
    std::vector<FollowedLine> lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines.push_back({line, true});

    for (std::size_t h = 0; h < chain.size(); ++h) {
        const HopPair &hop = chain[h];
        QStringList texts;
        for (const FollowedLine &line : lines)
            texts << line.text;
        const Cut cut = cutText(texts.join(QLatin1Char('\n')), maxChars);

        // Each text line's parts as this hop translates them; none where a part is unknown.
        std::vector<std::optional<QStringList>> parts(lines.size(), QStringList());
        qint64 hopChars = 0;
        int at = 0; // the text line where the current piece starts
        // The lines the cache may know, asked in one look-up for the whole hop.
        std::vector<std::pair<QStringList, int>> pieces; // each piece's lines, its first line
        QStringList asked;
        for (const Piece &piece : cut.pieces) {
            at += int(piece.before.count(QLatin1Char('\n')));
            pieces.emplace_back(requestLines(piece.text), at);
            const QStringList &pieceLines = pieces.back().first;
            for (int i = 0; i < pieceLines.size(); ++i) {
                if (lines[std::size_t(at) + std::size_t(i)].known)
                    asked << pieceLines[i];
            }
            at += pieceLines.size() - 1;
        }
        std::vector<std::optional<QString>> found;
        if (cache && !asked.isEmpty())
            found = cache->find(endpoint, hop.from, hop.to, asked);
        found.resize(std::size_t(asked.size()));
        std::size_t answer = 0;

        for (const auto &[pieceLines, first] : pieces) {
            int sent = 0;
            for (int i = 0; i < pieceLines.size(); ++i) {
                const std::size_t index = std::size_t(first) + std::size_t(i);
                const bool blank = pieceLines[i].trimmed().isEmpty();
                std::optional<QString> cached;
                if (lines[index].known)
                    cached = found[answer++];
                if (!blank) {
                    if (h == 0) {
                        ++estimate.lines;
                        estimate.cachedLines += cached ? 1 : 0;
                    }
                    if (!cached) {
                        ++sent;
                        hopChars += pieceLines[i].size();
                    }
                }
                if (!parts[index])
                    continue;
                if (blank)
                    *parts[index] << pieceLines[i];
                else if (cached)
                    *parts[index] << *cached;
                else
                    parts[index].reset();
            }
            if (sent > 0) {
                hopChars += sent - 1;
                ++estimate.requests;
            }
        }

        // The next hop's lines: followed through the cache, or grown by the languages' ratio.
        const QString withinLine = withinLineFor(hop.to);
        const double ratio = lengthRatio(hop, cache);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            FollowedLine &line = lines[i];
            if (line.text.trimmed().isEmpty())
                continue; // blank lines stay as they are
            if (line.known && parts[i]) {
                const QString joined = joinParts(*parts[i], withinLine);
                // A line feed in a kept translation would shift every later line.
                if (!joined.contains(QLatin1Char('\n'))) {
                    line.text = joined;
                    continue;
                }
            }
            const int length = std::max(1, int(std::lround(line.text.size() * ratio)));
            line = {QString(length, QLatin1Char('x')), false};
        }
        estimate.hopChars.push_back(hopChars);
        estimate.chars += hopChars;
    }
    return estimate;
}

CostEstimate &operator+=(CostEstimate &total, const CostEstimate &one)
{
    total.chars += one.chars;
    if (total.hopChars.size() < one.hopChars.size())
        total.hopChars.resize(one.hopChars.size());
    for (std::size_t hop = 0; hop < one.hopChars.size(); ++hop)
        total.hopChars[hop] += one.hopChars[hop];
    total.requests += one.requests;
    total.lines += one.lines;
    total.cachedLines += one.cachedLines;
    total.secondChainChars += one.secondChainChars;
    return total;
}

QString charsText(qint64 chars)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(chars);
}

QString percentText(double percent)
{
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

} // namespace inkturn
