// SPDX-License-Identifier: MIT
#include "cli/onlylines.h"

#include "cli/terminalprogress.h"
#include "docx/shown.h"
#include "reword/sentencesjob.h"

#include <QRegularExpression>
#include <QStringList>

namespace inkturn {

std::variant<std::vector<LineRange>, QString> parseLineRanges(const QString &value)
{
    // Nine digits at most keep toInt within an int. An empty part does not match, so both "3,,7"
    // and an empty value are refused, and a successful result holds at least one range.
    static const QRegularExpression item(
        QStringLiteral("^\\s*(\\d{1,9})\\s*(?:-\\s*(\\d{1,9}))?\\s*$"));
    std::vector<LineRange> ranges;
    const QStringList parts = value.split(QLatin1Char(','));
    for (const QString &part : parts) {
        const QRegularExpressionMatch match = item.match(part);
        if (!match.hasMatch())
            return QStringLiteral("--only-lines 里的“%1”不是行号或范围，请写成 3,7-9 这样。")
                .arg(part.trimmed());
        LineRange range;
        range.first = match.captured(1).toInt();
        // A single number is a range of one line: 7 becomes 7 to 7.
        range.last = match.captured(2).isEmpty() ? range.first : match.captured(2).toInt();
        if (range.first == 0 || range.last == 0)
            return QStringLiteral("--only-lines 的行号从1开始，没有第0行。");
        if (range.last < range.first)
            return QStringLiteral("--only-lines 的范围“%1”起点大于终点。").arg(part.trimmed());
        ranges.push_back(range);
    }
    return ranges;
}

TextLines linesOfText(const QString &text)
{
    TextLines lines;
    int start = 0;
    for (;;) {
        const int lineFeed = int(text.indexOf(QLatin1Char('\n'), start));
        const int end = lineFeed < 0 ? int(text.size()) : lineFeed;
        // The first test keeps an empty line from looking at the character before it. "a\r\nb"
        // gives the stretches (0, 1) and (3, 1).
        const int length =
            end > start && text[end - 1] == QLatin1Char('\r') ? end - 1 - start : end - start;
        lines.append({{start, length}});
        // The stretch after the last line feed is a line even when empty: "a\n" has two lines, and
        // an empty text has one of length 0.
        if (lineFeed < 0)
            return lines;
        start = lineFeed + 1;
    }
}

std::variant<TextLines, QString> paragraphsOfDocument(const DocxDocument &document)
{
    std::variant<QVector<ShownParagraph>, QString> shown = shownParagraphs(document);
    if (const QString *why = std::get_if<QString>(&shown))
        return *why;
    // Where each of the document's lines starts in the text sent.
    QVector<int> starts;
    int at = 0;
    for (const QString &line : document.lines()) {
        starts.append(at);
        // The one added is the line feed that joins the lines: lines of 3 and 5 characters start
        // at 0 and 4.
        at += int(line.size()) + 1;
    }
    TextLines paragraphs;
    for (const ShownParagraph &paragraph : std::get<QVector<ShownParagraph>>(shown)) {
        QVector<QPair<int, int>> stretches;
        for (const ShownPiece &piece : paragraph)
            if (piece.line >= 0 && piece.line < starts.size())
                stretches.append({starts[piece.line], int(document.lines()[piece.line].size())});
        // A piece that belongs to none of lines() adds no stretch, but its paragraph is still
        // appended, even if empty. Dropping it would shift the numbers of all later paragraphs.
        paragraphs.append(stretches);
    }
    return paragraphs;
}

std::variant<QVector<QPair<int, int>>, QString>
chosenStretches(const std::vector<LineRange> &ranges, const TextLines &lines, const QString &name,
                bool paragraphs)
{
    const QString unit = paragraphs ? QStringLiteral("段") : QStringLiteral("行");
    QVector<QPair<int, int>> stretches;
    for (const LineRange &range : ranges) {
        // Testing the end is enough, as parseLineRanges refuses a range that runs backwards. With
        // 5 lines, 7-9 is reported by its start, 7, and 4-9 by its end, 9.
        if (range.last > lines.size())
            return QStringLiteral("%1只有%2%3，--only-lines 给出的第%4%3不存在，没有发送任何请求。")
                .arg(name == QStringLiteral("标准输入") ? name : name + QLatin1Char(' '))
                .arg(lines.size())
                .arg(unit)
                .arg(range.first > lines.size() ? range.first : range.last);
        for (int line = range.first; line <= range.last; ++line)
            stretches += lines[line - 1];
    }
    return stretches;
}

QString onlyLinesSummary(const SentencesResult &sent, const QString &ranges, bool paragraphs)
{
    return sentencesSummary(sent, QStringLiteral("第%1%2").arg(ranges, paragraphs
                                                                           ? QStringLiteral("段")
                                                                           : QStringLiteral("行")));
}

} // namespace inkturn
