// SPDX-License-Identifier: MIT
#include "client/translator.h"

#include "base/blocking.h"
#include "base/log.h"
#include "base/progress.h"
#include "base/state.h"
#include "client/answer.h"
#include "client/fetch.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace inkturn {
namespace {

bool sendableAsIs(const QString &value)
{
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral("_.-~").contains(c));
    });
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
            logFailure(QStringLiteral("翻译请求失败：%1，请检查网络连接").arg(fetched.failure));
            return std::nullopt;
        }
        const Answer answer = readAnswer(fetched.status, fetched.body);
        if (!answer.traced.isEmpty())
            trace(answer.traced);

        switch (answer.kind) {
        case Answer::Refused: {
            QString refusal = QStringLiteral("翻译服务拒绝了请求：错误码%1（%2）")
                                  .arg(answer.code, answer.message);
            if (answer.badCredentials)
                refusal += QStringLiteral("\n请检查appid和密钥是否填写正确");
            logFailure(refusal);
            return std::nullopt;
        }
        case Answer::Repeatable:
            if (repeats == maxRepeats) {
                logFailure(QStringLiteral("翻译服务拒绝了请求：重试%1次后仍然出错，错误码%2（%3）")
                               .arg(maxRepeats)
                               .arg(answer.code, answer.message));
                return std::nullopt;
            }
            logLine(QStringLiteral("延时1s后继续，稍等..."));
            pause();
            continue;
        case Answer::HttpError:
            logFailure(QStringLiteral("请求错误,请检查网络连接"));
            return std::nullopt;
        case Answer::Malformed:
            logFailure(QStringLiteral("翻译结果格式错误，服务器的应答无法识别"));
            return std::nullopt;
        case Answer::Translated:
            break;
        }
        trace(answer.text.toUtf8());
        return answer.text;
    }
}

} // namespace inkturn
