// SPDX-License-Identifier: MIT
#include "cli/inputreader.h"

#include "cli/inputs.h"
#include "docx/docx.h"

#include <algorithm>

namespace inkturn {
namespace {

// Why bytes were refused as text, for the encodings that were tried.
QString notTextMessage(EncodingChoice choice)
{
    switch (choice) {
    case EncodingChoice::Utf8:
        return QStringLiteral("输入不是有效的UTF-8文本");
    case EncodingChoice::Gb18030:
        return QStringLiteral("输入不是有效的GB18030文本");
    // Detect leaves the switch for the message below, which names all the encodings it covers.
    case EncodingChoice::Detect:
        break;
    }
    return QStringLiteral("输入不是有效的UTF-8、UTF-16或GB18030文本");
}

} // namespace

InputReader::InputReader(int maxInputMb, bool jsonLines)
    // One text is held whole in memory, in one array: past 1 GiB the setting cannot help.
    : maxBytes_(std::min(qint64(maxInputMb), qint64(1024)) * 1024 * 1024), jsonLines_(jsonLines)
{
}

InputText InputReader::file(const QString &path) const
{
    const Input input = readInputFile(path, maxBytes_);
    InputText text;
    text.name = path;
    text.bytes = input.bytes;
    text.failure = input.failure;
    text.permissions = input.permissions;
    return classified(std::move(text));
}

InputText InputReader::standardInput() const
{
    const Input input = readStandardInput(maxBytes_);
    InputText text;
    text.name = QStringLiteral("标准输入");
    text.bytes = input.bytes;
    text.failure = input.failure;
    // permissions stays at its default of 0644 here; only file() passes on the bits it was given.
    return classified(std::move(text));
}

InputText InputReader::classified(InputText input) const
{
    // The order decides: with jsonLines_ even a Word document counts as records. An input that
    // could not be read has no bytes to look at and otherwise stays Text, so its kind says nothing
    // until bytes has been checked.
    if (jsonLines_)
        input.kind = InputKind::Records;
    else if (input.bytes && isWordDocument(input.name, *input.bytes))
        input.kind = InputKind::Document;
    return input;
}

std::variant<PlainText, QString> plainText(const QByteArray &bytes, EncodingChoice choice)
{
    const std::optional<DecodedText> decoded = decodeText(bytes, choice);
    if (!decoded)
        return notTextMessage(choice);
    PlainText text;
    text.body = decoded->text;
    text.encoding = decoded->encoding;
    text.guessedGb18030 =
        decoded->encoding == TextEncoding::Gb18030 && choice == EncodingChoice::Detect;
    // Only one line end is taken off: "a\r\n\r\n" becomes the body "a\r\n" and the ending "\r\n",
    // so whole() gives the decoded text back unchanged. Without a final "\n" the ending stays
    // empty, and a lone "\r" remains in the body.
    if (text.body.endsWith(QLatin1Char('\n'))) {
        text.ending = text.body.endsWith(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                                                                : QStringLiteral("\n");
        text.body.chop(text.ending.size());
    }
    return text;
}

} // namespace inkturn
