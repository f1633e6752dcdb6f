// SPDX-License-Identifier: MIT
#include "client/answer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <iterator>
#include <optional>

namespace inkturn {
namespace {

// Refusals that repeating the identical request cannot cure.
constexpr int permanentErrors[] = {52003, 54000, 54001, 54004, 58000, 58001, 58002, 90107};
// The refusal of a request beyond the pair's rate.
constexpr int rateRefusal = 54003;
// Refusals that mean the credentials themselves are wrong.
constexpr int credentialErrors[] = {52003, 54001};

template <std::size_t N> bool listed(const int (&codes)[N], int code)
{
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// The service sends its code as a string; a number is taken too.
QString errorCodeText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

// The answer's segments; nothing when the answer is malformed.
std::optional<std::vector<Segment>> segmentsOf(const QJsonObject &answer)
{
    const QJsonValue segments = answer.value(QLatin1String("trans_result"));
    if (!segments.isArray())
        return std::nullopt;
    std::vector<Segment> found;
    const QJsonArray array = segments.toArray();
    for (const QJsonValue &segment : array) {
        const QJsonObject object = segment.toObject();
        const QJsonValue dst = object.value(QLatin1String("dst"));
        const QJsonValue src = object.value(QLatin1String("src"));
        if (!dst.isString())
            return std::nullopt;
        found.push_back({src.toString(), dst.toString(), src.isString()});
    }
    return found;
}

bool isBlank(const QString &line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

// Marks written full width, and the dash and ellipsis as Chinese uses them: nothing goes between
// them and the next line's text.
bool wideMark(uint c)
{
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE10 && c <= 0xFE1F) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || c == 0x2014 ||
           c == 0x2026;
}

// Whether nothing needs to go between the code points either side of a removed line end.
bool closeUp(uint c)
{
    return QChar::isSpace(c) || unspaced(c) || wideMark(c);
}

uint lastCodePoint(const QString &s)
{
    const int n = int(s.size());
    if (n >= 2 && s[n - 1].isLowSurrogate() && s[n - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(s[n - 2], s[n - 1]);
    return s[n - 1].unicode();
}

uint firstCodePoint(const QString &s)
{
    if (s.size() >= 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate())
        return QChar::surrogateToUcs4(s[0], s[1]);
    return s[0].unicode();
}

} // namespace

Answer readAnswer(int status, const QByteArray &body)
{
    Answer answer;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const bool isObject = parseError.error == QJsonParseError::NoError && document.isObject();
    const QJsonObject object = document.object();
    if (isObject)
        answer.traced = document.toJson(QJsonDocument::Compact);

    if (isObject && object.contains(QLatin1String("error_code"))) {
        answer.code = errorCodeText(object.value(QLatin1String("error_code")));
        answer.message = object.value(QLatin1String("error_msg")).toString();
        const int number = answer.code.toInt();
        answer.kind = listed(permanentErrors, number) ? Answer::Refused : Answer::Repeatable;
        answer.badCredentials = listed(credentialErrors, number);
        answer.rateRefusal = number == rateRefusal;
        return answer;
    }
    if (status != 200) {
        answer.kind = Answer::HttpError;
        return answer;
    }
    std::optional<std::vector<Segment>> segments = isObject ? segmentsOf(object) : std::nullopt;
    if (segments) {
        answer.kind = Answer::Translated;
        answer.segments = std::move(*segments);
    }
    return answer;
}

bool lineLengthPlausible(const QString &sent, const QString &translation)
{
    return translation.size() <= qint64(maxLineGrowth) * sent.size() + lineGrowthFloor;
}

bool hopLengthPlausible(const QString &original, const QString &text)
{
    return text.size() <= qint64(maxHopGrowth) * original.size() + hopGrowthFloor;
}

QString asOneLine(const QString &translation)
{
    if (!translation.contains(QLatin1Char('\n')))
        return translation;
    const QStringList parts = translation.split(QLatin1Char('\n'));
    QString joined;
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        // The "\r" of a "\r\n" goes with it; one at the very end is the sent line's own.
        if (i + 1 < parts.size() && part.endsWith(QLatin1Char('\r')))
            part.chop(1);
        if (part.isEmpty())
            continue;
        if (!joined.isEmpty() && !closeUp(lastCodePoint(joined)) && !closeUp(firstCodePoint(part)))
            joined += QLatin1Char(' ');
        joined += part;
    }
    return joined;
}

LinesRead readLines(const QStringList &sentLines, const std::vector<Segment> &segments)
{
    LinesRead read;
    std::optional<QStringList> lines = matchAnswer(sentLines, segments);
    if (!lines) {
        read.failure = Failure::LineCountMismatch;
        return read;
    }
    for (int i = 0; i < lines->size(); ++i) {
        QString &line = (*lines)[i];
        if (isBlank(sentLines[i])) {
            line = sentLines[i];
            continue;
        }
        line = asOneLine(line);
        if (isBlank(line)) {
            read.failure = Failure::EmptyLine;
            return read;
        }
        if (!lineLengthPlausible(sentLines[i], line)) {
            read.failure = Failure::LineTooLong;
            return read;
        }
    }
    read.lines = std::move(lines);
    return read;
}

} // namespace inkturn
