// SPDX-License-Identifier: MIT
#include "cli/jsonlines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>

#include <cmath>

namespace inkturn {
namespace {

// The fields this program adds: an earlier run's are never kept next to this run's.
const char *const ourFields[] = {"reworded", "level", "share", "rounds", "kept", "error"};

// The converter state counts the bytes that cannot be decoded and those of a character cut short
// at the end. Both must be zero: a line that ends after two bytes of a three-byte character has no
// invalid byte but fails through remainingChars.
bool isUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// A JSON value as text, in the compact form.
QByteArray jsonText(const QJsonValue &value)
{
    // A Qt 5 QJsonDocument holds an array or an object at its top, not a bare value, so the value
    // goes through an array of one and the brackets are cut off: ["a"] becomes "a", with its
    // quotes and escapes in place.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The scanner below walks text QJsonDocument has already accepted: it never meets an error.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
int skipSpace(const QByteArray &s, int i)
{
    while (i < s.size() && isSpace(s.at(i)))
        ++i;
    return i;
}
// From an opening quote to just past its closing quote.
int skipString(const QByteArray &s, int i)
{
    // The byte after a backslash is passed over unread, so the middle quote of "a\"b" does not end
    // the string. Bytes of multi-byte UTF-8 characters are all 0x80 or above and cannot be taken
    // for a quote or a backslash.
    for (++i; i < s.size(); ++i) {
        if (s.at(i) == '\\')
            ++i;
        else if (s.at(i) == '"')
            return i + 1;
    }
    return i;
}
int skipValue(const QByteArray &s, int i)
{
    if (s.at(i) == '"')
        return skipString(s, i);
    // One depth serves both kinds of bracket, since accepted text pairs them correctly. Strings
    // are jumped whole, or the brace inside {"a":"}"} would end the value too early.
    if (s.at(i) == '{' || s.at(i) == '[') {
        int depth = 0;
        while (i < s.size()) {
            const char c = s.at(i);
            if (c == '"') {
                i = skipString(s, i);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return i;
    }
    // A number, true, false or null runs to white space, a comma or the closing brace. A closing
    // square bracket needs no test here: spliced asks for values of the outer object, and arrays
    // are walked above.
    while (i < s.size() && !isSpace(s.at(i)) && s.at(i) != ',' && s.at(i) != '}')
        ++i;
    return i;
}

QString keyName(const QByteArray &quoted)
{
    if (!quoted.contains('\\'))
        return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    return QJsonDocument::fromJson('[' + quoted + ']').array().at(0).toString();
}

bool isOurs(const QString &key)
{
    for (const char *field : ourFields)
        if (key == QLatin1String(field))
            return true;
    return false;
}

// The object's line with our earlier fields taken out and the given ones added at the end; the
// text before the opening brace and after the closing one stays as written.
QByteArray spliced(const QByteArray &line, const QVector<QPair<QString, QJsonValue>> &fields)
{
    const int open = skipSpace(line, 0);
    QByteArrayList kept;
    int i = skipSpace(line, open + 1);
    // At the top of each turn i stands on a key's opening quote. The closing brace ends the loop,
    // at once for an empty object.
    while (i < line.size() && line.at(i) == '"') {
        const int keyEnd = skipString(line, i);
        const QString key = keyName(line.mid(i, keyEnd - i));
        // Steps over white space, the colon, then white space again.
        const int valueStart = skipSpace(line, skipSpace(line, keyEnd) + 1);
        const int valueEnd = skipValue(line, valueStart);
        // A kept member is copied from its key's quote to its value's last byte, so 1.0 stays 1.0,
        // long integers keep their digits and repeated keys all stay. White space around the
        // commas is not copied.
        if (!isOurs(key))
            kept << line.mid(i, valueEnd - i);
        i = skipSpace(line, valueEnd);
        if (i < line.size() && line.at(i) == ',')
            i = skipSpace(line, i + 1);
    }
    const int close = i; // at the closing brace
    for (const auto &[key, value] : fields)
        kept << jsonText(key) + ':' + jsonText(value);
    // With the field error set to "x", {"id":1.0, "level":2} becomes {"id":1.0,"error":"x"}. A
    // carriage return from a Windows line end sits after the brace and comes along in the tail.
    return line.left(open + 1) + kept.join(',') + line.mid(close);
}

} // namespace

JsonLine parseJsonLine(const QByteArray &raw)
{
    JsonLine line;
    line.raw = raw;
    // The order matters: a lone carriage return counts as blank, and bytes that are not UTF-8 are
    // sorted out before parsing because recordWithError chooses between raw and raw_base64 by the
    // kind.
    if (raw.trimmed().isEmpty()) {
        line.kind = JsonLine::Kind::Blank;
    } else if (!isUtf8(raw)) {
        line.kind = JsonLine::Kind::NotUtf8;
    } else {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(raw, &parseError);
        // When parsing fails or the top is an array, object() is empty, so the field is undefined
        // and the text below ends up empty.
        const QJsonValue field = document.object().value(QLatin1String("text"));
        line.kind = parseError.error != QJsonParseError::NoError || !document.isObject()
                        ? JsonLine::Kind::NotJson
                    : field.isString() ? JsonLine::Kind::Text
                                       : JsonLine::Kind::NoText;
        line.text = field.toString();
    }
    return line;
}

JsonLinesReader::JsonLinesReader(QByteArray bytes) : bytes_(std::move(bytes))
{
    // An input of nothing but the mark is at its end at once and yields no line.
    if (bytes_.startsWith("\xef\xbb\xbf"))
        position_ = 3;
}

JsonLine JsonLinesReader::next()
{
    // Call this only while atEnd() is false. The position moves one past the line feed, or one
    // past the size when there is none: "a\n" leaves it at 2 and ends there, while "a\nb" gives 2,
    // then 4.
    int end = bytes_.indexOf('\n', position_);
    if (end < 0)
        end = bytes_.size();
    const QByteArray raw = bytes_.mid(position_, end - position_);
    position_ = end + 1;
    return parseJsonLine(raw);
}

QVector<JsonLine> readJsonLines(const QByteArray &bytes)
{
    QVector<JsonLine> lines;
    for (JsonLinesReader reader(bytes); !reader.atEnd();)
        lines << reader.next();
    return lines;
}

QString jsonLineProblem(const JsonLine &line, int number)
{
    switch (line.kind) {
    case JsonLine::Kind::NoText:
        return QStringLiteral("第%1行没有字符串字段text").arg(number);
    case JsonLine::Kind::NotJson:
        return QStringLiteral("第%1行不是JSON对象").arg(number);
    case JsonLine::Kind::NotUtf8:
        return QStringLiteral("第%1行不是有效的UTF-8文本").arg(number);
    case JsonLine::Kind::Blank:
    case JsonLine::Kind::Text:
        // Blank and Text have no problem to report and fall through to a null string.
        break;
    }
    return QString();
}

QByteArray recordWithResult(const JsonLine &line, const QString &reworded, int level,
                            const std::optional<RoundsFields> &rounds, int kept)
{
    QVector<QPair<QString, QJsonValue>> fields{{QStringLiteral("reworded"), reworded},
                                               {QStringLiteral("level"), level}};
    // A share of 12.34 becomes 123.4, rounds to 123 and is written as 12.3.
    if (rounds) {
        // One decimal, as the log writes it.
        fields.append({QStringLiteral("share"), std::round(rounds->share * 10) / 10});
        fields.append({QStringLiteral("rounds"), rounds->rounds});
    }
    // Zero leaves the field out, and spliced still removes a "kept" from an earlier run.
    if (kept > 0)
        fields.append({QStringLiteral("kept"), kept});
    return spliced(line.raw, fields);
}

QByteArray recordWithError(const JsonLine &line, int number, const QString &error)
{
    switch (line.kind) {
    case JsonLine::Kind::Blank:
        return line.raw;
    case JsonLine::Kind::Text:
    case JsonLine::Kind::NoText:
        // An earlier "reworded" goes too, so a failed record cannot carry an old result beside its
        // error.
        return spliced(line.raw, {{QStringLiteral("error"), error}});
    case JsonLine::Kind::NotJson:
    case JsonLine::Kind::NotUtf8:
        break;
    }
    // Written in this order on purpose: a reader sees which line, then why, then what it held.
    const bool text = line.kind == JsonLine::Kind::NotJson;
    // Joined by hand because a QJsonObject would sort "error" before "line". Base64 carries bytes
    // that are not UTF-8 unchanged, where decoding them would put replacement characters in their
    // place.
    return "{\"line\":" + QByteArray::number(number) + ",\"error\":" + jsonText(error) +
           (text ? ",\"raw\":" + jsonText(QString::fromUtf8(line.raw))
                 : ",\"raw_base64\":" + jsonText(QString::fromLatin1(line.raw.toBase64()))) +
           '}';
}

} // namespace inkturn
