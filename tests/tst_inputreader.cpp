// SPDX-License-Identifier: MIT
// The command line's input reader: what kind of input a file is, the bound, and a plain text's
// words, final line end and encoding as read.
#include "cli/inputreader.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace inkturn;

// Checks how input is read, or refused with a message. kinds() and bounded() write files into the
// shared folder_ and read them back through InputReader, which gives the bytes or the reason there
// are none. plain() leaves out the disk and hands bytes to plainText(), which gives the body, the
// line end taken off it and the encoding, or a message. The enums are declared as metatypes so
// that the data tables can hold them in columns.
Q_DECLARE_METATYPE(inkturn::InputKind)
Q_DECLARE_METATYPE(inkturn::EncodingChoice)
Q_DECLARE_METATYPE(inkturn::TextEncoding)

class InputReaderTest : public QObject {
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void bounded();
    void plain_data();
    void plain();

private:
    // Lives as long as the test object, so files of earlier rows stay in it; bounded() needs that
    // none of them is named "no".
    QTemporaryDir folder_;
};

void InputReaderTest::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("jsonLines");
    QTest::addColumn<InputKind>("kind");

    // A .docx is a ZIP archive, and this begins like one.
    const QByteArray zip("PK\x03\x04rest", 8);
    QTest::newRow("text") << "a.txt" << QByteArray("我们") << false << InputKind::Text;
    // The ending decides, in capitals too; the single byte x says nothing.
    QTest::newRow("document by name")
        << "a.DOCX" << QByteArray("x") << false << InputKind::Document;
    QTest::newRow("document by its bytes") << "a" << zip << false << InputKind::Document;
    // Here the bytes outweigh the .txt ending.
    QTest::newRow("old Word document by its bytes")
        << "a.txt" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << false
        << InputKind::Document;
    // --jsonl says what every input is, whatever its name or bytes.
    QTest::newRow("records named like a document")
        << "a.docx" << QByteArray(R"({"text":"我们"})") << true << InputKind::Records;
    QTest::newRow("records") << "a.jsonl" << zip << true << InputKind::Records;
}

void InputReaderTest::kinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, jsonLines);
    QFETCH(InputKind, kind);
    const QString path = folder_.filePath(name);
    QFile file(path);
    // Opening for writing empties the file, so the second row named a.txt keeps nothing of the
    // first.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closing writes out what QFile still buffers, before the reader opens the path on its own.
    file.close();
    const InputText input = InputReader(50, jsonLines).file(path);
    QCOMPARE(input.name, path);
    QVERIFY2(input.bytes, qPrintable(input.failure));
    QCOMPARE(*input.bytes, bytes);
    QCOMPARE(input.kind, kind);
}

void InputReaderTest::bounded()
{
    // One byte past a mebibyte is refused, with the setting that moves the bound.
    const QString path = folder_.filePath(QStringLiteral("large.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray mebibyte(1024 * 1024, 'a');
    QCOMPARE(file.write(mebibyte), mebibyte.size());
    // The file stays open for one more byte, so the buffer must be flushed for the reader to see
    // the whole mebibyte.
    QVERIFY(file.flush());
    // Exactly 1048576 bytes are still accepted. A refusal would count as size 0 and fail the
    // comparison, where dereferencing an empty optional would be undefined.
    QCOMPARE(InputReader(1, false).file(path).bytes.value_or(QByteArray()).size(), mebibyte.size());
    QCOMPARE(file.write("b"), 1);
    file.close();
    const InputText over = InputReader(1, false).file(path);
    QVERIFY(!over.bytes);
    QCOMPARE(over.failure, path + QStringLiteral(" 超过1 MiB的上限，没有发送"
                                                 "（可用环境变量INKTURN_MAX_INPUT_MB调整）"));
    const InputText missing = InputReader(1, false).file(folder_.filePath(QStringLiteral("no")));
    QVERIFY(!missing.bytes);
    QVERIFY2(missing.failure.startsWith(QStringLiteral("无法读取 ")), qPrintable(missing.failure));
}

void InputReaderTest::plain_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<EncodingChoice>("choice");
    QTest::addColumn<QString>("body"); // null: refused with the message in ending
    QTest::addColumn<QString>("ending");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<bool>("guessed");

    const auto detect = EncodingChoice::Detect;
    const auto utf8 = TextEncoding::Utf8;
    const QByteArray gb("\xCE\xD2\xC3\xC7", 4); // 我们 in GB18030
    QTest::newRow("no final line end") << QByteArray("我们\n你们") << detect << "我们\n你们"
                                       << "" << utf8 << false;
    QTest::newRow("line feed") << QByteArray("我们\n") << detect << "我们"
                               << "\n"
                               << utf8 << false;
    // Both characters go into the ending; no carriage return stays in the body.
    QTest::newRow("Windows line end") << QByteArray("我们\r\n") << detect << "我们"
                                      << "\r\n"
                                      << utf8 << false;
    // Only the last line end goes back on: the blank line before it is the text's.
    QTest::newRow("one line end of two") << QByteArray("我们\n\n") << detect << "我们\n"
                                         << "\n"
                                         << utf8 << false;
    // Empty input is valid text. The literal "" makes a string that is empty but not null, so
    // plain() doesn't take this row for a refusal.
    QTest::newRow("empty") << QByteArray() << detect << ""
                           << "" << utf8 << false;
    // The bytes are not valid UTF-8, so detection settles on GB18030 and marks it as guessed.
    QTest::newRow("GB18030 found") << gb + "\n"
                                   << detect << "我们"
                                   << "\n"
                                   << TextEncoding::Gb18030 << true;
    // The same encoding, but not guessed, because the caller chose it.
    QTest::newRow("GB18030 asked for") << gb << EncodingChoice::Gb18030 << "我们"
                                       << "" << TextEncoding::Gb18030 << false;
    // A chosen encoding is final: these bytes are good GB18030 and are refused all the same. The
    // last two columns are not compared in a refused row.
    QTest::newRow("not UTF-8 when asked for")
        << gb << EncodingChoice::Utf8 << QString() << "输入不是有效的UTF-8文本" << utf8 << false;
    QTest::newRow("not text at all")
        << QByteArray("\xFF\xFF\xFF", 3) + QByteArray(8, '\0') << detect << QString()
        << "输入不是有效的UTF-8、UTF-16或GB18030文本" << utf8 << false;
}

void InputReaderTest::plain()
{
    QFETCH(QByteArray, bytes);
    QFETCH(EncodingChoice, choice);
    QFETCH(QString, body);
    QFETCH(QString, ending);
    QFETCH(TextEncoding, encoding);
    QFETCH(bool, guessed);
    const std::variant<PlainText, QString> read = plainText(bytes, choice);
    // isNull, not isEmpty: the row of empty input has an empty body and must go on to the
    // comparisons below.
    if (body.isNull()) {
        QVERIFY(std::holds_alternative<QString>(read));
        QCOMPARE(std::get<QString>(read), ending);
        return;
    }
    // Fails with the refusal's own message and returns, before std::get could throw for the wrong
    // alternative.
    if (const QString *why = std::get_if<QString>(&read))
        QFAIL(qPrintable(*why));
    const PlainText &text = std::get<PlainText>(read);
    QCOMPARE(text.body, body);
    QCOMPARE(text.ending, ending);
    QCOMPARE(text.encoding, encoding);
    QCOMPARE(text.guessedGb18030, guessed);
    QCOMPARE(text.whole(), body + ending);
}

QTEST_GUILESS_MAIN(InputReaderTest)
#include "tst_inputreader.moc"
