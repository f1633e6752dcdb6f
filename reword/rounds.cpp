// SPDX-License-Identifier: MIT
#include "reword/rounds.h"

#include "client/pieces.h"
#include "reword/references.h"
#include "reword/sentences.h"

#include <algorithm>

namespace inkturn {
namespace {

bool isBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The white space a sentence begins and ends with: the service trims it, the text keeps it.
int leadingSpace(const QString &text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}
int trailingSpace(const QString &text)
{
    int i = 0;
    while (i < text.size() && text[text.size() - 1 - i].isSpace())
        ++i;
    return i;
}

} // namespace

const std::vector<Chain> &roundChains()
{
    // Each through two languages the levels never pass, so a sentence that came through the
    // levels unchanged meets other wordings; a round costs about three times what it sends.
    static const std::vector<Chain> chains{
        {{{"zh", "fra", true}, {"fra", "ru", true}, {"ru", "zh", true}}, ""},
        {{{"zh", "spa", true}, {"spa", "th", true}, {"th", "zh", true}}, ""},
        {{{"zh", "kor", true}, {"kor", "fra", true}, {"fra", "zh", true}}, ""},
    };
    return chains;
}

RoundText::RoundText(const QString &text, bool keepReferences)
{
    const std::vector<bool> kept = keepReferences ? referenceLines(text) : std::vector<bool>();
    std::size_t index = 0;
    // Lines first, so that line ends ("\n", "\r\n") and blank lines are never part of a sentence.
    for (const LineSpan &line : lineSpans(text)) {
        const QString content = text.mid(line.start, line.length);
        const bool keptLine = index < kept.size() && kept[index++];
        if (keptLine && !content.isEmpty())
            parts_.push_back({content, false, false, {}});
        for (const QString &piece : keptLine ? QStringList() : splitSentences(content)) {
            if (piece.isEmpty())
                continue;
            const bool sentence = !isBlank(piece);
            if (sentence)
                sentences_.push_back(int(parts_.size()));
            parts_.push_back({piece, sentence, false, {}});
        }
        if (line.endLength > 0)
            parts_.push_back(
                {text.mid(line.start + line.length, line.endLength), false, false, {}});
    }
}

QString RoundText::text() const
{
    QString joined;
    for (const Part &part : parts_)
        joined += part.text;
    return joined;
}

QString RoundText::sentence(int index) const
{
    return parts_[std::size_t(sentences_[std::size_t(index)])].text;
}

std::vector<int> RoundText::sharedBySentence(const Overlap &overlap) const
{
    std::vector<int> shared(sentences_.size(), 0);
    // Both lists run in text order: one pass. A span covers whole words, and a sentence never
    // ends inside one: what of a span lies in a sentence is counted as the measure counts.
    int span = 0;
    int at = 0;
    std::size_t next = 0;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
        const int end = at + int(parts_[p].text.size());
        if (next < sentences_.size() && sentences_[next] == int(p)) {
            while (span < overlap.spans.size() &&
                   overlap.spans[span].first + overlap.spans[span].second <= at)
                ++span;
            for (int s = span; s < overlap.spans.size(); ++s) {
                const int from = std::max(at, overlap.spans[s].first);
                const int to = std::min(end, overlap.spans[s].first + overlap.spans[s].second);
                if (from >= end)
                    break;
                shared[next] += countedChars(parts_[p].text.mid(from - at, to - from));
            }
            ++next;
        }
        at = end;
    }
    return shared;
}

int RoundText::nextChain(int index) const
{
    const std::vector<int> &used = parts_[std::size_t(sentences_[std::size_t(index)])].chainsUsed;
    for (int chain = 0; chain < int(roundChains().size()); ++chain)
        if (std::find(used.begin(), used.end(), chain) == used.end())
            return chain;
    return -1;
}

std::vector<int> RoundText::flagged(const Overlap &overlap) const
{
    std::vector<SentenceSpan> spans;
    int at = 0;
    for (std::size_t p = 0, next = 0; p < parts_.size(); ++p) {
        const int length = int(parts_[p].text.size());
        if (next < sentences_.size() && sentences_[next] == int(p)) {
            spans.push_back({at, length});
            ++next;
        }
        at += length;
    }
    // Where a run across a sentence end leaves the choice, a sentence that kept its wording goes
    // before one already reworded: its new wording breaks the run as well, and it is still the
    // original's.
    return sentencesWithRuns(text(), spans, overlap.runs, [this](int index) {
        if (nextChain(index) < 0)
            return 0;
        return parts_[std::size_t(sentences_[std::size_t(index)])].reworded ? 1 : 2;
    });
}

RoundText::Outcome RoundText::apply(const QString &original, int runChars,
                                    const std::vector<int> &sent, const QStringList &wordings)
{
    Outcome outcome;
    outcome.before = measureOverlap(original, text(), runChars);
    const std::vector<int> sharedBefore = sharedBySentence(outcome.before);

    std::vector<QString> old(sent.size());
    std::vector<bool> kept(sent.size(), false);
    for (std::size_t k = 0; k < sent.size() && int(k) < wordings.size(); ++k) {
        Part &part = parts_[std::size_t(sentences_[std::size_t(sent[k])])];
        const int chain = nextChain(sent[k]);
        if (chain >= 0)
            part.chainsUsed.push_back(chain);
        old[k] = part.text;
        const QString wording = wordings[int(k)].trimmed();
        const QString core = part.text.mid(leadingSpace(part.text));
        const int oldLength = int(core.size()) - trailingSpace(core);
        // The same wording back is no new one, whatever its neighbours' gain.
        if (wording.isEmpty() || wording.size() * 2 < oldLength || wording.size() > oldLength * 2 ||
            wording == core.left(oldLength))
            continue;
        part.text = part.text.left(leadingSpace(part.text)) + wording +
                    part.text.right(trailingSpace(part.text));
        kept[k] = true;
    }
    const auto putBack = [&](std::size_t k) {
        parts_[std::size_t(sentences_[std::size_t(sent[k])])].text = old[k];
        kept[k] = false;
    };

    // Each wording is judged in the text as it is left: one that does not help goes back, and the
    // rest are judged again without it, as their gain may have been its doing. Putting back only
    // ever ends, as each pass puts back one at least or stops.
    Overlap after;
    for (bool again = true; again;) {
        after = measureOverlap(original, text(), runChars);
        const std::vector<int> sharedAfter = sharedBySentence(after);
        // The wording lowers the whole share when its change of shared characters is below the
        // share times its change of counted ones.
        const double share =
            after.resultChars > 0 ? double(after.sharedChars) / after.resultChars : 0.0;
        again = false;
        for (std::size_t k = 0; k < sent.size(); ++k) {
            if (!kept[k])
                continue;
            const std::size_t s = std::size_t(sent[k]);
            const int sharedChange = sharedAfter[s] - sharedBefore[s];
            const int countedChange =
                countedChars(parts_[std::size_t(sentences_[s])].text) - countedChars(old[k]);
            if (sharedChange < 0 && sharedChange < share * countedChange)
                continue;
            putBack(k);
            again = true;
        }
    }
    // What the sentences alone cannot tell (a run made anew across a sentence end): the round
    // stands only if the whole text shares less than before.
    const bool anyKept = std::find(kept.begin(), kept.end(), true) != kept.end();
    if (anyKept && after.percent() >= outcome.before.percent()) {
        for (std::size_t k = 0; k < sent.size(); ++k)
            if (kept[k])
                putBack(k);
        after = outcome.before;
    }
    for (std::size_t k = 0; k < sent.size(); ++k) {
        if (!kept[k])
            continue;
        parts_[std::size_t(sentences_[std::size_t(sent[k])])].reworded = true;
        ++outcome.taken;
    }
    outcome.after = after;
    return outcome;
}

} // namespace inkturn
