// SPDX-License-Identifier: MIT
// JSON Lines as text: the records' own fields come back as written, ours describe this run; and
// records flowing through a run, a window at a time, written in input order.
#include "cli/jsonlines.h"
#include "cli/recordflow.h"

#include <QtTest>

using inkturn::JsonLine;

// Feeds handwritten lines to readJsonLines and compares what recordWithResult and recordWithError
// write back byte for byte. Qt Test runs a slot once per row of its namesake ending in _data, so
// most cases are rows. The last test holds the callbacks of a RecordFlow itself, which lets a row
// decide the order in which records end.
class JsonLinesTest : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void reworded_data();
    void reworded();
    void keptSentencesCounted();
    void failed_data();
    void failed();
    void oneLinePerLine();
    void byteOrderMark_data();
    void byteOrderMark();
    void flow_data();
    void flow();
};

void JsonLinesTest::kinds_data()
{
    // Column names and types have to match the QFETCH calls in kinds(). The kind travels as an
    // int, so the enum needs no metatype registration.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("record") << QByteArray(R"({"text":"我们"})") << int(JsonLine::Kind::Text)
                            << "我们";
    QTest::newRow("escaped name") << QByteArray(R"({"t\u0065xt":"a\nb"})")
                                  << int(JsonLine::Kind::Text) << "a\nb";
    QTest::newRow("number text") << QByteArray(R"({"text":1})") << int(JsonLine::Kind::NoText)
                                 << "";
    // Valid JSON by itself, but not an object, so it has no fields to keep and counts as NotJson.
    QTest::newRow("array") << QByteArray(R"(["text"])") << int(JsonLine::Kind::NotJson) << "";
    QTest::newRow("cut") << QByteArray(R"({"text":"我们")") << int(JsonLine::Kind::NotJson) << "";
    // In UTF-8, 0xE9 opens a three-byte sequence, and the quote after it cannot continue one.
    QTest::newRow("latin-1") << QByteArray("{\"text\":\"caf\xe9\"}") << int(JsonLine::Kind::NotUtf8)
                             << "";
    QTest::newRow("white space") << QByteArray(" \t\r") << int(JsonLine::Kind::Blank) << "";
}

void JsonLinesTest::kinds()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const QVector<JsonLine> lines = inkturn::readJsonLines(line + '\n');
    // The newline added above ends the line without opening a second one, and raw must come back
    // without it. The size is checked before first(), which needs a non-empty vector.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(int(lines.first().kind), kind);
    QCOMPARE(lines.first().text, text);
    QCOMPARE(lines.first().raw, line);
}

void JsonLinesTest::reworded_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("out");
    // The brace and bracket inside strings must not be taken for the end of the object or array.
    QTest::newRow("fields kept in order")
        << QByteArray(R"({"z":1,"text":"我","a":[1,{"}":"]"}]})")
        << QByteArray(R"({"z":1,"text":"我","a":[1,{"}":"]"}],"reworded":"新","level":3})");
    // 9007199254740993 is 2^53 + 1, which a double would round to ...992, and 1.50E+3 would come
    // back as 1500. Values therefore have to be copied as bytes, not parsed and written again.
    QTest::newRow("big integer and exponent as written")
        << QByteArray(R"({"text":"我","id":9007199254740993,"x":1.50E+3})")
        << QByteArray(
               R"({"text":"我","id":9007199254740993,"x":1.50E+3,"reworded":"新","level":3})");
    // Both "error" fields go, though one stands first, and no stray comma may be left behind. New
    // values go at the end, not where the old ones stood.
    QTest::newRow("earlier fields of ours dropped")
        << QByteArray(R"({"error":"旧","text":"我","reworded":"旧","level":1,"error":"又"})")
        << QByteArray(R"({"text":"我","reworded":"新","level":3})");
    QTest::newRow("escaped name of ours")
        << QByteArray(R"({"text":"我","\u0065rror":"旧"})")
        << QByteArray(R"({"text":"我","reworded":"新","level":3})");
    // White space outside the braces and around the colons stays; that next to braces and commas
    // goes.
    QTest::newRow("spaces inside kept")
        << QByteArray(R"(  { "text" : "我" , "n" : null }  )")
        << QByteArray(R"(  {"text" : "我","n" : null,"reworded":"新","level":3}  )");
    // The value ends at the quote after the two backslashes, since they form one escaped
    // backslash; the quote before 我 is itself escaped.
    QTest::newRow("escapes in values")
        << QByteArray(R"({"text":"\"我\\","u":"\u00e9"})")
        << QByteArray(R"({"text":"\"我\\","u":"\u00e9","reworded":"新","level":3})");
}

void JsonLinesTest::reworded()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, out);
    const QVector<JsonLine> lines = inkturn::readJsonLines(line);
    QCOMPARE(int(lines.first().kind), int(JsonLine::Kind::Text));
    QCOMPARE(inkturn::recordWithResult(lines.first(), QStringLiteral("新"), 3), out);
}

void JsonLinesTest::keptSentencesCounted()
{
    // The input's own "kept":9 is dropped like our other fields, and the count passed last, 2, is
    // written after the level.
    const QVector<JsonLine> lines = inkturn::readJsonLines(R"({"text":"我","kept":9,"id":1})");
    QCOMPARE(inkturn::recordWithResult(lines.first(), QStringLiteral("新"), 1, {}, 2),
             QByteArray(R"({"text":"我","id":1,"reworded":"新","level":1,"kept":2})"));
}

void JsonLinesTest::failed_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("out");
    // An old result must not stand beside a new error, so "reworded" and "level" go while "id"
    // stays.
    QTest::newRow("record") << QByteArray(R"({"text":"我","reworded":"旧","level":1,"id":7})")
                            << QByteArray(R"({"text":"我","id":7,"error":"出错\n了"})");
    QTest::newRow("no text") << QByteArray(R"({})") << QByteArray(R"({"error":"出错\n了"})");
    // With no record to extend, a new object carries the line number and the line itself. The tab
    // here is a real one and comes out escaped.
    QTest::newRow("not JSON") << QByteArray("我们\t\"好\"")
                              << QByteArray(
                                     R"({"line":4,"error":"出错\n了","raw":"我们\t\"好\""})");
    // These bytes cannot stand in a JSON string, so they go out as Base64: FF FE gives the six-bit
    // groups 63, 63, 56, hence "//4=".
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe")
                               << QByteArray(
                                      R"({"line":4,"error":"出错\n了","raw_base64":"//4="})");
    QTest::newRow("blank") << QByteArray("  ") << QByteArray("  ");
}

void JsonLinesTest::failed()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, out);
    const QVector<JsonLine> lines = inkturn::readJsonLines(line);
    QCOMPARE(inkturn::recordWithError(lines.first(), 4, QStringLiteral("出错\n了")), out);
}

void JsonLinesTest::oneLinePerLine()
{
    // A newline ends a line instead of separating two: "a\n\nb" is a, a blank line and b, with or
    // without a final newline.
    QCOMPARE(inkturn::readJsonLines("").size(), 0);
    QCOMPARE(inkturn::readJsonLines("\n").size(), 1);
    QCOMPARE(inkturn::readJsonLines("a\n\nb").size(), 3);
    QCOMPARE(inkturn::readJsonLines("a\n\nb\n").size(), 3);
}

void JsonLinesTest::byteOrderMark_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("lines");
    const QByteArray bom("\xef\xbb\xbf");
    QTest::newRow("record after the mark") << bom + R"({"text":"我们","id":1})" + "\n" << 1;
    QTest::newRow("the mark alone") << bom << 0;
    QTest::newRow("the mark, then a blank line") << bom + "\n" << 1;
}

void JsonLinesTest::byteOrderMark()
{
    // Windows' Notepad starts a UTF-8 file with a byte order mark: the first record is read as
    // any other, and its output line starts with its own brace, not with the mark.
    QFETCH(QByteArray, input);
    QFETCH(int, lines);
    const QVector<JsonLine> read = inkturn::readJsonLines(input);
    QCOMPARE(read.size(), lines);
    // The empty case is tested first, as first() may not be called on no lines.
    if (lines == 0 || read.first().kind == JsonLine::Kind::Blank)
        return;
    QCOMPARE(int(read.first().kind), int(JsonLine::Kind::Text));
    QCOMPARE(read.first().text, QStringLiteral("我们"));
    QCOMPARE(inkturn::recordWithResult(read.first(), QStringLiteral("他们"), 1),
             QByteArray(R"({"text":"我们","id":1,"reworded":"他们","level":1})"));
}

void JsonLinesTest::flow_data()
{
    // A line that is not JSON, then records that end in the order given (numbered from 1); the
    // flow must have started each by the time it ends. sinkFailsAt: the call of the sink that
    // fails.
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("window");
    QTest::addColumn<QVector<int>>("endOrder");
    QTest::addColumn<int>("sinkFailsAt"); // 0: never
    QTest::newRow("in order") << 5 << 2 << QVector<int>{1, 2, 3, 4, 5} << 0;
    // Record 5 can end first only if all five are running at once, which takes a window of 5.
    QTest::newRow("last first") << 5 << 5 << QVector<int>{5, 4, 3, 2, 1} << 0;
    // Records 2 and 3 end while 1 still runs, so their output has to wait for it.
    QTest::newRow("head of the window ends last") << 6 << 3 << QVector<int>{2, 3, 1, 5, 6, 4} << 0;
    // The refused first line fails the output: the record running ends, no other starts.
    QTest::newRow("output fails") << 6 << 2 << QVector<int>{1} << 1;
}

void JsonLinesTest::flow()
{
    QFETCH(int, records);
    QFETCH(int, window);
    QFETCH(QVector<int>, endOrder);
    QFETCH(int, sinkFailsAt);
    QByteArray input;
    for (int i = 1; i <= records; ++i)
        input += R"({"text":"第)" + QByteArray::number(i) + R"("})" + '\n';
    // Ends at once, as a refused line does.
    input.insert(0, "not json\n");
    // Holds the callback of each running record by record number; calling it is what ends the
    // record.
    std::map<int, inkturn::RecordFlow::Done> running;
    int mostRunning = 0;
    QByteArray out;
    int sinkCalls = 0;
    // Stays empty until the flow reports its end, so a missing report differs from a failed one.
    std::optional<bool> finished;
    inkturn::RecordFlow flow(
        input, window,
        [&](const JsonLine &line, int number, inkturn::RecordFlow::Done done) {
            if (line.kind != JsonLine::Kind::Text) {
                done("refused " + QByteArray::number(number) + '\n');
                return;
            }
            running[number - 1] = std::move(done); // numbered as the records, not the lines
            mostRunning = std::max(mostRunning, int(running.size()));
        },
        [&](const QByteArray &lines) {
            // Counted before comparing, so calls start at 1 and 0 never matches. A failing call
            // adds nothing to out.
            if (++sinkCalls == sinkFailsAt)
                return false;
            out += lines;
            return true;
        },
        [&](bool ok) { finished = ok; });
    flow.run();
    for (const int record : endOrder) {
        // A record not yet started is waited for: the records before it end first.
        QVERIFY2(running.count(record), qPrintable(QStringLiteral("record %1").arg(record)));
        auto done = std::move(running.at(record));
        // Erased before done() is called, because that call may start the next record at once:
        // with a window of 2, a leftover entry would make three.
        running.erase(record);
        done("record " + QByteArray::number(record) + '\n');
    }
    QVERIFY(running.empty());
    QVERIFY(mostRunning <= window);
    QCOMPARE(finished, std::optional<bool>(sinkFailsAt == 0));
    QByteArray expected;
    if (sinkFailsAt == 0) {
        expected = "refused 1\n";
        for (int i = 1; i <= records; ++i)
            expected += "record " + QByteArray::number(i) + '\n';
    }
    QCOMPARE(out, expected);
}

// Needs no display, as it creates a QCoreApplication. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(JsonLinesTest)
#include "tst_jsonlines.moc"
