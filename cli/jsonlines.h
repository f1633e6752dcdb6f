// SPDX-License-Identifier: MIT
// JSON Lines in and out, as text: one output line per input line, the record's own fields copied
// as they were written (Qt 5's QJsonObject sorts keys and holds numbers as doubles), and our
// fields always those of this run.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

namespace inkturn {

// One input line, as read.
struct JsonLine {
    enum class Kind {
        Blank,   // empty or white space: stays as written
        Text,    // an object with a string field "text": reworded
        NoText,  // an object without one
        NotJson, // valid UTF-8 but not a JSON object
        NotUtf8, // not even text
    };
    Kind kind = Kind::Blank;
    QByteArray raw; // the line as written, without its line feed
    QString text;   // Kind::Text: the field "text"
};

// One input line, without its line feed.
[[nodiscard]] JsonLine parseJsonLine(const QByteArray &raw);

// The lines of a JSON Lines input one at a time, so that only the lines in use are held apart
// from the input: a final line feed ends the last line and starts no other, and a UTF-8 byte
// order mark before the first (as Windows' Notepad writes) is read and not kept.
class JsonLinesReader {
public:
    explicit JsonLinesReader(QByteArray bytes);
    [[nodiscard]] bool atEnd() const { return position_ >= bytes_.size(); }
    [[nodiscard]] JsonLine next();

private:
    const QByteArray bytes_;
    int position_ = 0;
};

// Every line of a JSON Lines input at once, as JsonLinesReader reads them.
[[nodiscard]] QVector<JsonLine> readJsonLines(const QByteArray &bytes);

// Why a line that is not Text or Blank cannot be reworded; number counts from 1.
[[nodiscard]] QString jsonLineProblem(const JsonLine &line, int number);

// What rounds on the still matching sentences made of a record: the share of the result in
// shared runs, in percent to one decimal, and the rounds run.
struct RoundsFields {
    double share = 0;
    int rounds = 0;
};

// The output line (without its line feed) for a line that was reworded: its fields as written,
// an earlier "reworded", "level", "share", "rounds", "kept" or "error" removed, then "reworded"
// and "level", "share" and "rounds" when rounds were asked for, and "kept" (the sentences kept as
// they were for a guarded span that changed) when there are any.
[[nodiscard]] QByteArray recordWithResult(const JsonLine &line, const QString &reworded, int level,
                                          const std::optional<RoundsFields> &rounds = {},
                                          int kept = 0);

// The output line for a line that failed. An object keeps its fields, loses earlier fields of
// ours, and gets "error"; a line that is no object becomes {"line":N,"error":…,"raw":…}, or
// "raw_base64" when it is not UTF-8. A blank line stays as written.
[[nodiscard]] QByteArray recordWithError(const JsonLine &line, int number, const QString &error);

} // namespace inkturn
