// SPDX-License-Identifier: MIT
// The command line's progress line and summaries on a terminal.
#include "cli/terminalprogress.h"

#include <QtTest>

using namespace inkturn;

// Checks how a run's state becomes text for a terminal and how that text is drawn there. The
// table-driven tests call progressLine, summaryLine, timeLeftText and fitToColumns one row at a
// time and compare whole strings. The drawing tests give a TerminalProgress a writer that appends
// to written_, then compare the exact bytes, carriage returns and escapes included. midRun and
// midRunLine belong together: a state and the line expected for it. The tests share written_, so
// it is emptied before each one.
Q_DECLARE_METATYPE(inkturn::RunProgress)
Q_DECLARE_METATYPE(inkturn::TextSummary)

namespace {
// Erases from the cursor to the end of the row. It follows the text of each draw, so the tail of a
// longer earlier line does not stay visible.
const QByteArray clearToEnd = "\x1b[K";

RunProgress midRun(int requestsDone)
{
    RunProgress now;
    now.textsDone = 1;
    now.texts = 3;
    now.level = 3;
    now.hop = 4;
    now.hops = 9;
    now.requestsDone = requestsDone;
    now.requests = 40;
    now.msLeft = 80000;
    return now;
}

// midRun's line, as the terminal shows it.
QByteArray midRunLine(int requestsDone)
{
    // Written out instead of built with progressLine, so the drawing tests do not depend on that
    // function. A value changed in midRun must be changed here too.
    return QStringLiteral("已完成 1/3　高级去重　第 4/9 步　请求 %1/40　剩余约 1分20秒")
        .arg(requestsDone)
        .toUtf8();
}
} // namespace

class TerminalProgressTest : public QObject {
    Q_OBJECT
private slots:
    void init() { written_.clear(); }
    void line_data();
    void line();
    void summary_data();
    void summary();
    void timeLeft_data();
    void timeLeft();
    void fit_data();
    void fit();
    void redrawnInPlace();
    void printAboveTheLine();
    void printBeforeAnyProgress();
    void nothingAfterFinish();
    void atMostOnceAnInterval();
    void neverWraps();
    void clearedWithSpacesWithoutEscapes();

private:
    QByteArray written_;
    TerminalProgress::Write into()
    {
        // The lambda holds this, so the test object must outlive the TerminalProgress; here each
        // one is local to a test function.
        return [this](const QByteArray &bytes) { written_ += bytes; };
    }
};

void TerminalProgressTest::line_data()
{
    QTest::addColumn<RunProgress>("now");
    QTest::addColumn<QString>("line");

    QTest::newRow("mid run") << midRun(12)
                             << "已完成 1/3　高级去重　第 4/9 步　请求 12/40　剩余约 1分20秒";
    RunProgress start;
    start.texts = 1;
    start.level = 1;
    start.hop = 1;
    start.hops = 3;
    QTest::newRow("start, no time known") << start << "已完成 0/1　简单去重　第 1/3 步";
    RunProgress waiting = midRun(12);
    waiting.waiting = true;
    QTest::newRow("waiting")
        << waiting << "已完成 1/3　高级去重　第 4/9 步　等待中　请求 12/40　剩余约 1分20秒";
    // Only a run that took lines from the cache says so, after the rest.
    RunProgress cached = midRun(12);
    cached.cachedLines = 3;
    QTest::newRow("lines from the cache")
        << cached << "已完成 1/3　高级去重　第 4/9 步　请求 12/40　剩余约 1分20秒　缓存 3 行";
    RunProgress open = midRun(7);
    // A total of 0 means unknown: the count stands alone, without a slash. msLeft is emptied,
    // which differs from 0: an empty value drops the segment, while 0 prints 剩余约 0秒 as in the next
    // row.
    open.requests = 0;
    open.msLeft.reset();
    QTest::newRow("requests without a total") << open << "已完成 1/3　高级去重　第 4/9 步　请求 7";
    RunProgress unknownLevel;
    unknownLevel.level = 4;
    unknownLevel.msLeft = 0;
    QTest::newRow("level out of range left out") << unknownLevel << "剩余约 0秒";
    QTest::newRow("nothing known") << RunProgress() << "";
    // Sources are read before any text: the line tells the one being read, and its page.
    RunProgress reading;
    reading.source = QStringLiteral("论文.pdf");
    reading.page = 120;
    reading.pages = 3000;
    QTest::newRow("a source's page") << reading << "正在读取对照文献 论文.pdf　第 120/3000 页";
    reading.page = reading.pages = 0;
    QTest::newRow("a source without pages") << reading << "正在读取对照文献 论文.pdf";
}

void TerminalProgressTest::line()
{
    QFETCH(RunProgress, now);
    QFETCH(QString, line);

    QCOMPARE(progressLine(now), line);
}

void TerminalProgressTest::summary_data()
{
    QTest::addColumn<TextSummary>("summary");
    QTest::addColumn<QString>("line");

    // The members in order, as the expected lines show them: same share, share after rounds,
    // requests, characters billed, cached lines, target share, characters per round, whether
    // rounds improved nothing, sentences kept. An empty {} leaves its part out, but a 0 is
    // printed.
    QTest::newRow("every part") << TextSummary{54.2, 12.0, 9, 1234, 3, {}, {}, false}
                                << "完成：相同比例 54.2%（轮后 12.0%），请求 9 次，计费 1234 "
                                   "字符，缓存 3 行";
    QTest::newRow("no rounds, no cache") << TextSummary{0.0, {}, 3, 57, {}, {}, {}, false}
                                         << "完成：相同比例 0.0%，请求 3 次，计费 57 字符";
    QTest::newRow("all from the cache")
        << TextSummary{100.0, {}, 0, 0, 12, {}, {}, false}
        << "完成：相同比例 100.0%，请求 0 次，计费 0 字符，缓存 12 行";
    QTest::newRow("rounds without a share are not shown")
        << TextSummary{{}, 5.0, 2, {}, {}, {}, {}, false} << "完成：请求 2 次";
    // With the target: whether it is met, and when not, what next (after the counts).
    QTest::newRow("target met by the level")
        << TextSummary{4.0, {}, 3, 57, {}, 5.0, {}, false}
        << "完成：相同比例 4.0%（目标 5.0%，已达到），请求 3 次，计费 57 字符";
    // The share after rounds decides when there is one: 7.8 is under 10.0, so the target counts as
    // met although the level alone left 20.0.
    QTest::newRow("target met by the rounds")
        << TextSummary{20.0, 7.8, 5, 90, {}, 10.0, {}, false}
        << "完成：相同比例 20.0%（目标 10.0%，轮后 7.8%，已达到），请求 5 次，计费 90 字符";
    QTest::newRow("target missed, no rounds asked for")
        << TextSummary{20.0, {}, 3, 57, {}, 5.0, 120, false}
        << "完成：相同比例 20.0%（目标 5.0%，未达到），请求 3 次，计费 57 字符；下一步：加 "
           "--rounds 改写仍相同的句子（每轮约 120 字符），或手动修改";
    QTest::newRow("target missed after rounds")
        << TextSummary{20.0, 12.0, 5, 90, {}, 10.0, 40, false}
        << "完成：相同比例 20.0%（目标 10.0%，轮后 12.0%，未达到），请求 5 次，计费 90 "
           "字符；下一步：加大 --rounds 再改写仍相同的句子（每轮约 40 字符），或手动修改";
    // The flag set to true replaces the advice to raise --rounds, even though a cost of 40 per
    // round is given.
    QTest::newRow("rounds improved nothing")
        << TextSummary{20.0, 20.0, 4, 70, {}, 10.0, 40, true}
        << "完成：相同比例 20.0%（目标 10.0%，轮后 20.0%，未达到），请求 4 次，计费 70 "
           "字符；下一步：改写时没有一句改得更好，请手动修改仍相同的句子";
    QTest::newRow("sentences kept for a guarded span")
        << TextSummary{20.0, {}, 6, 140, {}, {}, {}, false, 3}
        << "完成：相同比例 20.0%，请求 6 次，计费 140 字符，3句因数字或术语改变而保留原句";
    QTest::newRow("nothing known") << TextSummary{} << "完成";
}

void TerminalProgressTest::summary()
{
    QFETCH(TextSummary, summary);
    QFETCH(QString, line);

    QCOMPARE(summaryLine(summary), line);
}

void TerminalProgressTest::timeLeft_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("none") << qint64(0) << "0秒";
    QTest::newRow("a moment, rounded up") << qint64(1) << "1秒";
    QTest::newRow("under a minute") << qint64(59000) << "59秒";
    // Seconds are rounded up before the split into minutes: 59001 ms becomes 60 s, hence 1分00秒 and
    // not 60秒.
    QTest::newRow("just over a minute") << qint64(59001) << "1分00秒";
    QTest::newRow("minutes and seconds") << qint64(185000) << "3分05秒";
    QTest::newRow("under an hour") << qint64(3599000) << "59分59秒";
    QTest::newRow("an hour") << qint64(3600000) << "1小时00分";
    // 7322 s is 2 h, 2 min and 2 s; from an hour on the seconds are left out, and the minutes are
    // padded to two digits.
    QTest::newRow("hours and minutes") << qint64(7322000) << "2小时02分";
    QTest::newRow("negative estimate") << qint64(-5000) << "0秒";
}

void TerminalProgressTest::timeLeft()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);

    QCOMPARE(timeLeftText(ms), text);
}

void TerminalProgressTest::fit_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("fitted");

    QTest::newRow("fits") << "abc" << 3 << "abc";
    QTest::newRow("latin cut") << "abcdef" << 4 << "abcd";
    QTest::newRow("chinese takes two cells") << "已完成文本" << 6 << "已完成";
    // Two characters fill 4 of the 5 cells and a third would need 6, so one cell stays empty.
    QTest::newRow("no half of a character") << "已完成文本" << 5 << "已完";
    QTest::newRow("mixed") << "第 4/9 步" << 7 << "第 4/9 ";
    QTest::newRow("full-width space") << "一　二" << 4 << "一　";
    // Each character is a surrogate pair, two UTF-16 units, and two cells wide; the cut must not
    // fall between the units.
    QTest::newRow("outside the BMP") << "𠮷𠮷" << 3 << "𠮷";
    QTest::newRow("no limit") << "已完成文本" << 0 << "已完成文本";
}

void TerminalProgressTest::fit()
{
    QFETCH(QString, line);
    QFETCH(int, columns);
    QFETCH(QString, fitted);

    QCOMPARE(fitToColumns(line, columns), fitted);
}

void TerminalProgressTest::redrawnInPlace()
{
    // A width of 0 sets no limit, and an interval of 0 lets each update draw at once, so the bytes
    // can be compared right after the calls.
    TerminalProgress progress(into(), 0, 0);
    progress.update(midRun(12));
    progress.update(midRun(13));
    QCOMPARE(written_, "\r" + midRunLine(12) + clearToEnd + "\r" + midRunLine(13) + clearToEnd);
}

void TerminalProgressTest::printAboveTheLine()
{
    TerminalProgress progress(into(), 0, 0);
    progress.update(midRun(12));
    written_.clear();
    // The printed text takes over the row of the progress line: erase, write the text with its
    // newline, then draw the last known state again on the row below.
    progress.print(QStringLiteral("完成：请求 9 次"));
    QCOMPARE(written_, "\r" + clearToEnd + QStringLiteral("完成：请求 9 次\n").toUtf8() + "\r" +
                           midRunLine(12) + clearToEnd);
}

void TerminalProgressTest::printBeforeAnyProgress()
{
    TerminalProgress progress(into(), 0, 0);
    progress.print(QStringLiteral("处理文件：a.txt"));
    QCOMPARE(written_, QStringLiteral("处理文件：a.txt\n").toUtf8());
}

void TerminalProgressTest::nothingAfterFinish()
{
    TerminalProgress progress(into(), 0, 0);
    progress.update(midRun(12));
    written_.clear();
    progress.finish();
    QCOMPARE(written_, "\r" + clearToEnd);
    // After finish this update writes nothing, and print no longer redraws the line. The bytes
    // from finish are still in written_ and begin the comparison below.
    progress.update(midRun(13));
    progress.print(QStringLiteral("全部完成"));
    QCOMPARE(written_, "\r" + clearToEnd + QStringLiteral("全部完成\n").toUtf8());
}

// However fast the requests go, a draw an interval; the last state is drawn when it ends.
void TerminalProgressTest::atMostOnceAnInterval()
{
    const int intervalMs = 100;
    TerminalProgress progress(into(), 0, intervalMs);
    QElapsedTimer clock;
    clock.start();
    const int updates = 2000;
    for (int done = 1; done <= updates; ++done)
        progress.update(midRun(done));
    const qint64 spent = clock.elapsed();
    // Each draw writes one carriage return, so counting them counts draws. The first may come at
    // once, then one for each full interval: 250 ms would allow 250 / 100 + 1 = 3.
    QVERIFY2(written_.count('\r') <= spent / intervalMs + 1, written_.constData());
    const QByteArray last = midRunLine(updates) + clearToEnd;
    // The last state may still be held back when the loop ends; QTRY_VERIFY runs the event loop,
    // so a delayed draw can happen while it waits.
    QTRY_VERIFY(written_.endsWith(last));
}

void TerminalProgressTest::neverWraps()
{
    TerminalProgress progress(into(), 20, 0);
    // Up to 高级去 the text takes 6 + 1 + 3 + 2 + 6 = 18 cells; 重 would make it 20, over the 19
    // allowed.
    progress.update(midRun(12));
    // 19 cells: the last column stays free.
    QCOMPARE(written_, QStringLiteral("\r已完成 1/3　高级去\x1b[K").toUtf8());
}

void TerminalProgressTest::clearedWithSpacesWithoutEscapes()
{
    // A console that shows escape sequences as they are (before Windows 10): what was drawn is
    // covered with spaces, and no ESC reaches it.
    TerminalProgress progress(into(), 0, 0);
    progress.setEscapes(false);
    const int cells = cellsOf(QString::fromUtf8(midRunLine(12)));
    progress.update(midRun(12));
    progress.update(midRun(9)); // one cell shorter: the old line's last cell is covered
    QCOMPARE(written_, "\r" + midRunLine(12) + "\r" + midRunLine(9) + " ");
    written_.clear();
    progress.print(QStringLiteral("完成：请求 9 次"));
    // The spaces move the cursor, so a second carriage return is needed before the text; the erase
    // sequence leaves the cursor where it is. The count is cells - 1 because the line standing
    // there has 9 in place of 12, one digit less.
    QCOMPARE(written_, "\r" + QByteArray(cells - 1, ' ') + "\r" +
                           QStringLiteral("完成：请求 9 次\n").toUtf8() + "\r" + midRunLine(9));
    written_.clear();
    progress.finish();
    QCOMPARE(written_, "\r" + QByteArray(cells - 1, ' ') + "\r");
}

QTEST_GUILESS_MAIN(TerminalProgressTest)
#include "tst_terminalprogress.moc"
