// SPDX-License-Identifier: MIT
// Reading text in the encodings Chinese editors save, and writing it back byte for byte.
#include "base/textcodec.h"

#include <QtTest>

using namespace inkturn;

// Checks decodeText, encodeText and the two name functions row by row. Decoding returns a text
// together with the encoding found; the decode test feeds both back into encodeText and demands
// the original bytes, so a leading byte order mark has to live on in the encoding and not in the
// text. The refuse rows list input for which no text at all may come back. Detection and a forced
// choice appear in both tables.
Q_DECLARE_METATYPE(inkturn::TextEncoding)
Q_DECLARE_METATYPE(inkturn::EncodingChoice)

namespace {
// "我们认为这个方法很重要" as Chinese Windows' Notepad saves it.
const QByteArray gbSentence = QByteArray::fromHex("ced2c3c7c8cfceaad5e2b8f6b7bdb7a8badcd6d8d2aa");
// The same eleven characters as gbSentence, 22 bytes there and 33 in UTF-8. The rows pair the two,
// so a change to one needs the same change to the other.
const QString sentence = QStringLiteral("我们认为这个方法很重要");
} // namespace

class TextCodecTest : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void refuse_data();
    void refuse();
    void encode_data();
    void encode();
    void choiceFromName_data();
    void choiceFromName();
    void name_data();
    void name();
};

void TextCodecTest::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<EncodingChoice>("choice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");

    const auto detect = EncodingChoice::Detect;
    QTest::newRow("empty") << QByteArray() << detect << QString() << TextEncoding::Utf8;
    QTest::newRow("utf-8") << sentence.toUtf8() << detect << sentence << TextEncoding::Utf8;
    // Tab, CR, LF and form feed must come through unchanged; the refuse rows show that NUL and ESC
    // do not pass.
    QTest::newRow("utf-8, tab, line ends and form feed")
        << QByteArray("\xe4\xb8\x80\t\xe4\xba\x8c\r\n\f\n") << detect
        << QStringLiteral("一\t二\r\n\f\n") << TextEncoding::Utf8;
    QTest::newRow("utf-8 with BOM")
        << "\xef\xbb\xbf" + sentence.toUtf8() << detect << sentence << TextEncoding::Utf8Bom;
    // The second mark is the text's own character, kept so that the bytes come back the same.
    QTest::newRow("utf-8 with two BOMs") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf\x41") << detect
                                         << QStringLiteral("\ufeffA") << TextEncoding::Utf8Bom;
    // 𠮷 does not fit in 16 bits, so it takes the two units D842 DFB7, stored low byte first as 42
    // d8 b7 df. Both must come through intact.
    QTest::newRow("utf-16 LE with BOM") << QByteArray::fromHex("fffe1162ec4e42d8b7df0a00") << detect
                                        << QStringLiteral("我们𠮷\n") << TextEncoding::Utf16Le;
    QTest::newRow("utf-16 BE with BOM") << QByteArray::fromHex("feff62114eecd842dfb7000a") << detect
                                        << QStringLiteral("我们𠮷\n") << TextEncoding::Utf16Be;
    QTest::newRow("gb18030") << gbSentence + "\r\n"
                             << detect << sentence + "\r\n"
                             << TextEncoding::Gb18030;
    // A longer text, whose bytes now and then form a UTF-8 character by chance.
    const QString paragraph = QStringLiteral(
        "墨转把一段中文依次翻译成几种外语再译回中文（简单3步、中级5步、高级9步），得到意思相同、"
        "措辞不同的文本，每一步和出错原因都显示在实时日志里。除了窗口，命令还能批量处理标准输入、"
        "文件或JSON Lines。\n");
    // The input comes straight from Qt's codec and not from encodeText, so it does not rest on a
    // function under test.
    QTest::newRow("gb18030 paragraph")
        << QTextCodec::codecForName("GB18030")->fromUnicode(paragraph) << detect << paragraph
        << TextEncoding::Gb18030;
    // Four bytes in GB18030: a character outside the BMP, and the euro sign of GBK's extension.
    QTest::newRow("gb18030 four-byte and extension")
        << QByteArray::fromHex("9534b235a2e3") << detect << QStringLiteral("𠮷€")
        << TextEncoding::Gb18030;
    // Valid two-byte sequences to a careless reader, but C1 never starts one in UTF-8.
    QTest::newRow("gb18030 that looks like utf-8")
        << QByteArray::fromHex("c1aacda8") << detect << QStringLiteral("联通")
        << TextEncoding::Gb18030;
    QTest::newRow("forced utf-8") << sentence.toUtf8() << EncodingChoice::Utf8 << sentence
                                  << TextEncoding::Utf8;
    // Forcing UTF-8 settles how the bytes are read, not whether a mark stood there: the mark is
    // still taken off and reported as Utf8Bom, which the way back needs.
    QTest::newRow("forced utf-8 keeps the BOM")
        << "\xef\xbb\xbf" + sentence.toUtf8() << EncodingChoice::Utf8 << sentence
        << TextEncoding::Utf8Bom;
    // ASCII bytes are the same in UTF-8 and GB18030, so only the reported encoding shows that the
    // choice was followed.
    QTest::newRow("forced gb18030 of ascii") << QByteArray("abc\n") << EncodingChoice::Gb18030
                                             << QStringLiteral("abc\n") << TextEncoding::Gb18030;
    // "我们" in UTF-8 is three valid GB18030 pairs: forcing means no detection.
    QTest::newRow("forced gb18030 of utf-8 bytes")
        << QByteArray::fromHex("e68891e4bbac") << EncodingChoice::Gb18030
        << QStringLiteral("鎴戜滑") << TextEncoding::Gb18030;
}

void TextCodecTest::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(EncodingChoice, choice);
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);

#ifdef Q_OS_WIN
    // The tag must match the row's name above exactly; if only one of them were renamed, the row
    // would run on Windows too.
    if (QByteArray(QTest::currentDataTag()) == "gb18030 four-byte and extension")
        QSKIP("the Windows Qt has no ICU, and Qt's own GB18030 codec refuses these bytes");
#endif
    const std::optional<DecodedText> decoded = decodeText(bytes, choice);
    QVERIFY(decoded);
    QCOMPARE(decoded->text, text);
    QCOMPARE(decoded->encoding, encoding);
    // A mark that went missing on the way back fails here even when the text and the encoding are
    // right.
    QCOMPARE(encodeText(decoded->text, decoded->encoding), bytes);
}

void TextCodecTest::refuse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<EncodingChoice>("choice");

    const auto detect = EncodingChoice::Detect;
    // Each is valid GB18030 (the stray byte pairs with the last of UTF-8's), but reads as mojibake.
    QTest::newRow("utf-8 with a stray byte") << sentence.toUtf8() + "\x80" << detect;
    QTest::newRow("utf-8 with a gb18030 sentence pasted in")
        << sentence.toUtf8() + sentence.toUtf8() + gbSentence << detect;
    QTest::newRow("stray byte alone") << QByteArray("\x80") << detect;
    // 21 of the 22 bytes: d2, the first byte of the last pair, has no partner.
    QTest::newRow("gb18030 cut off in a character") << gbSentence.chopped(1) << detect;
    QTest::newRow("gb18030 lead byte before a space") << QByteArray("\x81 ") << detect;
    // The length 7 counts 3 + 1 + 3 bytes; without it the constructor would stop at the NUL and
    // the row would test plain abc.
    QTest::newRow("NUL byte") << QByteArray("abc\0def", 7) << detect;
    QTest::newRow("terminal escape") << QByteArray("\x1b[31mred") << detect;
    QTest::newRow("utf-16 without BOM") << QByteArray::fromHex("1162ec4e") << detect;
    QTest::newRow("utf-16 odd length") << QByteArray::fromHex("fffe116200") << detect;
    // The unit D83D opens a surrogate pair, but 0041, the letter A, follows it.
    QTest::newRow("utf-16 unpaired surrogate") << QByteArray::fromHex("fffe3dd84100") << detect;
    // The second unit is 0000. A zero byte alone is no reason to refuse UTF-16: the line feed 0a
    // 00 passes in the decode rows, so what counts is a whole NUL character.
    QTest::newRow("utf-16 with a NUL") << QByteArray::fromHex("fffe11620000") << detect;
    // The mark is believed: no second guess as GB18030.
    QTest::newRow("utf-8 BOM before gb18030") << "\xef\xbb\xbf" + gbSentence << detect;
    // A forced choice has no fallback, though detection takes this sentence as GB18030 in the
    // decode rows.
    QTest::newRow("forced utf-8 of gb18030") << gbSentence << EncodingChoice::Utf8;
    QTest::newRow("forced utf-8 cut off in a character")
        << sentence.toUtf8().chopped(1) << EncodingChoice::Utf8;
    QTest::newRow("forced gb18030 of a stray byte")
        << QByteArray("abc\xff") << EncodingChoice::Gb18030;
}

void TextCodecTest::refuse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(EncodingChoice, choice);

    // Refusal is an empty optional, not an empty text, which is the valid result for empty input.
    QVERIFY(!decodeText(bytes, choice));
}

void TextCodecTest::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    const QString we = QStringLiteral("我们");
    QTest::newRow("utf-8") << we << TextEncoding::Utf8 << QByteArray::fromHex("e68891e4bbac");
    QTest::newRow("utf-8 with BOM")
        << we << TextEncoding::Utf8Bom << QByteArray::fromHex("efbbbfe68891e4bbac");
    QTest::newRow("utf-16 LE") << we << TextEncoding::Utf16Le
                               << QByteArray::fromHex("fffe1162ec4e");
    QTest::newRow("utf-16 BE") << we << TextEncoding::Utf16Be
                               << QByteArray::fromHex("feff62114eec");
    QTest::newRow("gb18030") << sentence << TextEncoding::Gb18030 << gbSentence;
    // The mark is written even when no text follows, so the encoding can still be told from the
    // bytes.
    QTest::newRow("empty utf-16 keeps its BOM")
        << QString() << TextEncoding::Utf16Le << QByteArray::fromHex("fffe");
}

void TextCodecTest::encode()
{
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);

    QCOMPARE(encodeText(text, encoding).toHex(), bytes.toHex());
}

void TextCodecTest::choiceFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<EncodingChoice>("choice");

    QTest::newRow("utf-8") << "utf-8" << true << EncodingChoice::Utf8;
    QTest::newRow("UTF-8") << "UTF-8" << true << EncodingChoice::Utf8;
    QTest::newRow("utf8") << "utf8" << true << EncodingChoice::Utf8;
    QTest::newRow("gb18030") << "gb18030" << true << EncodingChoice::Gb18030;
    QTest::newRow("GB18030") << "GB18030" << true << EncodingChoice::Gb18030;
    // gbk is refused, not taken as another name for gb18030. The choice given for unknown names is
    // a filler that the test does not compare.
    QTest::newRow("gbk") << "gbk" << false << EncodingChoice::Detect;
    QTest::newRow("utf-16") << "utf-16" << false << EncodingChoice::Detect;
    QTest::newRow("empty") << "" << false << EncodingChoice::Detect;
}

void TextCodecTest::choiceFromName()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(EncodingChoice, choice);

    const std::optional<EncodingChoice> taken = encodingChoiceFromName(name);
    // The conversion to bool gives QCOMPARE two values of one type. If a known name is refused,
    // the test returns here, before the empty optional is read.
    QCOMPARE(bool(taken), known);
    if (known)
        QCOMPARE(*taken, choice);
}

void TextCodecTest::name_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("name");

    QTest::newRow("utf-8") << TextEncoding::Utf8 << "UTF-8";
    QTest::newRow("utf-8 with BOM") << TextEncoding::Utf8Bom << "UTF-8（带BOM）";
    // Both byte orders share one name, so a name cannot be turned back into a TextEncoding.
    QTest::newRow("utf-16 LE") << TextEncoding::Utf16Le << "UTF-16";
    QTest::newRow("utf-16 BE") << TextEncoding::Utf16Be << "UTF-16";
    QTest::newRow("gb18030") << TextEncoding::Gb18030 << "GB18030";
}

void TextCodecTest::name()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, name);

    QCOMPARE(encodingName(encoding), name);
}

QTEST_GUILESS_MAIN(TextCodecTest)
#include "tst_textcodec.moc"
