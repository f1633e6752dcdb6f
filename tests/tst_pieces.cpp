// SPDX-License-Identifier: MIT
// Cutting a long text into pieces for one request each, and joining the results back into the
// text's lines.
#include "client/pieces.h"

#include <QtTest>

using namespace inkturn;

Q_DECLARE_METATYPE(std::vector<inkturn::Segment>)

class PiecesTest : public QObject {
    Q_OBJECT
private slots:
    void cutting_data();
    void cutting();
    void withinLine_data();
    void withinLine();
    void answerJoined_data();
    void answerJoined();
};

void PiecesTest::cutting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("short") << "我们很好" << 10 << QStringList{"我们很好"};
    QTest::newRow("exactly the limit")
        << "一二三四五\n六七八九" << 10 << QStringList{"一二三四五\n六七八九"};
    QTest::newRow("limit + 1") << "一二三四五\n六七八九十" << 10
                               << QStringList{"一二三四五", "六七八九十"};
    QTest::newRow("sentences") << "我们很好。你们也好！他们呢？还有……谁“呢。”好" << 10
                               << QStringList{"我们很好。你们也好！", "他们呢？还有……",
                                              "谁“呢。”好"};
    QTest::newRow("ascii sentences")
        << "One. Two! Three? Four; pi is 3.14" << 12
        << QStringList{"One. Two! ", "Three? ", "Four; ", "pi is 3.14"};
    QTest::newRow("only commas") << "一二三，四五六、七八九，十" << 8
                                 << QStringList{"一二三，四五六、", "七八九，十"};
    QTest::newRow("sentence beyond the limit")
        << "短句。这是一个很长的句子，有逗号，还有更多的字" << 8
        << QStringList{"短句。", "这是一个很长的句", "子，有逗号，", "还有更多的字"};
    QTest::newRow("ascii comma needs a space")
        << "1,000 and 2,000, then more" << 17 << QStringList{"1,000 and 2,000, ", "then more"};
    QTest::newRow("no punctuation")
        << "abcdefghijklmnopqrstuvwxy" << 10 << QStringList{"abcdefghij", "klmnopqrst", "uvwxy"};
    QTest::newRow("surrogate pair astride the limit")
        << QString("一二三四五六七八九") + QString::fromUtf8("😀十") << 10
        << QStringList{"一二三四五六七八九", QString::fromUtf8("😀十")};
    QTest::newRow("crlf lines") << "第一行很长很长\r\n第二行\r\n"
                                << 8 << QStringList{"第一行很长很长", "第二行"};
    QTest::newRow("crlf inside a piece") << "第一行很长很长\r\n第二行\r\n"
                                         << 12 << QStringList{"第一行很长很长\r\n第二行"};
    QTest::newRow("empty lines") << "甲乙丙\n\n丁戊己\n\n\n庚辛\n \n壬癸" << 8
                                 << QStringList{"甲乙丙\n\n丁戊己", "庚辛\n \n壬癸"};
    QTest::newRow("leading and trailing line feeds")
        << "\n\n甲乙丙丁戊\n己庚辛壬癸\n\n"
        << 6 << QStringList{"甲乙丙丁戊", "己庚辛壬癸"};
    QTest::newRow("line feeds only") << QString(12, '\n') << 5 << QStringList{};
}

void PiecesTest::cutting()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, pieces);
    const Cut cut = cutText(text, limit);
    QCOMPARE(cut.texts(), pieces);
    for (std::size_t i = 0; i < cut.pieces.size(); ++i) {
        QVERIFY(cut.pieces[i].text.size() <= limit);
        // Greedy: the next piece, with what separates the two, would not have fitted.
        if (i > 0)
            QVERIFY(cut.pieces[i - 1].text.size() + cut.pieces[i].before.size() +
                        cut.pieces[i].text.size() >
                    limit);
    }
    QCOMPARE(joinPieces(cut, cut.texts(), QString()), text);
    // Joined with spaces where lines were cut, the line feeds stay where they were.
    QString spaced = joinPieces(cut, cut.texts(), " ");
    QString original = text;
    QCOMPARE(spaced.remove(' '), original.remove(' '));
}

void PiecesTest::withinLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("joined");
    const char *spaced[] = {"en", "de", "pt", "it", "pl", "bul", "est"};
    for (const char *language : spaced)
        QTest::newRow(language) << language << "[a] 甲。 [a] 乙\n\n[a] 丙";
    QTest::newRow("zh") << "zh"
                        << "[a] 甲。[a] 乙\n\n[a] 丙";
    QTest::newRow("jp") << "jp"
                        << "[a] 甲。[a] 乙\n\n[a] 丙";
}

void PiecesTest::withinLine()
{
    QFETCH(QString, language);
    QFETCH(QString, joined);
    const Cut cut = cutText("甲。乙\n\n丙", 2);
    QCOMPARE(cut.texts(), QStringList({"甲。", "乙", "丙"}));
    QCOMPARE(joinPieces(cut, {"[a] 甲。", "[a] 乙", "[a] 丙"}, withinLineFor(language)), joined);
}

void PiecesTest::answerJoined_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<std::vector<Segment>>("segments");
    QTest::addColumn<QString>("joined");
    const auto segment = [](const char *src, const char *dst) { return Segment{src, dst, true}; };
    QTest::newRow("every line answered")
        << "a\n\nb" << std::vector<Segment>{segment("a", "A"), segment("", ""), segment("b", "B")}
        << "A\n\nB";
    QTest::newRow("empty lines left out")
        << "\na\n\n \nb\n"
        << std::vector<Segment>{segment("a", "A"), segment("b", "B")} << "\nA\n\n\nB\n";
    QTest::newRow("src differs") << "a\n\nb"
                                 << std::vector<Segment>{segment("x", "A"), segment("b", "B")}
                                 << "A\nB";
    QTest::newRow("no src") << "a\n\nb" << std::vector<Segment>{{"", "A", false}, {"", "B", false}}
                            << "A\nB";
    QTest::newRow("a line with text left out")
        << "a\nb\n\nc" << std::vector<Segment>{segment("a", "A"), segment("c", "C")} << "A\nC";
}

void PiecesTest::answerJoined()
{
    QFETCH(QString, sent);
    QFETCH(std::vector<Segment>, segments);
    QFETCH(QString, joined);
    QCOMPARE(joinAnswer(sent, segments), joined);
}

QTEST_APPLESS_MAIN(PiecesTest)
#include "tst_pieces.moc"
