// SPDX-License-Identifier: MIT
// How much of a result still matches its original in long runs.
#include "engine/words.h"
#include "reword/overlap.h"

#include <QtTest>

using namespace inkturn;

namespace {
// Shared with the original in one run of 13: "因为它可以迅速提高工作效率"; "这个" is too short.
const QString mixedOriginal =
    QStringLiteral("我们认为这个方法非常重要，因为它可以迅速提高工作效率。");
// Eleven characters before the comma and thirteen after it make 24, as punctuation does not count.
// With the 13 shared that is 13 / 24, the 54.2% of the row "mixed".
const QString mixedResult = QStringLiteral("咱们觉得这个办法很关键，因为它可以迅速提高工作效率。");
} // namespace

// Each row goes through measureOverlap() for the numbers and the spans, then through overlapText()
// for the sentence shown to the user, so both are held to the same example.
class OverlapTest : public QObject {
    Q_OBJECT
private slots:
    void measure_data();
    void measure();
};

// The percentage is the shared characters over the result's own, not the original's; resultChars
// is that divisor.
void OverlapTest::measure_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("resultChars");
    QTest::addColumn<QStringList>("runs"); // the result's text under each span

    // Thirteen different characters, so a part of the run cannot match at a second place. Its
    // first twelve fall just short of the limit that measure() passes.
    const QString thirteen = QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅");
    const QString twelve = thirteen.left(12);
    // The span ends at the last character that counts, so the final full stop is left out, while
    // the comma inside the run stays.
    QTest::newRow("identical") << mixedOriginal << mixedOriginal << "与原文连续13字以上相同：100.0%"
                               << 25 << QStringList{mixedOriginal.chopped(1)};
    QTest::newRow("nothing shared")
        << mixedOriginal << QStringLiteral("天地玄黄宇宙洪荒日月盈昃辰宿列张")
        << "与原文连续13字以上相同：0.0%" << 16 << QStringList();
    QTest::newRow("shared run of 12") << "一二" + twelve + "三四"
                                      << "五" + twelve + "六"
                                      << "与原文连续13字以上相同：0.0%" << 14 << QStringList();
    // One character on each side makes 15, and 13 / 15 is 86.7%.
    QTest::newRow("shared run of 13")
        << "一二" + thirteen + "三四"
        << "五" + thirteen + "六"
        << "与原文连续13字以上相同：86.7%" << 15 << QStringList{thirteen};
    QTest::newRow("mixed") << mixedOriginal << mixedResult << "与原文连续13字以上相同：54.2%" << 24
                           << QStringList{QStringLiteral("因为它可以迅速提高工作效率")};
    // Marks and spaces in the result do not break a run. They lie inside its span, but only the 13
    // characters are counted.
    QTest::newRow("punctuation and spaces ignored")
        << thirteen << QStringLiteral("甲乙 丙丁，戊己\t庚辛「壬癸」子丑寅！")
        << "与原文连续13字以上相同：100.0%" << 13
        << QStringList{QStringLiteral("甲乙 丙丁，戊己\t庚辛「壬癸」子丑寅")};
    // A run stays within its paragraph, in the result and in the original.
    QTest::newRow("line end in the result")
        << thirteen << QStringLiteral("甲乙丙丁戊己\n庚辛壬癸子丑寅")
        << "与原文连续13字以上相同：0.0%" << 13 << QStringList();
    // The line end splits the thirteen into 6 and 7, both too short.
    QTest::newRow("line end in the original")
        << QStringLiteral("甲乙丙丁戊己\r\n庚辛壬癸子丑寅") << thirteen
        << "与原文连续13字以上相同：0.0%" << 13 << QStringList();
    // The original has the 26 characters in one line; the result's line end still gives two spans
    // instead of one across it.
    QTest::newRow("runs on both sides of a line end")
        << thirteen + thirteen << thirteen + "\n" + thirteen << "与原文连续13字以上相同：100.0%"
        << 26 << QStringList{thirteen, thirteen};
    // A Latin word is one character, as a word processor counts it: "Design Thinking" is two.
    QTest::newRow("two words") << QStringLiteral("设计思维（Design Thinking）是一种方法")
                               << QStringLiteral("Design thinking is a method")
                               << "与原文连续13字以上相同：0.0%" << 5 << QStringList();
    const QString sentence = QStringLiteral("Design thinking is a human centered approach to "
                                            "innovation that draws from designers.");
    // Four Chinese characters and 13 words make 17, and 13 / 17 is 76.5%.
    QTest::newRow("thirteen words copied")
        << sentence << QStringLiteral("正如所说：") + sentence << "与原文连续13字以上相同：76.5%"
        << 17 << QStringList{sentence.chopped(1)};
    // replace() changes its string in place, so it works on a copy. With the last word different,
    // twelve are left in common.
    QTest::newRow("twelve words copied")
        << sentence << QString(sentence).replace(QStringLiteral("designers"), QStringLiteral("art"))
        << "与原文连续13字以上相同：0.0%" << 13 << QStringList();
    // The full-width letters and digits form one word, equal to the plain DESIGN2019; with the
    // twelve characters that makes 13.
    QTest::newRow("full width and case fold into the word")
        << QStringLiteral("Ｄｅｓｉｇｎ２０１９") + twelve << QStringLiteral("DESIGN2019 ") + twelve
        << "与原文连续13字以上相同：100.0%" << 13
        << QStringList{QStringLiteral("DESIGN2019 ") + twelve};
    // 11 characters and one outside the BMP: a run of 12, though 13 UTF-16 units.
    const QString pair = twelve.left(11) + QStringLiteral("𠮷");
    QTest::newRow("surrogate pair is one character")
        << pair + "一" << pair + "二"
        << "与原文连续13字以上相同：0.0%" << 13 << QStringList();
    // Here the run is 12 + 1 characters out of 14, which is 92.9%.
    QTest::newRow("surrogate pair in a run")
        << pair + "一二"
        << "三" + pair + "一"
        << "与原文连续13字以上相同：92.9%" << 14 << QStringList{pair + "一"};
    // Nothing to divide by: the share of an empty result is given as 0.0%.
    QTest::newRow("empty result") << mixedOriginal << ""
                                  << "与原文连续13字以上相同：0.0%" << 0 << QStringList();
}

void OverlapTest::measure()
{
    QFETCH(QString, original);
    QFETCH(QString, result);
    QFETCH(QString, said);
    QFETCH(int, resultChars);
    QFETCH(QStringList, runs);
    // The 13 is the shortest run that counts, the same number the expected sentences name.
    const Overlap overlap = measureOverlap(original, result, 13);
    QCOMPARE(overlapText(overlap), said);
    QCOMPARE(overlap.resultChars, resultChars);
    QStringList marked;
    int shared = 0;
    // A span is a start and a length in UTF-16 units of the result, as mid() takes them.
    for (const QPair<int, int> &span : overlap.spans) {
        marked << result.mid(span.first, span.second);
        // toUcs4() counts a surrogate pair once. A Latin word still adds its letters here but one
        // character to sharedChars, so the check below is a bound and not an equality.
        shared += int(marked.last().toUcs4().size());
    }
    QCOMPARE(marked, runs);
    QVERIFY(overlap.sharedChars <= shared); // spans may hold ignored characters, never fewer
}

// Only strings are handled, so no application object is created.
QTEST_APPLESS_MAIN(OverlapTest)
#include "tst_overlap.moc"
