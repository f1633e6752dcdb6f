// SPDX-License-Identifier: MIT
// Cutting a long text into pieces for one request each, joining the results back into the text's
// lines, and reading an answer's segments as the translations of the lines sent.
#include "client/answer.h"
#include "client/pieces.h"

#include <QtTest>

using namespace inkturn;

// Both column types have to be known to QVariant before QTest::addColumn and QFETCH can use them.
// The macros stand outside any namespace because they specialize a Qt template.
Q_DECLARE_METATYPE(std::vector<inkturn::Segment>)
Q_DECLARE_METATYPE(std::optional<QStringList>)

class PiecesTest : public QObject {
    Q_OBJECT
private slots:
    void cutting_data();
    void cutting();
    void withinLine_data();
    void withinLine();
    void cutLineJoined_data();
    void cutLineJoined();
    void answerMatched_data();
    void answerMatched();
    void linesRead_data();
    void linesRead();
    void linesMadeWhole_data();
    void linesMadeWhole();
    void hopLength_data();
    void hopLength();
};

// The limit counts UTF-16 units, as QString::size() does, so an emoji takes two or more. Cuts are
// tried at line ends first, then after sentences, commas and spaces, and inside a word only when
// nothing else fits.
void PiecesTest::cutting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("short") << "我们很好" << 10 << QStringList{"我们很好"};
    QTest::newRow("exactly the limit")
        << "一二三四五\n六七八九" << 10 << QStringList{"一二三四五\n六七八九"};
    // 5 + 1 + 5 is 11, one too many. The line feed at the cut belongs to neither piece; the Cut
    // keeps it aside for joining.
    QTest::newRow("limit + 1") << "一二三四五\n六七八九十" << 10
                               << QStringList{"一二三四五", "六七八九十"};
    // The first two sentences fill exactly 10. The next two make 8, and the last would bring that
    // to 14.
    QTest::newRow("sentences") << "我们很好。你们也好！他们呢？还有……谁“呢。”好" << 10
                               << QStringList{"我们很好。你们也好！", "他们呢？还有……",
                                              "谁“呢。”好"};
    // An ASCII mark ends a sentence only before a space, so 3.14 stays whole. The space goes with
    // the piece before it.
    QTest::newRow("ascii sentences")
        << "One. Two! Three? Four; pi is 3.14" << 12
        << QStringList{"One. Two! ", "Three? ", "Four; ", "pi is 3.14"};
    QTest::newRow("only commas") << "一二三，四五六、七八九，十" << 8
                                 << QStringList{"一二三，四五六、", "七八九，十"};
    // The long clause does not fit in 8 and is cut after its eighth character. The rest of it then
    // shares a piece with the clause that follows.
    QTest::newRow("sentence beyond the limit")
        << "短句。这是一个很长的句子，有逗号，还有更多的字" << 8
        << QStringList{"短句。", "这是一个很长的句", "子，有逗号，", "还有更多的字"};
    // The commas inside the numbers are passed over; the one followed by a space ends a piece of
    // exactly 17.
    QTest::newRow("ascii comma needs a space")
        << "1,000 and 2,000, then more" << 17 << QStringList{"1,000 and 2,000, ", "then more"};
    QTest::newRow("no punctuation")
        << "abcdefghijklmnopqrstuvwxy" << 10 << QStringList{"abcdefghij", "klmnopqrst", "uvwxy"};
    // Nine characters and the two units of the emoji make 11. Cutting at 10 would leave half a
    // surrogate pair in each piece.
    QTest::newRow("surrogate pair astride the limit")
        << QString("一二三四五六七八九") + QString::fromUtf8("😀十") << 10
        << QStringList{"一二三四五六七八九", QString::fromUtf8("😀十")};
    // The line feed at the end is in no piece, but joinPieces() has to bring it back.
    QTest::newRow("crlf lines") << "第一行很长很长\r\n第二行\r\n"
                                << 8 << QStringList{"第一行很长很长", "第二行"};
    // 7 + 2 + 3 is 12: the CRLF inside a piece counts as two units.
    QTest::newRow("crlf inside a piece") << "第一行很长很长\r\n第二行\r\n"
                                         << 12 << QStringList{"第一行很长很长\r\n第二行"};
    // Blank lines within a piece are kept in it, even one that holds a space; those at a cut are
    // set aside.
    QTest::newRow("empty lines") << "甲乙丙\n\n丁戊己\n\n\n庚辛\n \n壬癸" << 8
                                 << QStringList{"甲乙丙\n\n丁戊己", "庚辛\n \n壬癸"};
    QTest::newRow("leading and trailing line feeds")
        << "\n\n甲乙丙丁戊\n己庚辛壬癸\n\n"
        << 6 << QStringList{"甲乙丙丁戊", "己庚辛壬癸"};
    // There is nothing to send, so there are no pieces, yet joining has to give the twelve line
    // feeds back.
    QTest::newRow("line feeds only") << QString(12, '\n') << 5 << QStringList{};
    // A flag is two code points of two units each. A cut at 10 would fall between them, so the
    // whole flag moves on.
    QTest::newRow("a flag astride the limit")
        << QString("一二三四五六七八") + QString::fromUtf8("🇨🇳十") << 10
        << QStringList{"一二三四五六七八", QString::fromUtf8("🇨🇳十")};
    // The family is four emoji and three joiners, 11 units in one visible character. With the c it
    // fills the limit of 12.
    QTest::newRow("an emoji sequence astride the limit")
        << QString::fromUtf8("ab👨‍👩‍👧‍👦cd") << 12
        << QStringList{"ab", QString::fromUtf8("👨‍👩‍👧‍👦c"), "d"};
    QTest::newRow("a skin tone kept with its emoji")
        << QString::fromUtf8("一二三👍🏽四") << 5
        << QStringList{"一二三", QString::fromUtf8("👍🏽四")};
    // Each letter with its mark takes two units, so a piece holds 4 of the 5 allowed: a fifth
    // would part a letter from its mark.
    QTest::newRow("letters and their combining marks")
        << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301") << 5
        << QStringList{QString::fromUtf8("e\u0301e\u0301"), QString::fromUtf8("e\u0301e\u0301"),
                       QString::fromUtf8("e\u0301")};
    // The flag needs 4 units and only 2 are allowed, so the limit wins over the visible character.
    // The surrogate pairs still stay whole.
    QTest::newRow("a cluster longer than the limit, cut between code points")
        << QString::fromUtf8("🇨🇳") << 2
        << QStringList{QString::fromUtf8("🇨"), QString::fromUtf8("🇳")};
    // The full stop would just fit as the third unit, but its mark would not, so both go to the
    // next piece.
    QTest::newRow("a mark after a sentence end stays with it")
        << QString::fromUtf8("一二。\u0301三四") << 3
        << QStringList{QString::fromUtf8("一二"), QString::fromUtf8("。\u0301三"), "四"};
    QTest::newRow("words kept whole")
        << "hello big world" << 8 << QStringList{"hello ", "big ", "world"};
    // Cutting after the space would leave the mark at the start of a piece. The space and its mark
    // count as one character and move on together.
    QTest::newRow("a space before a combining mark is no place to cut")
        << QString::fromUtf8("ab \u0301cdefg") << 3
        << QStringList{"ab", QString::fromUtf8(" \u0301c"), "def", "g"};
    // Alone, the clause after the comma would read as Khmer and break before the sign; in the text
    // the sign belongs to the character before it.
    QTest::newRow("clusters are those of the whole text")
        << QString::fromUtf8("a\uFF0C\uFFFD\uFFFD\u17C7\uFFFD") << 2
        << QStringList{QString::fromUtf8("a\uFF0C"), QString::fromUtf8("\uFFFD"),
                       QString::fromUtf8("\uFFFD\u17C7"), QString::fromUtf8("\uFFFD")};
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
    // With nothing added inside lines, joining the untouched pieces has to give back the text
    // exactly, separators at both ends included.
    QCOMPARE(joinPieces(cut, cut.texts(), QString()), text);
    // The cuts inside a line fall between what the reader sees as characters, wherever a whole one
    // fits in the limit.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    int longest = 0;
    // Finds the longest visible character in UTF-16 units; toNextBoundary() returns -1 at the end
    // of the text.
    for (int start = 0, end = clusters.toNextBoundary(); end >= 0;
         start = end, end = clusters.toNextBoundary())
        longest = std::max(longest, end - start);
    // Walks the original text by adding up separators and pieces, so each cut is checked at its
    // true position in it.
    int at = 0;
    for (const Piece &piece : cut.pieces) {
        at += piece.before.size();
        clusters.setPosition(at);
        // Once some visible character is longer than the limit it has to be cut somewhere, so the
        // check is dropped for that text.
        QVERIFY(text.isEmpty() || longest > limit || clusters.isAtBoundary());
        at += piece.text.size();
    }
    // Joined with spaces where lines were cut, the line feeds stay where they were.
    QString spaced = joinPieces(cut, cut.texts(), " ");
    // remove() changes the string it is called on, hence the copy. Dropping the spaces from both
    // sides hides the ones joining added and leaves the characters and line feeds to compare.
    QString original = text;
    QCOMPARE(spaced.remove(' '), original.remove(' '));
}

void PiecesTest::withinLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("joined");
    // Codes of languages written with spaces between words: a cut inside a line is joined with
    // one. The zh and jp rows below expect none.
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
    // With a limit of 2 the first cut falls inside a line and the second at the two line feeds.
    // Only the first may get a space; the second gets its line feeds back.
    const Cut cut = cutText("甲。乙\n\n丙", 2);
    QCOMPARE(cut.texts(), QStringList({"甲。", "乙", "丙"}));
    QCOMPARE(joinPieces(cut, {"[a] 甲。", "[a] 乙", "[a] 丙"}, withinLineFor(language)), joined);
}

void PiecesTest::cutLineJoined_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("joined");
    // The cut went through a word, so no space is put in although English uses them.
    QTest::newRow("a word cut at the limit") << "abcdefghijklmnopqrstuvwxy" << 10 << "en"
                                             << "abcdefghijklmnopqrstuvwxy";
    // cutLineJoined() trims the pieces, so the spaces in the result are the ones joining puts
    // back.
    QTest::newRow("cut at spaces") << "hello big world" << 8 << "de"
                                   << "hello big world";
    // Both cases in one line: a space returns where the text had one, and none appears inside the
    // long word.
    QTest::newRow("a long word between spaces") << "big abcdefghijkl end" << 8 << "pl"
                                                << "big abcdefghijkl end";
    // Chinese has no spaces to restore, but the translation is in a language that does, so the cut
    // gets one.
    QTest::newRow("Chinese cut at the limit, into a spaced language")
        << "一二三四五六七八九十" << 5 << "en"
        << "一二三四五 六七八九十";
    QTest::newRow("Chinese cut at the limit, into Chinese") << "一二三四五六七八九十" << 5 << "zh"
                                                            << "一二三四五六七八九十";
    // A letter on one side only is not a word cut in two, so the space is added.
    QTest::newRow("a letter, then Chinese") << "abcd一二三四" << 4 << "en"
                                            << "abcd 一二三四";
}

void PiecesTest::cutLineJoined()
{
    // Each piece comes back as it went, without the white space around it, as the service trims.
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, language);
    QFETCH(QString, joined);
    const Cut cut = cutText(text, limit);
    QStringList results;
    // Trimming takes away the space that ended a piece, so joining cannot rely on the results to
    // carry it.
    for (const QString &piece : cut.texts())
        results << piece.trimmed();
    QCOMPARE(joinPieces(cut, results, withinLineFor(language)), joined);
}

namespace {
// A segment that states which line it translates; named("", "") states a blank one.
Segment named(const char *src, const char *dst)
{
    return {QString::fromUtf8(src), QString::fromUtf8(dst), true};
}
// A segment without a source. The false tells it apart from one whose source is an empty line, so
// it can be placed only by its position.
Segment bare(const char *dst)
{
    return {QString(), QString::fromUtf8(dst), false};
}
} // namespace

// The answer is accepted when the segments can be laid onto the lines without doubt, and otherwise
// gives no lines at all, since a translation under the wrong line would go unseen.
void PiecesTest::answerMatched_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<std::vector<Segment>>("segments");
    QTest::addColumn<std::optional<QStringList>>("lines");
    using Segments = std::vector<Segment>;
    using Lines = std::optional<QStringList>;
    QTest::newRow("every line answered")
        << "a\n\nb" << Segments{named("a", "A"), named("", ""), named("b", "B")}
        << Lines({"A", "", "B"});
    // The text splits into six lines, two of them with text. The two segments go to these, and the
    // blank ones become empty.
    QTest::newRow("blank lines left out")
        << "\na\n\n \nb\n"
        << Segments{named("a", "A"), named("b", "B")} << Lines({"", "A", "", "", "B", ""});
    QTest::newRow("blank lines left out, no src")
        << "a\n\nb" << Segments{bare("A"), bare("B")} << Lines({"A", "", "B"});
    // Five lines and three segments: neither the number of lines nor the number with text. The
    // sources show where each one belongs.
    QTest::newRow("some blank lines left out")
        << "a\n\n\nb\n"
        << Segments{named("a", "A"), named("", ""), named("b", "B")}
        << Lines({"A", "", "", "B", ""});
    // A source that matches no line does not spoil the answer as long as the number fits; the
    // segment is then taken by its position.
    QTest::newRow("src naming no line sent")
        << "a\n\nb" << Segments{named("x", "A"), named("b", "B")} << Lines({"A", "", "B"});
    QTest::newRow("every src rewritten")
        << "甲，乙\n丙" << Segments{named("甲,乙", "A"), named("丙。", "C")} << Lines({"A", "C"});
    // Lines and sources are compared without the white space around them, which includes the CR
    // left by splitting CRLF text at the line feed.
    QTest::newRow("src trimmed by the service")
        << " a \n\tb\r" << Segments{named("a", "A"), named("b", "B")} << Lines({"A", "B"});
    QTest::newRow("src with white space of its own")
        << "a\nb" << Segments{named(" a\n", "A"), named("b ", "B")} << Lines({"A", "B"});
    // Equal sources are used up in order, so the second segment goes to the second line.
    QTest::newRow("the same line twice")
        << "a\na" << Segments{named("a", "A1"), named("a", "A2")} << Lines({"A1", "A2"});
    QTest::newRow("blank lines only, nothing answered") << " \n" << Segments{} << Lines({"", ""});
    // Matching only assigns segments to lines. An empty translation is let through here and
    // refused later by readLines().
    QTest::newRow("a line with text answered by nothing")
        << "a\nb" << Segments{named("a", "A"), named("b", "")} << Lines({"A", ""});

    // Three segments for three lines: the blank one was answered as well, and its answer is kept
    // as it came.
    QTest::newRow("a blank line answered")
        << "a\n \nb" << Segments{bare("A"), bare("[en] "), bare("B")} << Lines({"A", "[en] ", "B"});

    // From here on no lines are expected. Two segments for three lines with text leave open which
    // one is missing.
    QTest::newRow("fewer") << "a\nb\nc" << Segments{named("a", "A"), named("b", "B")} << Lines();
    QTest::newRow("fewer, no src") << "a\nb\nc" << Segments{bare("A"), bare("B")} << Lines();
    QTest::newRow("more") << "a\nb\nc"
                          << Segments{named("a", "A"), named("b", "B"), named("c", "C"),
                                      named("d", "D")}
                          << Lines();
    QTest::newRow("more, no src") << "a" << Segments{bare("A"), bare("B")} << Lines();
    // The number fits, but the sources name the lines in another order, so going by position would
    // swap translations.
    QTest::newRow("reversed") << "a\nb\nc"
                              << Segments{named("c", "C"), named("b", "B"), named("a", "A")}
                              << Lines();
    QTest::newRow("reversed, blank lines left out")
        << "a\n\nb" << Segments{named("b", "B"), named("a", "A")} << Lines();
    // The number fits here too, but the second source names a line other than b. That differs from
    // a source naming no line at all, which is accepted above.
    QTest::newRow("one line twice, one missing")
        << "a\nb\nc" << Segments{named("a", "A"), named("a", "A"), named("c", "C")} << Lines();
    QTest::newRow("one line twice, one more")
        << "a\nb\nc" << Segments{named("a", "A"), named("b", "B"), named("b", "B"), named("c", "C")}
        << Lines();
    QTest::newRow("nothing for a text") << "a" << Segments{} << Lines();
    QTest::newRow("a line with text left out")
        << "a\nb\n\nc" << Segments{named("a", "A"), named("c", "C")} << Lines();
}

void PiecesTest::answerMatched()
{
    QFETCH(QString, sent);
    QFETCH(std::vector<Segment>, segments);
    QFETCH(std::optional<QStringList>, lines);
    // split() keeps empty parts, so blank lines reach matchAnswer() as lines of their own.
    QCOMPARE(matchAnswer(sent.split('\n'), segments), lines);
}

void PiecesTest::linesRead_data()
{
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("answered");
    QTest::addColumn<int>("failure");
    // The failures are held as int, which spares declaring the enum to Qt. Unstated is what a
    // reading without failure carries.
    const int fine = Failure::Unstated, tooLong = Failure::LineTooLong;
    // The longest English a line of Chinese of this length plausibly becomes.
    const QString chinese(100, QChar(0x4e2d));
    QTest::newRow("a line grown four times")
        << QStringList{chinese} << QStringList{QString(400, 'a')} << fine;
    // For a line of one character the bound is its length times maxLineGrowth plus
    // lineGrowthFloor. That length is still accepted, and the next row is one past it. The floor
    // gives very short lines room to grow.
    QTest::newRow("a short line grown to the floor")
        << QStringList{"好"} << QStringList{QString(maxLineGrowth + lineGrowthFloor, 'a')} << fine;
    QTest::newRow("a short line past the floor")
        << QStringList{"好"} << QStringList{QString(maxLineGrowth + lineGrowthFloor + 1, 'a')}
        << tooLong;
    // One line beyond the bound fails the whole answer, although the other is fine.
    QTest::newRow("200,000 characters for a line")
        << QStringList{"我们", "很好"} << QStringList{"we", QString(200000, 'a')} << tooLong;
    QTest::newRow("lines that do not match")
        << QStringList{"我们", "很好"} << QStringList{"we"} << int(Failure::LineCountMismatch);
}

void PiecesTest::linesRead()
{
    QFETCH(QStringList, sent);
    QFETCH(QStringList, answered);
    QFETCH(int, failure);
    std::vector<Segment> segments;
    segments.reserve(std::size_t(answered.size()));
    // value() gives an empty string past the end of the list, where operator[] would be out of
    // range.
    for (int i = 0; i < answered.size(); ++i)
        segments.push_back({sent.value(i), answered[i], true});
    const LinesRead read = readLines(sent, segments);
    QCOMPARE(int(read.failure), failure);
    // Lines are present only without a failure: a partly good answer returns none of them.
    QCOMPARE(read.lines,
             failure == Failure::Unstated ? std::optional<QStringList>(answered) : std::nullopt);
}

void PiecesTest::linesMadeWhole_data()
{
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("answered");
    QTest::addColumn<QStringList>("lines"); // read; none when the answer fails
    const QStringList none;
    // Line ends inside a translation are removed so that it stays one line. Between Chinese
    // characters nothing takes their place.
    QTest::newRow("line feed between Chinese characters")
        << QStringList{"第一行", "第二行"} << QStringList{"第一\n行", "第二行"}
        << QStringList{"第一行", "第二行"};
    // Latin words would run together, so one space replaces the CRLF.
    QTest::newRow("CRLF between Latin words")
        << QStringList{"你好世界"} << QStringList{"Hello\r\nworld"} << QStringList{"Hello world"};
    // A full-width comma needs no space after it, even before a Latin word.
    QTest::newRow("after a full-width comma")
        << QStringList{"你好世界"} << QStringList{"你好，\nworld"} << QStringList{"你好，world"};
    // The space already there is enough; neither line feed adds another.
    QTest::newRow("after a space, two line feeds")
        << QStringList{"你好世界"} << QStringList{"Hello \n\nworld"} << QStringList{"Hello world"};
    // The CR at the end belongs to the line that was sent, whose text had CRLF line ends. It is
    // kept, while the line ends the answer brought in are dropped.
    QTest::newRow("at both ends, the line's own CR kept")
        << QStringList{"甲乙\r"} << QStringList{"\n甲\r\n乙\r"} << QStringList{"甲乙\r"};
    // Whatever was answered for a blank line is discarded, and its own white space returns
    // unchanged.
    QTest::newRow("a blank line comes back as sent")
        << QStringList{"甲", "  \t"} << QStringList{"A", "B"} << QStringList{"A", "  \t"};
    QTest::newRow("empty for a line with text")
        << QStringList{"甲", "乙"} << QStringList{"A", ""} << none;
    QTest::newRow("white space for a line with text")
        << QStringList{"甲"} << QStringList{" \t"} << none;
    // Nothing is left once the line ends are removed, so this fails like an empty answer.
    QTest::newRow("only line ends for a line with text")
        << QStringList{"甲"} << QStringList{"\r\n\n"} << none;
}

void PiecesTest::linesMadeWhole()
{
    // A line's translation is one line with text: one that holds line ends is joined, one of
    // nothing fails and may be asked again.
    QFETCH(QStringList, sent);
    QFETCH(QStringList, answered);
    QFETCH(QStringList, lines);
    std::vector<Segment> segments;
    segments.reserve(size_t(answered.size()));
    for (int i = 0; i < answered.size(); ++i)
        segments.push_back({sent.value(i), answered[i], true});
    const LinesRead read = readLines(sent, segments);
    // An empty list in the table means that the reading fails. It cannot be mistaken for an
    // answer, as each row sends at least one line.
    QCOMPARE(read.lines, lines.isEmpty() ? std::nullopt : std::optional<QStringList>(lines));
    QCOMPARE(read.failure, lines.isEmpty() ? Failure::EmptyLine : Failure::Unstated);
}

void PiecesTest::hopLength_data()
{
    QTest::addColumn<int>("original");
    QTest::addColumn<int>("hop");
    QTest::addColumn<bool>("plausible");
    // A growth of four times, from 5,000 to 20,000 characters, has to pass.
    QTest::newRow("Chinese into German, four times longer") << 5000 << 20000 << true;
    // With one character the bound is maxHopGrowth plus hopGrowthFloor and is itself allowed; the
    // next row exceeds it by one.
    QTest::newRow("a short text grown to the floor") << 1 << maxHopGrowth + hopGrowthFloor << true;
    QTest::newRow("a short text past the floor") << 1 << maxHopGrowth + hopGrowthFloor + 1 << false;
    // The same bound for a long text, where the factor is multiplied by 5,000 and the floor is
    // added once.
    QTest::newRow("a text grown past the bound")
        << 5000 << maxHopGrowth * 5000 + hopGrowthFloor + 1 << false;
}

void PiecesTest::hopLength()
{
    QFETCH(int, original);
    QFETCH(int, hop);
    QFETCH(bool, plausible);
    // The texts are one character repeated, so that nothing but their lengths differs between the
    // rows.
    QCOMPARE(hopLengthPlausible(QString(original, QChar(0x4e2d)), QString(hop, 'a')), plausible);
}

// Cutting, joining and matching work on strings in memory, so the tests run without an application
// object.
QTEST_APPLESS_MAIN(PiecesTest)
#include "tst_pieces.moc"
