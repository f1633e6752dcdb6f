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

QString hopTooLongMessage()
{
    return QStringLiteral("翻译结果远长于原文，服务器的应答无法识别");
}

LinesRead readLines(const QStringList &sentLines, const std::vector<Segment> &segments)
{
    LinesRead read;
    std::optional<QStringList> lines = matchAnswer(sentLines, segments);
    if (!lines) {
        read.failure = QStringLiteral("翻译结果的行数与原文不符，服务器的应答无法识别");
        return read;
    }
    for (int i = 0; i < lines->size(); ++i) {
        if (!lineLengthPlausible(sentLines[i], lines->at(i))) {
            read.failure = QStringLiteral("翻译结果中有一行远长于原文，服务器的应答无法识别");
            return read;
        }
    }
    read.lines = std::move(lines);
    return read;
}

} // namespace inkturn
