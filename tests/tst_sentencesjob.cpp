// SPDX-License-Identifier: MIT
// Rewording chosen sentences only, against the stand-in whose chains reword differently: what
// goes on the wire, what stays byte for byte, and the further passes on what still matches.
#include "engine/words.h"
#include "finishedonce.h"
#include "reword/sentences.h"
#include "reword/sentencesjob.h"
#include "sources/sourceset.h"
#include "standin/transform.h"
#include "testserver.h"
#include "testsetup.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

using namespace inkturn;

namespace {

// The languages a sentence passes on level 1's chain, as the stand-in reads them back.
std::set<std::string> levelOneLanguages()
{
    // The hop back into Chinese is left out, so the set holds just the foreign languages in
    // between; a language visited twice counts once.
    std::set<std::string> passed;
    for (const Hop &hop : chain1().hops)
        if (std::string(hop.to) != "zh")
            passed.insert(hop.to);
    return passed;
}

// The n-th sentence of a family that level 1's chain leaves as asked: changed or kept.
QString pick(int n, bool changed)
{
    // There is no upper bound: the search runs until enough sentences of the wanted kind have
    // turned up. The countdown sits behind &&, so only a match lowers n. For n = 1 the first match
    // takes n to 0 and the second is returned.
    for (int i = 0;; ++i) {
        // The number is padded to two digits, giving 第00组, 第01组 and so on, so the first hundred
        // sentences differ in nothing but those digits.
        QString sentence = QStringLiteral("第%1组实验表明这个方法可以明显提高效率。")
                               .arg(i, 2, 10, QLatin1Char('0'));
        const std::string text = sentence.toStdString();
        if ((standin::returnSentence(text, levelOneLanguages()) != text) == changed && n-- == 0)
            return sentence;
    }
}

// Both end in a sentence mark, so a sentence set directly against either one is still a sentence
// of its own.
const QString ownA = QStringLiteral("咱们觉得此办法很关键并且管用。");
const QString ownB = QStringLiteral("学者早就于诸多试验里验证了此点！");

struct Fixture {
    // The configuration is finished in a lambda called on the spot, because the server takes it in
    // its constructor and the transform has to be set before that.
    Fixture()
        : server([] {
              standin::Config config = testPairs();
              config.transform = standin::Transform::Chains;
              return config;
          }())
    {
    }
    // Neither ranges nor a measure is set here: each test adds the one by which its sentences are
    // to be chosen.
    SentencesInput input(const QString &text)
    {
        SentencesInput in;
        in.service = testService(server.url("/api/trans/vip/translate"));
        in.limits.pauseMs = 1;
        in.chain = &chain1();
        in.text = text;
        in.network = &network;
        return in;
    }
    // The job is local and the callback refers to it, so the result has to be in hand before this
    // returns. Cancelling goes through the callback, not before finishedOnce is entered.
    SentencesResult run(SentencesInput in, bool cancelAtOnce = false)
    {
        SentencesJob job(std::move(in));
        return finishedOnce<SentencesResult>(job, [&job, cancelAtOnce] {
            if (cancelAtOnce)
                job.cancel();
        });
    }

    // The inputs carry the server's address and a pointer to the network manager, so a fixture has
    // to outlive its runs.
    TestServer server;
    QNetworkAccessManager network;
};

} // namespace

class SentencesJobTest : public QObject {
    Q_OBJECT
private slots:
    void chosenRangesOnly();
    void passesUntilNothingMatches();
    void nothingToSendEndsAtOnce();
    void stoppedKeepsTheText();
    void referenceLinesNeverSent_data();
    void referenceLinesNeverSent();
};

void SentencesJobTest::chosenRangesOnly()
{
    Fixture fixture;
    const QString chosen = pick(0, true);
    const QString text = ownA + QStringLiteral(" ") + chosen + QStringLiteral("\r\n\r\n") + ownB;
    SentencesInput in = fixture.input(text);
    // The range covers just two characters inside the sentence, starting at its fourth. Touching a
    // sentence is enough to choose it, as the request checked below holds the whole of it.
    in.ranges = {{text.indexOf(chosen) + 3, 2}};
    const SentencesResult result = fixture.run(std::move(in));
    QVERIFY2(result.ok(), qPrintable(failureText(result.failure)));
    QCOMPARE(fixture.server.sentFromChinese(), QStringList{chosen});
    QCOMPARE(result.sentences, 1);
    QCOMPARE(result.passes, 1);
    QVERIFY(result.text.startsWith(ownA + QStringLiteral(" ")));
    // The blank line with its carriage returns belongs to no chosen sentence and has to come back
    // unchanged.
    QVERIFY(result.text.endsWith(QStringLiteral("\r\n\r\n") + ownB));
    QVERIFY(!result.text.contains(chosen));
    // One sentence in one pass costs one request for each hop of the chain.
    QCOMPARE(result.requests, int(chain1().hops.size()));
}

void SentencesJobTest::passesUntilNothingMatches()
{
    // One copied sentence the level's chain changes, one it leaves as it was: a second pass,
    // through a round chain, takes the one still matching.
    QTemporaryDir dir;
    const QString changed = pick(0, true), kept = pick(0, false);
    QFile source(dir.filePath("paper.txt"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write((changed + kept).toUtf8());
    // Closed before the set reads the file by name, so that the buffered bytes are on disk.
    source.close();
    SourceSet sources(13);
    QVERIFY(sources.add(source.fileName()).ok);

    Fixture fixture;
    // The two copied sentences stand on different lines, each sharing its line with a sentence
    // that is not in the source.
    const QString text = ownA + changed + QStringLiteral("\n") + kept + ownB;
    SentencesInput in = fixture.input(text);
    // Measured on the text handed in, not on the original, so that the runs found fit the wording
    // as it now stands. The set is captured by reference and outlives the run.
    in.measure = [&sources](const QString &now) {
        const SourceMeasure measure = sources.measure(now);
        Matches found;
        found.percent = measure.percent();
        found.runs = measure.runs;
        return found;
    };
    // With a target of 0 percent any remaining match is too much; maxRounds keeps the passes from
    // going on without end.
    in.targetPercent = 0;
    in.maxRounds = 3;
    const SentencesResult result = fixture.run(std::move(in));
    QVERIFY2(result.ok(), qPrintable(failureText(result.failure)));
    QCOMPARE(result.sentences, 2);
    QVERIFY(result.passes >= 2);
    // The first request carries both sentences, one to a line. The second carries only the one
    // that came back unchanged, so a sentence that no longer matches is not reworded again.
    QCOMPARE(fixture.server.sentFromChinese().first(), changed + QStringLiteral("\n") + kept);
    QCOMPARE(fixture.server.sentFromChinese().at(1), kept);
    QVERIFY(result.text.startsWith(ownA));
    QVERIFY(result.text.endsWith(ownB));
    QCOMPARE(result.text.count(QLatin1Char('\n')), 1);
    QCOMPARE(sources.measure(result.text).matchedChars, 0);
}

void SentencesJobTest::nothingToSendEndsAtOnce()
{
    Fixture fixture;
    SentencesInput in = fixture.input(ownA + ownB);
    // No percentage is as low as -1, so it is the empty list of runs, not a target reached, that
    // leaves nothing to send.
    in.measure = [](const QString &) { return Matches{}; };
    in.targetPercent = -1;
    const SentencesResult result = fixture.run(std::move(in));
    QVERIFY(result.ok());
    QCOMPARE(result.text, ownA + ownB);
    QCOMPARE(result.passes, 0);
    QVERIFY(fixture.server.translations().empty());
}

void SentencesJobTest::stoppedKeepsTheText()
{
    Fixture fixture;
    const QString text = ownA + pick(0, true);
    SentencesInput in = fixture.input(text);
    // The whole text is chosen and its second sentence is one the chain would change, so an
    // unchanged result can only come from the cancelling.
    in.ranges = {{0, int(text.size())}};
    const SentencesResult result = fixture.run(std::move(in), true);
    QCOMPARE(result.failure.kind, Failure::Cancelled);
    // A cancelled run still hands back usable text along with its failure.
    QCOMPARE(result.text, text);
}

void SentencesJobTest::referenceLinesNeverSent_data()
{
    QTest::addColumn<bool>("keepReferences");
    QTest::newRow("kept") << true;
    // The counterpart to the first row: the same text with the setting off has to send the
    // reference lines, which shows that the setting is what holds them back.
    QTest::newRow("kept no longer") << false;
}

void SentencesJobTest::referenceLinesNeverSent()
{
    // Every sentence is chosen (or matches), but those of the reference lines stay unsent and
    // byte for byte, a stray entry as well as the list under its heading.
    QFETCH(bool, keepReferences);
    // This entry stands between two ordinary lines with no heading above it, so it has to be
    // recognised by its own form.
    const QString stray =
        QStringLiteral("Brown, T. (2008). Design thinking. Harvard Business Review, 86(6), 84–92.");
    // One entry is numbered and one is not, and the heading ends in a carriage return and line
    // feed while the other breaks are plain.
    const QString list = QStringLiteral(
        "文献参考\r\n[1] 张三, 李四. 设计思维研究[J]. 管理世界, 2019, 35(2): 12-20.\r\n"
        "Martin R L. The design of business[M]. Boston: Harvard Business Press, 2009.");
    const QString text = ownA + QStringLiteral("\n") + stray + QStringLiteral("\n") + ownB +
                         QStringLiteral("\n") + list;
    for (const bool measured : {false, true}) {
        // A fresh fixture for each way of choosing, so that the requests of the first run do not
        // show up in the second.
        Fixture fixture;
        SentencesInput in = fixture.input(text);
        in.keepReferences = keepReferences;
        if (measured) {
            // A run inside every sentence: each is chosen for itself.
            in.measure = [](const QString &now) {
                // The share stays at 100 whatever has been reworded, so the measure never reports
                // progress.
                Matches matches{{}, 100};
                for (const SentenceSpan &sentence : sentenceSpans(now))
                    matches.runs.append({sentence.start, sentence.length});
                return matches;
            };
            in.targetPercent = -1;
        } else {
            in.ranges = {{0, int(text.size())}};
        }
        const SentencesResult result = fixture.run(std::move(in));
        QVERIFY2(result.ok(), qPrintable(failureText(result.failure)));
        const QString sent = fixture.server.sentFromChinese().join('\n');
        // Each of the three phrases occurs once in the text: in the stray entry, in the list's
        // first entry and in the heading.
        QCOMPARE(sent.contains(QStringLiteral("Design thinking")), !keepReferences);
        QCOMPARE(sent.contains(QStringLiteral("管理世界")), !keepReferences);
        QCOMPARE(sent.contains(QStringLiteral("文献参考")), !keepReferences);
        QVERIFY(sent.contains(ownA) && sent.contains(ownB));
        if (keepReferences) {
            QCOMPARE(result.sentences, 2);
            // The line breaks are part of what is looked for, so the entry must still fill its
            // line alone.
            QVERIFY(result.text.contains(QStringLiteral("\n") + stray + QStringLiteral("\n")));
            QVERIFY(result.text.endsWith(QStringLiteral("\n") + list));
        }
    }
}

QTEST_MAIN(SentencesJobTest)
#include "tst_sentencesjob.moc"
