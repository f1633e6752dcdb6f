// SPDX-License-Identifier: MIT
#include "base/textcodec.h"

#include <QTextCodec>

namespace inkturn {
namespace {

const QByteArray utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray utf16LeBom = QByteArrayLiteral("\xFF\xFE");
const QByteArray utf16BeBom = QByteArrayLiteral("\xFE\xFF");

QByteArray bomOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return utf8Bom;
    case TextEncoding::Utf16Le:
        return utf16LeBom;
    case TextEncoding::Utf16Be:
        return utf16BeBom;
    case TextEncoding::Utf8:
    case TextEncoding::Gb18030:
        break;
    }
    return {};
}

QTextCodec *codecOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16Le:
        return QTextCodec::codecForName("UTF-16LE");
    case TextEncoding::Utf16Be:
        return QTextCodec::codecForName("UTF-16BE");
    case TextEncoding::Gb18030:
        return QTextCodec::codecForName("GB18030");
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        break;
    }
    return QTextCodec::codecForName("UTF-8");
}

// Controls other than these mark bytes that are not text, whatever decoded them.
bool isCleanText(const QString &text)
{
    if (!text.isValidUtf16())
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\t') &&
            c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char('\f'))
            return false;
    }
    return true;
}

// The codec must neither report a fault nor change the bytes on the way back: some codecs put a
// replacement character where a sequence is invalid and say nothing, and a result written in the
// encoding read must give the same bytes for the same text.
std::optional<DecodedText> decodeAs(const QByteArray &bytes, TextEncoding encoding)
{
    const int skip = bomOf(encoding).size();
    const QByteArray body = bytes.mid(skip);
    // A BOM already taken off; one more at the start is the text's own character.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QTextCodec *codec = codecOf(encoding);
    const QString text = codec->toUnicode(body.constData(), body.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0 || !isCleanText(text))
        return std::nullopt;
    if (encodeText(text, encoding) != bytes)
        return std::nullopt;
    return DecodedText{text, encoding};
}

// GB18030 takes almost any bytes, UTF-8 with a damaged byte or a GBK part pasted in too. Such text
// still reads mostly as UTF-8's three-byte characters (all of Chinese), which GB18030 text forms
// only by chance, next to far more invalid sequences.
bool looksLikeDamagedUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    int wide = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x800 && c != QChar::ReplacementCharacter)
            ++wide;
    }
    return wide > state.invalidChars + state.remainingChars;
}

} // namespace

std::optional<EncodingChoice> encodingChoiceFromName(const QString &name)
{
    const QString key = name.toLower();
    if (key == QLatin1String("utf-8") || key == QLatin1String("utf8"))
        return EncodingChoice::Utf8;
    if (key == QLatin1String("gb18030"))
        return EncodingChoice::Gb18030;
    return std::nullopt;
}

std::optional<DecodedText> decodeText(const QByteArray &bytes, EncodingChoice choice)
{
    const bool utf8Marked = bytes.startsWith(utf8Bom);
    switch (choice) {
    case EncodingChoice::Utf8:
        return decodeAs(bytes, utf8Marked ? TextEncoding::Utf8Bom : TextEncoding::Utf8);
    case EncodingChoice::Gb18030:
        return decodeAs(bytes, TextEncoding::Gb18030);
    case EncodingChoice::Detect:
        break;
    }
    // A BOM is the writer's own word on the encoding: no second guess when it does not hold.
    if (utf8Marked)
        return decodeAs(bytes, TextEncoding::Utf8Bom);
    if (bytes.startsWith(utf16LeBom))
        return decodeAs(bytes, TextEncoding::Utf16Le);
    if (bytes.startsWith(utf16BeBom))
        return decodeAs(bytes, TextEncoding::Utf16Be);
    if (std::optional<DecodedText> text = decodeAs(bytes, TextEncoding::Utf8))
        return text;
    if (looksLikeDamagedUtf8(bytes))
        return std::nullopt;
    return decodeAs(bytes, TextEncoding::Gb18030);
}

QByteArray encodeText(const QString &text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8Bom)
        return bomOf(encoding) + text.toUtf8();
    // Without IgnoreHeader the UTF-16 codecs write a BOM of their own.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return bomOf(encoding) + codecOf(encoding)->fromUnicode(text.constData(), text.size(), &state);
}

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        break;
    case TextEncoding::Utf8Bom:
        return QStringLiteral("UTF-8（带BOM）");
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        return QStringLiteral("UTF-16");
    case TextEncoding::Gb18030:
        return QStringLiteral("GB18030");
    }
    return QStringLiteral("UTF-8");
}

} // namespace inkturn
