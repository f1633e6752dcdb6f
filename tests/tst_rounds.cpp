// SPDX-License-Identifier: MIT
// Rounds on the sentences that still match: which go, which wording stays, what never moves.
#include "reword/rounds.h"

#include <QtTest>

#include <numeric>

using namespace inkturn;

namespace {
// Three sentences of 14 counted characters each: any one kept whole is a shared run of 13.
const QString first = QStringLiteral("我们认为这个方法非常重要而且有效。");
const QString second = QStringLiteral("因为它可以迅速提高大家的工作效率！");
const QString third = QStringLiteral("研究人员已经在很多实验中证明了它。");
// Rewordings that share nothing long with the original.
const QString firstNew = QStringLiteral("咱们觉得此办法很关键并且管用。");
const QString secondNew = QStringLiteral("由于它能很快让众人干活更有成效！");
const QString thirdNew = QStringLiteral("学者早就于诸多试验里验证了此点。");

QString original()
{
    return first + second + QStringLiteral("\r\n\r\n") + third + QStringLiteral("\n");
}

// Short fixtures written in letters, each letter standing for a Han character of its own (Latin
// letters together would be one word): runs of 4 show what happens.
QString han(const char *letters)
{
    const QString lower = QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥天地玄黄");
    const QString upper = QStringLiteral("春夏秋冬东南西北金木水火土山川河海风云雷电日月星宇宙");
    QString text;
    for (const QChar c : QString::fromUtf8(letters))
        text += c >= 'a' && c <= 'z'   ? lower[c.unicode() - 'a']
                : c >= 'A' && c <= 'Z' ? upper[c.unicode() - 'A']
                                       : c;
    return text;
}
QStringList han(std::initializer_list<const char *> lines)
{
    QStringList texts;
    for (const char *line : lines)
        texts << han(line);
    return texts;
}
} // namespace

Q_DECLARE_METATYPE(std::vector<int>)

class RoundsTest : public QObject {
    Q_OBJECT
private slots:
    void keepsTheText_data();
    void keepsTheText();
    void flagsSentencesWithRuns_data();
    void flagsSentencesWithRuns();
    void wordingTakenOnlyWhenBetter_data();
    void wordingTakenOnlyWhenBetter();
    void chainsRunOut();
    void roundNeverRaisesTheShare_data();
    void roundNeverRaisesTheShare();
    void rewordedSentenceGoesAgainForItsOwnRun_data();
    void rewordedSentenceGoesAgainForItsOwnRun();
    void neighbourOutOfChainsSendsNoOther();
    void chainsGoBackToChinese();
    void referenceLinesHoldNoSentence();
};

void RoundsTest::keepsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sentences");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one, no end") << QStringLiteral("只有一句") << QStringList{"只有一句"};
    QTest::newRow("ends and blank lines")
        << QStringLiteral("一。二！\n\n三？") << QStringList{"一。", "二！", "三？"};
    QTest::newRow("crlf, spaces after ends")
        << QStringLiteral("a. b\r\n  c。 \r\n") << QStringList{"a. ", "b", "  c。 "};
    QTest::newRow("only line ends") << QStringLiteral("\n\r\n \n") << QStringList();
}

void RoundsTest::keepsTheText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, sentences);
    const RoundText cut(text);
    QCOMPARE(cut.text(), text);
    QStringList found;
    for (int i = 0; i < cut.sentenceCount(); ++i)
        found << cut.sentence(i);
    QCOMPARE(found, sentences);
}

void RoundsTest::flagsSentencesWithRuns_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("runChars");
    QTest::addColumn<std::vector<int>>("flagged");
    // Only the second sentence survived the level whole.
    QTest::newRow("one sentence kept whole")
        << original() << firstNew + second + QStringLiteral("\r\n\r\n") + thirdNew + "\n"
        << 13 << std::vector<int>{1};
    // A run of 17 across a sentence end, 8 in the second and 9 in the third: no sentence holds
    // 13 of it, and the one holding more goes.
    QTest::newRow("a run only across a sentence end")
        << QStringLiteral("咱们觉得这个方法非常重要而且有效。因为它可以迅速让众人干活更有成效！")
        << QStringLiteral("此乃新句。这个方法非常重要。而且有效因为它可以另写。") << 13
        << std::vector<int>{2};
    // The level reworded the first sentence; the second kept its wording and holds its run, which
    // reaches back into the first ("cd"): the first does not go for it.
    QTest::newRow("a neighbour's run reaching in")
        << han("abcdEFGH") << han("xycd。EFGHzz。") << 4 << std::vector<int>{1};
    QTest::newRow("a run across a line end is none")
        << han("abcdEFGH") << han("xyab\ncdzz。") << 4 << std::vector<int>{};
}

void RoundsTest::flagsSentencesWithRuns()
{
    QFETCH(QString, original);
    QFETCH(QString, result);
    QFETCH(int, runChars);
    QFETCH(std::vector<int>, flagged);
    const RoundText text(result);
    QCOMPARE(text.flagged(measureOverlap(original, result, runChars)), flagged);
}

void RoundsTest::wordingTakenOnlyWhenBetter_data()
{
    QTest::addColumn<QString>("wording");
    QTest::addColumn<bool>("taken");
    QTest::newRow("better") << secondNew << true;
    QTest::newRow("better, spaces trimmed by the service") << " " + secondNew + " " << true;
    QTest::newRow("no better: still the run")
        << QStringLiteral("因为它可以迅速提高大家的工作效率啊！") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("truncated below half") << QStringLiteral("由于它能。") << false;
    QTest::newRow("over twice as long") << secondNew.repeated(3) << false;
}

void RoundsTest::wordingTakenOnlyWhenBetter()
{
    QFETCH(QString, wording);
    QFETCH(bool, taken);
    const QString result = firstNew + "  " + second + QStringLiteral("\r\n\r\n") + third + "\n";
    RoundText text(result);
    const std::vector<int> sent = text.flagged(measureOverlap(original(), result, 13));
    QCOMPARE(sent, (std::vector<int>{1, 2}));
    // The third sentence comes back unchanged, which helps nothing.
    const RoundText::Outcome outcome = text.apply(original(), 13, sent, {wording, third});

    QCOMPARE(outcome.taken, taken ? 1 : 0);
    const QString expected =
        firstNew + "  " + (taken ? secondNew : second) + QStringLiteral("\r\n\r\n") + third + "\n";
    // Everything else, the spaces and line ends included, stays byte for byte.
    QCOMPARE(text.text(), expected);
    QCOMPARE(outcome.after.percent() < outcome.before.percent(), taken);
}

void RoundsTest::chainsRunOut()
{
    const QString result = first + "\n";
    RoundText text(result);
    const int chains = int(roundChains().size());
    for (int round = 0; round < chains; ++round) {
        QCOMPARE(text.nextChain(0), round);
        const std::vector<int> sent = text.flagged(measureOverlap(original(), text.text(), 13));
        QCOMPARE(sent, (std::vector<int>{0}));
        QCOMPARE(text.apply(original(), 13, sent, {first}).taken, 0);
    }
    // Round every chain and still the same: nothing more is sent for it.
    QCOMPARE(text.nextChain(0), -1);
    QVERIFY(text.flagged(measureOverlap(original(), text.text(), 13)).empty());
    QCOMPARE(text.text(), result);
}

void RoundsTest::roundNeverRaisesTheShare_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("wordings"); // one for each sentence, all of them sent
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("taken");
    // "abcd" runs across the sentence end. The second's wording breaks it but is a run itself, so
    // it goes back; the first's shorter wording owed its gain to it alone.
    QTest::newRow("gain from a neighbour put back")
        << han("abcdEFGH") << han("pqrsab。cdxy。") << han({"pqab。", "EFGH。"})
        << han("pqrsab。cdxy。") << 0;
    // Sharing one character less, at half the length: the whole text's share rises.
    QTest::newRow("shorter, sharing a little less")
        << han("abcdefgh") << han("abcdefghijklmnop。wxyz。") << han({"abcdefgz。", "wxyz。"})
        << han("abcdefghijklmnop。wxyz。") << 0;
    QTest::newRow("both better") << han("abcdEFGH") << han("pqrsab。cdxy。")
                                 << han({"pqrstu。", "mnxy。"}) << han("pqrstu。mnxy。") << 2;
    QTest::newRow("the same wording is no new one")
        << han("abcdEFGH") << han("pqrsab。cdxy。") << han({"pqrsab。", "mnxy。"})
        << han("pqrsab。mnxy。") << 1;
}

void RoundsTest::roundNeverRaisesTheShare()
{
    // A wording is kept only if it helps in the text as it is left, and a round that leaves the
    // whole text sharing more is not taken: never "改写1句" with the share going up.
    QFETCH(QString, original);
    QFETCH(QString, result);
    QFETCH(QStringList, wordings);
    QFETCH(QString, expected);
    QFETCH(int, taken);
    RoundText text(result);
    QCOMPARE(text.sentenceCount(), wordings.size());
    std::vector<int> sent(std::size_t(wordings.size()));
    std::iota(sent.begin(), sent.end(), 0);
    const RoundText::Outcome outcome = text.apply(original, 4, sent, wordings);
    QCOMPARE(text.text(), expected);
    const Overlap now = measureOverlap(original, text.text(), 4);
    QCOMPARE(outcome.after.percent(), now.percent());
    QCOMPARE(outcome.taken, taken);
    if (taken > 0)
        QVERIFY(outcome.after.percent() < outcome.before.percent());
    else
        QCOMPARE(outcome.after.percent(), outcome.before.percent());
}

void RoundsTest::rewordedSentenceGoesAgainForItsOwnRun_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("wordings"); // the first round's, all of them taken
    QTest::addColumn<std::vector<int>>("flagged");
    // "abcd" runs from the reworded first sentence into the second, which has not been round:
    // its own new wording will break the run.
    QTest::newRow("run from a sentence yet to go")
        << han("abcdEFGHIJ") << han("EFGHIJ。cdyy。") << han({"zzab。"}) << std::vector<int>{1};
    // Both reworded, holding two each: one goes again, the first.
    QTest::newRow("run between two reworded") << han("abcdEFGHIJklmn") << han("EFGHIJ。cdyyklmn。")
                                              << han({"zzab。", "cdyyqq。"}) << std::vector<int>{0};
    QTest::newRow("run inside a reworded sentence")
        << han("abcdEFGHIJKL") << han("EFGHIJKL。yyyy。") << han({"zzEFGH。"})
        << std::vector<int>{0};
}

void RoundsTest::rewordedSentenceGoesAgainForItsOwnRun()
{
    QFETCH(QString, original);
    QFETCH(QString, result);
    QFETCH(QStringList, wordings);
    QFETCH(std::vector<int>, flagged);
    RoundText text(result);
    const std::vector<int> sent = text.flagged(measureOverlap(original, result, 4));
    QCOMPARE(int(sent.size()), wordings.size());
    QCOMPARE(text.apply(original, 4, sent, wordings).taken, wordings.size());
    QCOMPARE(text.flagged(measureOverlap(original, text.text(), 4)), flagged);
}

void RoundsTest::neighbourOutOfChainsSendsNoOther()
{
    const QString original = han("QRSTabcdEFGH");
    RoundText text(han("QRST。cdEFGH。"));
    // The first takes a new wording that ends as the original did before the second ("ab");
    // the second comes back the same from every chain.
    QCOMPARE(text.flagged(measureOverlap(original, text.text(), 4)), (std::vector<int>{0, 1}));
    QCOMPARE(text.apply(original, 4, {0, 1}, han({"zzab。", "cdEFGH。"})).taken, 1);
    for (int round = 1; round < int(roundChains().size()); ++round) {
        QCOMPARE(text.flagged(measureOverlap(original, text.text(), 4)), std::vector<int>{1});
        QCOMPARE(text.apply(original, 4, {1}, han({"cdEFGH。"})).taken, 0);
    }
    // The second's run still reaches into the first, but it is the second's: the first is not
    // sent for it.
    QCOMPARE(text.nextChain(1), -1);
    QCOMPARE(text.flagged(measureOverlap(original, text.text(), 4)), std::vector<int>{});
}

void RoundsTest::chainsGoBackToChinese()
{
    QCOMPARE(int(roundChains().size()), 3);
    for (const Chain &chain : roundChains()) {
        QCOMPARE(int(chain.hops.size()), 3);
        QCOMPARE(QString::fromLatin1(chain.hops.front().from), QStringLiteral("zh"));
        QCOMPARE(QString::fromLatin1(chain.hops.back().to), QStringLiteral("zh"));
        for (std::size_t i = 1; i < chain.hops.size(); ++i)
            QCOMPARE(QString::fromLatin1(chain.hops[i].from),
                     QString::fromLatin1(chain.hops[i - 1].to));
    }
}

void RoundsTest::referenceLinesHoldNoSentence()
{
    // A result whose reference lines match the original whole: only the prose may go round.
    const QString stray =
        QStringLiteral("Brown, T. (2008). Design thinking. Harvard Business Review, 86(6), 84–92.");
    const QString entry =
        QStringLiteral("[1] 张三, 李四. 设计思维研究[J]. 管理世界, 2019, 35(2): 12-20.");
    const QString result = second + "\n" + stray + "\r\n文献参考\n" + entry;
    const RoundText kept(result);
    QCOMPARE(kept.text(), result);
    QCOMPARE(kept.sentenceCount(), 1);
    QCOMPARE(kept.sentence(0), second);
    QCOMPARE(kept.flagged(measureOverlap(result, result, 13)), (std::vector<int>{0}));
    const RoundText all(result, false);
    QCOMPARE(all.text(), result);
    QVERIFY(all.flagged(measureOverlap(result, result, 13)).size() > 1);
}

QTEST_GUILESS_MAIN(RoundsTest)
#include "tst_rounds.moc"
