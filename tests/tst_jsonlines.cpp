// SPDX-License-Identifier: MIT
// JSON Lines as text: the records' own fields come back as written, ours describe this run.
#include "cli/jsonlines.h"

#include <QtTest>

using inkturn::JsonLine;

class JsonLinesTest : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void reworded_data();
    void reworded();
    void failed_data();
    void failed();
    void oneLinePerLine();
};

void JsonLinesTest::kinds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("record") << QByteArray(R"({"text":"我们"})") << int(JsonLine::Kind::Text)
                            << "我们";
    QTest::newRow("escaped name") << QByteArray(R"({"t\u0065xt":"a\nb"})")
                                  << int(JsonLine::Kind::Text) << "a\nb";
    QTest::newRow("number text") << QByteArray(R"({"text":1})") << int(JsonLine::Kind::NoText)
                                 << "";
    QTest::newRow("array") << QByteArray(R"(["text"])") << int(JsonLine::Kind::NotJson) << "";
    QTest::newRow("cut") << QByteArray(R"({"text":"我们")") << int(JsonLine::Kind::NotJson) << "";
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
    QCOMPARE(lines.size(), 1);
    QCOMPARE(int(lines.first().kind), kind);
    QCOMPARE(lines.first().text, text);
    QCOMPARE(lines.first().raw, line);
}

void JsonLinesTest::reworded_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("fields kept in order")
        << QByteArray(R"({"z":1,"text":"我","a":[1,{"}":"]"}]})")
        << QByteArray(R"({"z":1,"text":"我","a":[1,{"}":"]"}],"reworded":"新","level":3})");
    QTest::newRow("big integer and exponent as written")
        << QByteArray(R"({"text":"我","id":9007199254740993,"x":1.50E+3})")
        << QByteArray(
               R"({"text":"我","id":9007199254740993,"x":1.50E+3,"reworded":"新","level":3})");
    QTest::newRow("earlier fields of ours dropped")
        << QByteArray(R"({"error":"旧","text":"我","reworded":"旧","level":1,"error":"又"})")
        << QByteArray(R"({"text":"我","reworded":"新","level":3})");
    QTest::newRow("escaped name of ours")
        << QByteArray(R"({"text":"我","\u0065rror":"旧"})")
        << QByteArray(R"({"text":"我","reworded":"新","level":3})");
    QTest::newRow("spaces inside kept")
        << QByteArray(R"(  { "text" : "我" , "n" : null }  )")
        << QByteArray(R"(  {"text" : "我","n" : null,"reworded":"新","level":3}  )");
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

void JsonLinesTest::failed_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("record") << QByteArray(R"({"text":"我","reworded":"旧","level":1,"id":7})")
                            << QByteArray(R"({"text":"我","id":7,"error":"出错\n了"})");
    QTest::newRow("no text") << QByteArray(R"({})") << QByteArray(R"({"error":"出错\n了"})");
    QTest::newRow("not JSON") << QByteArray("我们\t\"好\"")
                              << QByteArray(
                                     R"({"line":4,"error":"出错\n了","raw":"我们\t\"好\""})");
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
    QCOMPARE(inkturn::readJsonLines("").size(), 0);
    QCOMPARE(inkturn::readJsonLines("\n").size(), 1);
    QCOMPARE(inkturn::readJsonLines("a\n\nb").size(), 3);
    QCOMPARE(inkturn::readJsonLines("a\n\nb\n").size(), 3);
}

QTEST_GUILESS_MAIN(JsonLinesTest)
#include "tst_jsonlines.moc"
