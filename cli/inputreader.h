// SPDX-License-Identifier: MIT
// The texts of a run as they are read: each file or standard input with its name, what kind of
// input it is and its bytes, or why it could not be read; and a plain text's words with the
// encoding they were read in.
#pragma once

#include "base/textcodec.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <variant>

namespace inkturn {

enum class InputKind {
    Text,     // plain text, in its encoding
    Document, // a Word document
    Records,  // JSON Lines, a text in each record
};

struct InputText {
    QString name; // the path as given, or 标准输入
    InputKind kind = InputKind::Text;
    std::optional<QByteArray> bytes; // nothing: not read, see failure
    QString failure;
    mode_t permissions = 0644; // a file's own bits, which its result keeps
};

class InputReader {
public:
    // maxInputMb: INKTURN_MAX_INPUT_MB; jsonLines: every input holds records.
    InputReader(int maxInputMb, bool jsonLines);

    // A named file: a regular file or a pipe, never a device or a folder, up to the bound.
    InputText file(const QString &path) const;
    // Standard input, whatever it is (a terminal, a pipe, a file), to the same bound.
    InputText standardInput() const;

private:
    InputText classified(InputText input) const;

    qint64 maxBytes_;
    bool jsonLines_;
};

// A plain text as read: its body without the final line end, which the result gets back.
struct PlainText {
    QString body;
    QString ending; // "", "\n" or "\r\n"
    TextEncoding encoding = TextEncoding::Utf8;
    bool guessedGb18030 = false; // not UTF-8, and no encoding was asked for
    QString whole() const { return body + ending; }
};

// The bytes as text in the encoding asked for (or the one detected), or why they are not text.
[[nodiscard]] std::variant<PlainText, QString> plainText(const QByteArray &bytes,
                                                         EncodingChoice choice);

} // namespace inkturn
