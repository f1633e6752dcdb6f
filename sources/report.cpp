// SPDX-License-Identifier: MIT
#include "sources/report.h"

#include "reword/sentences.h"

#include <QDateTime>

namespace inkturn {
namespace {

QString escaped(const QString &text)
{
    // The line breaks go in after the escaping, which would otherwise turn their tags into visible
    // text.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// The sentences a passage touches, with the passage marked: what the reader recognises.
QString markedSentences(const QString &text, const std::vector<SentenceSpan> &spans,
                        const SourcePassage &passage, int &from, int &to)
{
    // A length of at least 1 lets a passage of no length still touch the sentence it lies in.
    const std::vector<int> touched =
        sentencesTouching(spans, {{passage.start, std::max(passage.length, 1)}});
    // The range runs from the first touched sentence's start to the last one's end; when no
    // sentence is touched it is the passage alone, and the mark then has nothing around it.
    from = touched.empty() ? passage.start : spans[std::size_t(touched.front())].start;
    to = touched.empty()
             ? passage.start + passage.length
             : spans[std::size_t(touched.back())].start + spans[std::size_t(touched.back())].length;
    // The offsets count characters of the plain text, so it is cut first and each piece escaped by
    // itself; the mark tags stay real tags. For sentences at 10 to 50 and a passage at 20 of
    // length 15, the pieces are 10, 15 and 15 characters long.
    return escaped(text.mid(from, passage.start - from)) + QLatin1String("<mark>") +
           escaped(text.mid(passage.start, passage.length)) + QLatin1String("</mark>") +
           escaped(text.mid(passage.start + passage.length, to - passage.start - passage.length));
}

} // namespace

QString comparisonReport(const ReportInput &input)
{
    // Tests for null, not for empty: a result that is empty but not null still gets the parts
    // about the rewording.
    const bool reworded = !input.after.isNull();
    QString html;
    // The title is the only placeholder here: arg replaces a percent sign only when a digit
    // follows, so the style's width:100% stays as it is.
    html +=
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>比对报告：%1</title>\n"
                       "<style>body{font-family:sans-serif;max-width:60em;margin:2em auto;"
                       "line-height:1.6}table{border-collapse:collapse;width:100%}"
                       "td,th{border:1px solid #ccc;padding:.4em;vertical-align:top}"
                       "mark{background:#ffd27f}</style>\n</head>\n<body>\n")
            .arg(escaped(input.title));
    html += QStringLiteral("<h1>比对报告：%1</h1>\n").arg(escaped(input.title));
    html +=
        QStringLiteral("<p>生成时间：%1。只比较汉字、字母和数字（一个英文单词或一串数字算一个字，"
                       "不计标点和空格，全角半角、大小写视为相同），同一段里连续%2字以上与同一篇"
                       "对照文献相同的计为相同。</p>\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
            .arg(input.runChars);
    html += QStringLiteral("<ul>\n<li>改写前：%1</li>\n")
                .arg(escaped(sourceShareText(input.measuredBefore)));
    if (reworded)
        html += QStringLiteral("<li>改写后：%1</li>\n")
                    .arg(escaped(sourceShareText(input.measuredAfter)));
    html += QStringLiteral("</ul>\n<h2>对照文献</h2>\n<ol>\n");
    for (int i = 0; i < input.sourceNames.size(); ++i) {
        // bySource may be shorter than the list of names; a source without an entry is listed with
        // 0. The figures are those before rewording, also in a report on a reworded text.
        const int before = i < int(input.measuredBefore.bySource.size())
                               ? input.measuredBefore.bySource[std::size_t(i)]
                               : 0;
        html += QStringLiteral("<li>%1：相同%2字</li>\n")
                    .arg(escaped(input.sourceNames[i]))
                    .arg(before);
    }
    html += QStringLiteral("</ol>\n<h2>相同的段落</h2>\n");
    if (input.measuredBefore.passages.isEmpty()) {
        html += QStringLiteral("<p>没有与对照文献相同的段落。</p>\n");
    } else {
        // The fourth heading depends on reworded just as the fourth cell of each row does; the two
        // conditions must stay the same or the columns no longer line up.
        html += QStringLiteral("<table>\n<tr><th>#</th><th>来源</th><th>改写前</th>%1</tr>\n")
                    .arg(reworded ? QStringLiteral("<th>改写后</th>") : QString());
        // Both texts are split once here, as every row looks up its sentences in the same spans.
        const std::vector<SentenceSpan> beforeSpans = sentenceSpans(input.before);
        const std::vector<SentenceSpan> afterSpans =
            reworded ? sentenceSpans(input.after) : std::vector<SentenceSpan>{};
        int number = 0;
        for (const SourcePassage &passage : input.measuredBefore.passages) {
            int from = 0, to = 0;
            const QString was = markedSentences(input.before, beforeSpans, passage, from, to);
            QString source = input.sourceNames.value(passage.source);
            // Page 0 marks a source without numbered pages, so only the name is shown.
            if (passage.page > 0)
                source += QStringLiteral("，第%1页").arg(passage.page);
            // The number goes in first, being digits only; the name and the passage then go in
            // together in one call. With separate calls, a "%3" inside a file name would be taken
            // for the next placeholder.
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td>")
                        .arg(++number)
                        .arg(escaped(source), was);
            if (reworded) {
                // The same sentences in the result: reworded sentences keep their order and count.
                const std::vector<int> touched =
                    sentencesTouching(beforeSpans, {{passage.start, std::max(passage.length, 1)}});
                // Sentences are paired by index, which holds only while both texts have the same
                // number of them. A passage touching sentences 3 and 4 then shows sentences 3 and
                // 4 of the result; with 12 sentences before and 11 after, this notice stands in
                // their place.
                QString now = QStringLiteral("（句子的划分已改变，请看结果全文）");
                if (beforeSpans.size() == afterSpans.size()) {
                    now.clear();
                    for (int s : touched)
                        now += input.after.mid(afterSpans[std::size_t(s)].start,
                                               afterSpans[std::size_t(s)].length);
                }
                html += QStringLiteral("<td>%1</td>").arg(escaped(now));
            }
            html += QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n");
    }
    // These passages were measured on the reworded text, so their offsets are cut from
    // input.after, never from input.before. Each is shown alone, without the sentences around it.
    if (reworded && !input.measuredAfter.passages.isEmpty()) {
        html += QStringLiteral("<h2>改写后仍相同的段落</h2>\n<ul>\n");
        for (const SourcePassage &passage : input.measuredAfter.passages) {
            QString source = input.sourceNames.value(passage.source);
            if (passage.page > 0)
                source += QStringLiteral("，第%1页").arg(passage.page);
            html +=
                QStringLiteral("<li>%1：%2</li>\n")
                    .arg(escaped(source), escaped(input.after.mid(passage.start, passage.length)));
        }
        html += QStringLiteral("</ul>\n");
    }
    if (reworded && !input.kept.isEmpty()) {
        html += QStringLiteral("<h2>因数字或术语改变而保留的原句（%1句）</h2>\n<ul>\n")
                    .arg(input.kept.size());
        // Sentence and reason are filled in by one call, so a percent sign with a digit in the
        // sentence is not read as a placeholder.
        for (const auto &[sentence, reason] : input.kept)
            html += QStringLiteral("<li>%1（%2）</li>\n").arg(escaped(sentence), escaped(reason));
        html += QStringLiteral("</ul>\n");
    }
    return html + QStringLiteral("</body>\n</html>\n");
}

} // namespace inkturn
