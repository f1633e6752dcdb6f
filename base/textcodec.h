// SPDX-License-Identifier: MIT
// Reading a text file in the encodings Chinese users' editors save, and writing the result back in
// the encoding it was read in, byte for byte where the text is unchanged.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace inkturn {

enum class TextEncoding {
    Utf8,
    Utf8Bom, // UTF-8 behind the byte order mark EF BB BF, which the result keeps
    Utf16Le, // behind FF FE
    Utf16Be, // behind FE FF
    Gb18030, // what Chinese Windows editors save; read only when the bytes are not UTF-8
};

// What `--encoding` asks for: detect, or take the bytes as this encoding and nothing else.
enum class EncodingChoice { Detect, Utf8, Gb18030 };

struct DecodedText {
    QString text; // without the byte order mark
    TextEncoding encoding = TextEncoding::Utf8;
};

// "utf-8", "utf8", "gb18030" (any case) -> the choice; anything else: nullopt.
[[nodiscard]] std::optional<EncodingChoice> encodingChoiceFromName(const QString &name);

// The text of a file or of standard input. Detecting: a BOM decides (UTF-8, UTF-16 LE/BE);
// otherwise UTF-8 when the bytes are valid UTF-8, else GB18030. A forced UTF-8 still keeps a
// UTF-8 BOM. Bytes that are not clean text in the encoding taken (an invalid or cut-off sequence,
// an unpaired surrogate, a control character other than tab, line feed, carriage return and form
// feed) give nullopt: the text is refused rather than sent garbled.
[[nodiscard]] std::optional<DecodedText> decodeText(const QByteArray &bytes,
                                                    EncodingChoice choice = EncodingChoice::Detect);

// The text in the given encoding, with the BOM the encoding carries. For text that decodeText
// gave, encodeText(text, encoding) is the bytes it was decoded from.
[[nodiscard]] QByteArray encodeText(const QString &text, TextEncoding encoding);

// For the log: "UTF-8", "UTF-8（带BOM）", "UTF-16", "GB18030".
[[nodiscard]] QString encodingName(TextEncoding encoding);

} // namespace inkturn
