// SPDX-License-Identifier: MIT
// Reading an answer's segments as the translations of the lines sent: any sent lines and segments
// give one translation a sent line or no match, and an answer made truly from the sent lines, in
// any of the shapes the service may give it, always matches.
#include "client/answer.h"
#include "client/pieces.h"
#include "wire.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

bool blank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// Segments read from text: one a line, "src\tdst", or only "dst" when there is no tab.
std::vector<inkturn::Segment> segmentsOf(const QString &text)
{
    std::vector<inkturn::Segment> segments;
    if (text.isEmpty())
        return segments;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            segments.push_back({QString(), line, false});
        else
            segments.push_back({line.left(tab), line.mid(tab + 1), true});
    }
    return segments;
}

// Any segments: a match has a translation for every sent line, each line with text answered by
// one of the segments, and readLines() agrees with it, every line made one line.
void checkAny(const QStringList &sent, const std::vector<inkturn::Segment> &segments)
{
    const std::optional<QStringList> matched = inkturn::matchAnswer(sent, segments);
    const inkturn::LinesRead read = inkturn::readLines(sent, segments);
    require(!read.lines || matched, "lines read only from a match");
    require(read.lines || read.failure != inkturn::Failure::Unstated,
            "no lines read, and a reason");
    if (!matched)
        return;
    for (int i = 0; read.lines && i < sent.size(); ++i) {
        // One line each: a blank one as sent, one with text as the match's made one line.
        const QString &line = read.lines->at(i);
        require(!line.contains(QLatin1Char('\n')), "a read line holds no line feed");
        require(blank(sent[i]) ? line == sent[i]
                               : !blank(line) && line == inkturn::asOneLine(matched->at(i)),
                "a read line is the matched line, made one line");
    }
    require(matched->size() == sent.size(), "one translation a sent line");
    require(segments.size() <= std::size_t(sent.size()), "no more segments than lines");
    for (int i = 0; i < sent.size(); ++i) {
        if (blank(sent[i]))
            continue;
        bool found = false;
        for (const inkturn::Segment &segment : segments)
            found = found || segment.dst == matched->at(i);
        require(found, "a line with text is answered by a segment");
    }
}

// An answer made from the sent lines themselves. shape 0: every line answered; 1: blank lines
// left out; 2: some blank lines left out, every segment naming its line. Each line's choice byte
// says how its src is given: truly, with white space around it, left out, or rewritten so that it
// names no line sent (shapes 0 and 1 only).
void checkTrue(const QStringList &sent, int shape, const QByteArray &choices)
{
    QSet<QString> named;
    for (const QString &line : sent)
        named.insert(line.trimmed());
    std::vector<inkturn::Segment> segments;
    QStringList expected;
    for (int i = 0; i < sent.size(); ++i) {
        const QString &line = sent[i];
        const int choice =
            choices.size() ? static_cast<unsigned char>(choices[i % choices.size()]) : 0;
        const bool left = blank(line) && (shape == 1 || (shape == 2 && choice % 2));
        if (left) {
            expected << QString();
            continue;
        }
        const QString dst = blank(line) ? QString() : QStringLiteral("T:") + line;
        expected << dst;
        QString src = line;
        bool hasSrc = true;
        switch (shape == 2 ? choice / 2 % 2 : choice / 2 % 4) {
        case 0:
            break;
        case 1:
            src = QStringLiteral(" ") + line.trimmed() + QStringLiteral("\t");
            break;
        case 2:
            hasSrc = false;
            src.clear();
            break;
        default:
            src = QStringLiteral("rewritten ") + line;
            if (named.contains(src.trimmed())) {
                hasSrc = false;
                src.clear();
            }
            break;
        }
        segments.push_back({src, dst, hasSrc});
    }
    const std::optional<QStringList> matched = inkturn::matchAnswer(sent, segments);
    require(matched.has_value(), "an answer made from the sent lines matches");
    require(*matched == expected, "each line gets its own translation, a blank line a blank");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first byte picks the shape of the true answer; the rest is the sent text, then after a
    // NUL byte the segments, whose bytes also serve as the true answer's choices.
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const int nul = rest.indexOf('\0');
    const QByteArray sentBytes = nul < 0 ? rest : rest.left(nul);
    const QByteArray answerBytes = nul < 0 ? QByteArray() : rest.mid(nul + 1);
    const QStringList sent = QString::fromUtf8(sentBytes).split(QLatin1Char('\n'));

    checkAny(sent, segmentsOf(QString::fromUtf8(answerBytes)));
    checkTrue(sent, data[0] % 3, answerBytes);
    return 0;
}
