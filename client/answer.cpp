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

// The "dst" texts of the answer joined by line feeds; nothing when the answer is malformed.
std::optional<QString> joinSegments(const QJsonObject &answer)
{
    const QJsonValue segments = answer.value(QLatin1String("trans_result"));
    if (!segments.isArray())
        return std::nullopt;
    QStringList texts;
    const QJsonArray array = segments.toArray();
    for (const QJsonValue &segment : array) {
        const QJsonValue dst = segment.toObject().value(QLatin1String("dst"));
        if (!dst.isString())
            return std::nullopt;
        texts.append(dst.toString());
    }
    return texts.join(QLatin1Char('\n'));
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
        return answer;
    }
    if (status != 200) {
        answer.kind = Answer::HttpError;
        return answer;
    }
    const std::optional<QString> joined = isObject ? joinSegments(object) : std::nullopt;
    if (joined) {
        answer.kind = Answer::Translated;
        answer.text = *joined;
    }
    return answer;
}

} // namespace inkturn
