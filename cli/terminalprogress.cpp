// SPDX-License-Identifier: MIT
#include "cli/terminalprogress.h"

#include "base/platform.h"
#include "client/estimate.h"
#include "engine/words.h"
#include "reword/levels.h"
#include "reword/sentencesjob.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace inkturn {
namespace {

// Words the progress and summary lines, and keeps one progress line drawn in place through the
// given writer. update composes the line and draws it at once or leaves that to a timer; print
// takes the drawn line off, writes its own and draws the progress again; finish ends the drawing.
// Both cutting and erasing go by terminal cells rather than characters, so the width counted for a
// drawn line must be the width it was drawn with.
const QString gap = QStringLiteral("　");
const QByteArray clearToEnd = QByteArrayLiteral("\x1b[K");

// East Asian wide and full-width characters take two cells of a terminal.
int cellsOfCharacter(uint c)
{
    struct Range {
        uint first, last;
    };
    static const Range wide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
    };
    // Both ends of a range belong to it. A code point outside the table counts as one cell,
    // combining marks included.
    for (const Range &range : wide) {
        if (c >= range.first && c <= range.last)
            return 2;
    }
    return 1;
}

} // namespace

QString sentencesSummary(const SentencesResult &sent, const QString &which)
{
    TextSummary parts;
    // Requests are told even when there were 0; billed characters and cached lines only above 0.
    parts.requests = sent.requests;
    if (sent.charsSent > 0)
        parts.billedChars = sent.charsSent;
    if (sent.cachedLines > 0)
        parts.cachedLines = sent.cachedLines;
    return summaryLine(parts) + QStringLiteral("，只改写了%1的%2句").arg(which).arg(sent.sentences);
}

QString timeLeftText(qint64 ms)
{
    // Rounded up, so that 0 is shown only when nothing is left: 1 ms gives 1 second, and 59001 ms
    // gives 60, shown as 1分00秒. A negative time counts as 0.
    const qint64 seconds = (qMax<qint64>(ms, 0) + 999) / 1000;
    if (seconds < 60)
        return QStringLiteral("%1秒").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1分%2秒")
            .arg(seconds / 60)
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // 3725 seconds leave 125 after the hour, which is 2 whole minutes: 1小时02分. The last 5 seconds
    // are dropped.
    return QStringLiteral("%1小时%2分")
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QString progressLine(const RunProgress &now)
{
    if (!now.source.isEmpty())
        return QStringLiteral("正在读取对照文献 ") + now.source +
               (now.pages > 0 ? gap + QStringLiteral("第 %1/%2 页").arg(now.page).arg(now.pages)
                              : QString());
    QStringList parts;
    if (now.texts > 0)
        parts << QStringLiteral("已完成 %1/%2").arg(now.textsDone).arg(now.texts);
    // Levels count from 1 and the list from 0; a level outside the list is left out instead of
    // read past its end.
    if (now.level >= 1 && now.level <= int(levels().size()))
        parts << QString::fromUtf8(levels()[size_t(now.level - 1)].name);
    if (now.hops > 0)
        parts << QStringLiteral("第 %1/%2 步").arg(now.hop).arg(now.hops);
    if (now.waiting)
        parts << QStringLiteral("等待中");
    if (now.requests > 0)
        parts << QStringLiteral("请求 %1/%2").arg(now.requestsDone).arg(now.requests);
    else if (now.requestsDone > 0)
        parts << QStringLiteral("请求 %1").arg(now.requestsDone);
    // Tests that an estimate exists, not its value: an estimate of 0 is still shown.
    if (now.msLeft)
        parts << QStringLiteral("剩余约 ") + timeLeftText(*now.msLeft);
    // Last, so that a run without the cache reads as it always did.
    if (now.cachedLines > 0)
        parts << QStringLiteral("缓存 %1 行").arg(now.cachedLines);
    return parts.join(gap);
}

QString summaryLine(const TextSummary &summary)
{
    QStringList parts;
    QString next;
    // The target and the share after the rounds are notes on this share: without it neither is
    // shown, and no next step is given.
    if (summary.sharePercent) {
        QStringList notes;
        if (summary.targetPercent)
            notes << QStringLiteral("目标 ") + percentText(*summary.targetPercent);
        if (summary.afterRoundsPercent)
            notes << QStringLiteral("轮后 ") + percentText(*summary.afterRoundsPercent);
        if (summary.targetPercent) {
            // The share after the rounds decides when there is one: 54.2 before and 4.0 after meet
            // a target of 5.0.
            const double reached = summary.afterRoundsPercent.value_or(*summary.sharePercent);
            const bool met = reached <= *summary.targetPercent;
            notes << (met ? QStringLiteral("已达到") : QStringLiteral("未达到"));
            const QString cost = summary.roundChars
                                     ? QStringLiteral("（每轮约 %1 字符）").arg(*summary.roundChars)
                                     : QString();
            // Asked first, since a larger number of rounds is no help when the rounds changed
            // nothing. The other two cases differ in whether rounds have run already.
            if (!met && summary.roundsChangedNothing)
                next = QStringLiteral("改写时没有一句改得更好，请手动修改仍相同的句子");
            else if (!met && summary.afterRoundsPercent)
                next = QStringLiteral("加大 --rounds 再改写仍相同的句子%1，或手动修改").arg(cost);
            else if (!met)
                next = QStringLiteral("加 --rounds 改写仍相同的句子%1，或手动修改").arg(cost);
        }
        QString share = QStringLiteral("相同比例 ") + percentText(*summary.sharePercent);
        if (!notes.isEmpty())
            share += QStringLiteral("（") + notes.join(QStringLiteral("，")) + QStringLiteral("）");
        parts << share;
    }
    if (summary.requests)
        parts << QStringLiteral("请求 %1 次").arg(*summary.requests);
    if (summary.billedChars)
        parts << QStringLiteral("计费 %1 字符").arg(*summary.billedChars);
    if (summary.cachedLines)
        parts << QStringLiteral("缓存 %1 行").arg(*summary.cachedLines);
    if (summary.keptSentences > 0)
        parts << keptSummaryText(summary.keptSentences);
    if (parts.isEmpty())
        return QStringLiteral("完成");
    return QStringLiteral("完成：") + parts.join(QStringLiteral("，")) +
           (next.isEmpty() ? QString() : QStringLiteral("；下一步：") + next);
}

int cellsOf(const QString &text)
{
    int cells = 0;
    // Goes by code points, so a character stored as a surrogate pair is looked up once, as a
    // whole.
    for (const uint c : text.toUcs4())
        cells += cellsOfCharacter(c);
    return cells;
}

QString fitToColumns(const QString &line, int columns)
{
    // draw passes one column less than the width, so an unknown width of 0 arrives here as -1 and
    // also means no limit.
    if (columns <= 0)
        return line;
    QString fitted;
    int used = 0;
    for (const uint c : line.toUcs4()) {
        // Stops at the first character that does not fit: for 2 columns, a中b is cut to a, because
        // 中 would end at cell 3, and b is not tried.
        used += cellsOfCharacter(c);
        if (used > columns)
            break;
        fitted += QString::fromUcs4(&c, 1);
    }
    return fitted;
}

bool standardErrorIsTerminal()
{
    return platform::isTerminal(2);
}

int terminalColumns()
{
    return platform::terminalColumns(2);
}

void writeStandardError(const QByteArray &utf8)
{
    platform::writeText(2, utf8);
}

bool standardErrorDrawsEscapes()
{
    return platform::drawsEscapes(2);
}

TerminalProgress::TerminalProgress(Write write, int columns, int intervalMs, QObject *parent)
    : QObject(parent), write_(std::move(write)), columns_(columns), intervalMs_(intervalMs)
{
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, &TerminalProgress::draw);
}

void TerminalProgress::update(const RunProgress &now)
{
    if (finished_)
        return;
    line_ = progressLine(now);
    // The first update finds no earlier draw and draws at once. With an interval of 100 ms, one
    // that comes 30 ms after a draw starts the timer for 70; later ones only change line_, so the
    // timer draws the latest state.
    if (!sinceDraw_.isValid() || sinceDraw_.elapsed() >= intervalMs_)
        draw();
    else if (!pending_.isActive())
        pending_.start(int(intervalMs_ - sinceDraw_.elapsed()));
}

void TerminalProgress::print(const QString &line)
{
    // The progress line is erased first, or the rest of a longer one would stay behind the printed
    // text.
    write_((shown_ ? erased() : QByteArray()) + line.toUtf8() + '\n');
    // The newline moved the cursor to a fresh row, so the next draw has no old cells to cover.
    shown_ = false;
    if (!finished_ && !line_.isEmpty())
        draw();
}

void TerminalProgress::finish()
{
    // draw does not look at finished_, so a timer left running would bring the line back.
    pending_.stop();
    if (shown_)
        write_(erased());
    shown_ = false;
    // Later updates are ignored from here on, while print still writes its lines.
    finished_ = true;
}

void TerminalProgress::draw()
{
    // This draw shows the latest line, so one still waiting has nothing to add.
    pending_.stop();
    sinceDraw_.start();
    // The last column is left free: a line that fills it wraps on some terminals.
    const QString line = fitToColumns(line_, columns_ - 1);
    const int cells = cellsOf(line);
    // Without escapes, a line of 30 cells drawn over one of 42 is followed by 12 spaces; a wider
    // line needs none.
    const QByteArray rest =
        escapes_ ? clearToEnd : QByteArray(std::max(0, (shown_ ? shownCells_ : 0) - cells), ' ');
    write_("\r" + line.toUtf8() + rest);
    shown_ = true;
    shownCells_ = cells;
}

QByteArray TerminalProgress::erased() const
{
    if (escapes_)
        return "\r" + clearToEnd;
    // The spaces move the cursor, so a second carriage return brings it back to the start.
    return "\r" + QByteArray(shownCells_, ' ') + "\r";
}

} // namespace inkturn
