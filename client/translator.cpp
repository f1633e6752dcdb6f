// SPDX-License-Identifier: MIT
#include "client/translator.h"

#include "base/blocking.h"
#include "base/log.h"
#include "base/progress.h"
#include "base/state.h"
#include "base/stop.h"
#include "client/fetch.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <iterator>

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

bool sendableAsIs(const QString &value)
{
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral("_.-~").contains(c));
    });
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
    for (const QJsonValue &segment : segments.toArray()) {
        const QJsonValue dst = segment.toObject().value(QLatin1String("dst"));
        if (!dst.isString())
            return std::nullopt;
        texts.append(dst.toString());
    }
    return texts.join(QLatin1Char('\n'));
}

} // namespace

int drawSalt()
{
    return int(QRandomGenerator::global()->bounded(32768, 65537));
}

QString makeSign(const QString &appId, const QString &words, const QString &salt,
                 const QString &key)
{
    const QByteArray signed_ = (appId + words + salt + key).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(signed_, QCryptographicHash::Md5).toHex());
}

QByteArray formEncode(const QString &text)
{
    // Qt leaves exactly the unreserved set alone and writes uppercase hex; the space is kept
    // out of the encoding so it can become '+'.
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray requestAddress(const QString &words, const QString &from_lang, const QString &to_lang,
                          int salt)
{
    const QString saltText = QString::number(salt);
    const QString sign = makeSign(appid, words, saltText, appseceret);
    return base_url.toUtf8() + "?q=" + formEncode(words) + "&from=" + from_lang.toUtf8() +
           "&to=" + to_lang.toUtf8() + "&appid=" + appid.toUtf8() + "&salt=" + saltText.toUtf8() +
           "&sign=" + sign.toUtf8();
}

std::optional<QString> translate(const QString &words, const QString &from_lang,
                                 const QString &to_lang)
{
    // The app ID goes into the address unencoded: a space, line break or '&', '#' from a careless
    // paste would break the request or silently change its meaning.
    if (!sendableAsIs(appid)) {
        logFailure(QStringLiteral("appid中含有空格、换行或符号，无法发送请求，请检查填写的appid"));
        return std::nullopt;
    }
    reportRequest(1, 1);
    return parse(requestAddress(words, from_lang, to_lang, drawSalt()));
}

std::optional<QString> parse(const QByteArray &url)
{
    for (int repeats = 0;; ++repeats) {
        const Fetched fetched = fetch(url);
        if (!fetched.failure.isEmpty()) {
            if (stopRequested()) // the user's own doing, said once by the chain
                return std::nullopt;
            logFailure(QStringLiteral("翻译请求失败：%1，请检查网络连接").arg(fetched.failure));
            return std::nullopt;
        }
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(fetched.body, &parseError);
        const bool isObject = parseError.error == QJsonParseError::NoError && document.isObject();
        const QJsonObject answer = document.object();
        if (isObject)
            trace(document.toJson(QJsonDocument::Compact));

        if (isObject && answer.contains(QLatin1String("error_code"))) {
            const QString code = errorCodeText(answer.value(QLatin1String("error_code")));
            const QString message = answer.value(QLatin1String("error_msg")).toString();
            const int number = code.toInt();
            if (listed(permanentErrors, number)) {
                QString refusal =
                    QStringLiteral("翻译服务拒绝了请求：错误码%1（%2）").arg(code, message);
                if (listed(credentialErrors, number))
                    refusal += QStringLiteral("\n请检查appid和密钥是否填写正确");
                logFailure(refusal);
                return std::nullopt;
            }
            if (repeats == maxRepeats) {
                logFailure(QStringLiteral("翻译服务拒绝了请求：重试%1次后仍然出错，错误码%2（%3）")
                               .arg(maxRepeats)
                               .arg(code, message));
                return std::nullopt;
            }
            logLine(QStringLiteral("延时1s后继续，稍等..."));
            pause();
            continue;
        }
        if (fetched.status != 200) {
            logFailure(QStringLiteral("请求错误,请检查网络连接"));
            return std::nullopt;
        }
        const std::optional<QString> joined =
            isObject ? joinSegments(answer) : std::optional<QString>();
        if (!joined) {
            logFailure(QStringLiteral("翻译结果格式错误，服务器的应答无法识别"));
            return std::nullopt;
        }
        trace(joined->toUtf8());
        return joined;
    }
}

} // namespace inkturn
