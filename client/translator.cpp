// SPDX-License-Identifier: MIT
#include "client/translator.h"

#include "base/blocking.h"
#include "base/log.h"
#include "base/progress.h"
#include "base/settings.h"
#include "base/state.h"
#include "base/stop.h"
#include "client/answer.h"
#include "client/fetch.h"
#include "client/pieces.h"
#include "client/rate.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>

namespace inkturn {
namespace {

// An empty value passes, since all_of holds over nothing. The test for values below 128 comes
// first because isLetterOrNumber() also accepts letters and digits of other scripts.
bool sendableAsIs(const QString &value)
{
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral("_.-~").contains(c));
    });
}

// A refusal by HTTP status, named: the network is not to blame for it.
QString statusRefusal(int status)
{
    static const QHash<int, QString> meanings{
        {404, QStringLiteral("找不到翻译接口，请检查接口地址")},
        {405, QStringLiteral("不接受这种请求方式")},
        {413, QStringLiteral("请求内容太长")},
        {414, QStringLiteral("请求地址太长")},
        {429, QStringLiteral("请求太频繁")},
    };
    // value() gives an empty string for a status outside the table, and only then do the two range
    // tests fill it in: 503 gets the server error wording, 302 the redirect wording, while 418
    // stays empty and is reported by its number alone.
    QString meaning = meanings.value(status);
    if (meaning.isEmpty() && status >= 500 && status < 600)
        meaning = QStringLiteral("服务器出错，请稍后再试");
    if (meaning.isEmpty() && status >= 300 && status < 400)
        meaning = QStringLiteral("要求跳转到别的地址，已拒绝");
    // A status below 300 is no refusal, so it gets a sentence of its own without the number.
    if (status < 300)
        return QStringLiteral("请求错误,请检查网络连接");
    return QStringLiteral("翻译服务拒绝了请求：HTTP状态%1").arg(status) +
           (meaning.isEmpty() ? QString() : QStringLiteral("（%1）").arg(meaning));
}

} // namespace

int drawSalt()
{
    // The upper bound of bounded() is exclusive: 65537 is what lets 65536 be drawn.
    return int(QRandomGenerator::global()->bounded(32768, 65537));
}

QString makeSign(const QString &appId, const QString &words, const QString &salt,
                 const QString &key)
{
    // The text is hashed as it reads, before any percent-encoding. The four parts are joined
    // without separators, so their order alone decides the digest.
    const QByteArray signed_ = (appId + words + salt + key).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(signed_, QCryptographicHash::Md5).toHex());
}

QByteArray formEncode(const QString &text)
{
    // Qt leaves exactly the unreserved set alone and writes uppercase hex; the space is kept
    // out of the encoding so it can become '+'.
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArrayLiteral(" "));
    // A plus sign in the text is already %2B by now, so the two cannot be confused: "a b+c"
    // becomes "a b%2Bc", then "a+b%2Bc".
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray requestQuery(const QString &words, const QString &from_lang, const QString &to_lang,
                        int salt)
{
    const QString saltText = QString::number(salt);
    // The salt signed here must be the one sent below, hence the single saltText. The key enters
    // only the signature and is not itself a parameter.
    const QString sign = makeSign(appid, words, saltText, appseceret);
    return "q=" + formEncode(words) + "&from=" + from_lang.toUtf8() + "&to=" + to_lang.toUtf8() +
           "&appid=" + appid.toUtf8() + "&salt=" + saltText.toUtf8() + "&sign=" + sign.toUtf8();
}

QByteArray requestAddress(const QString &words, const QString &from_lang, const QString &to_lang,
                          int salt)
{
    // No length limit is applied here; outgoingRequest() is what chooses between GET and POST.
    return base_url.toUtf8() + '?' + requestQuery(words, from_lang, to_lang, salt);
}

Outgoing outgoingRequest(const QString &words, const QString &from_lang, const QString &to_lang,
                         int salt)
{
    // Built once, so that the address and the form carry the same salt and signature whichever is
    // used.
    const QByteArray query = requestQuery(words, from_lang, to_lang, salt);
    const QByteArray address = base_url.toUtf8() + '?' + query;
    // The limit counts encoded bytes, not characters: a Chinese character of three UTF-8 bytes
    // takes nine here, so 1000 of them make 9000 bytes and go as a POST.
    if (address.size() <= maxGetAddress)
        return {address, QByteArray()};
    return {base_url.toUtf8(), query};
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
    // The cut is kept whole, not just its pieces, because joinPieces() needs it again to put the
    // results together.
    const Cut cut = cutText(words, maxChars());
    const int count = int(cut.pieces.size());
    QStringList results;
    for (int piece = 0; piece < count; ++piece) {
        // The shared pair's pieces are spaced like its hops, silently: the chain logs its pause.
        if (piece > 0 && defaultPairInForce())
            pause();
        reportRequest(piece + 1, count);
        const QString &text = cut.pieces[std::size_t(piece)].text;
        // Each piece gets its own salt and signature. The plain text goes along with the request
        // because parse() checks the answer against its lines.
        const std::optional<QString> result =
            parse(outgoingRequest(text, from_lang, to_lang, drawSalt()), text);
        if (!result)
            return std::nullopt; // one failed piece fails the hop; nothing partial goes on
        results << *result;
    }
    const QString joined = joinPieces(cut, results, withinLineFor(to_lang));
    // parse() has already traced each piece's text, so the joined text is traced only when there
    // were several.
    if (count > 1)
        trace(joined.toUtf8());
    return joined;
}

// Each turn of the loop is one exchange: wait for the rate, fetch, classify the answer, report
// back to the rate. Only a repeatable error leads to another turn; every other outcome returns.
std::optional<QString> parse(const Outgoing &request, const QString &words)
{
    // Only a user's own pair learns its rate: the shared pair keeps its fixed pauses.
    const bool paced = !defaultPairInForce();
    // The rate is kept for an app ID at an endpoint. The space divides the two unambiguously, as
    // translate() has refused an app ID containing one.
    const QString pair = appid + QLatin1Char(' ') + base_url;
    // The count starts at 0 for the first sending, so with maxRepeats at 20 a request goes out at
    // most 21 times, each time with the same salt and signature.
    for (int repeats = 0;; ++repeats) {
        if (paced)
            awaitTurn(pair);
        const Fetched fetched = fetch(request.address, request.form);
        // A failure here means that no answer can be read; a refusal by HTTP status passes this
        // point and is sorted out by readAnswer().
        if (!fetched.failure.isEmpty()) {
            if (stopRequested()) // the user's own doing, said once by the chain
                return std::nullopt;
            logFailure(QStringLiteral("翻译请求失败：%1，请检查网络连接").arg(fetched.failure));
            return std::nullopt;
        }
        const Answer answer = readAnswer(fetched.status, fetched.body);
        if (!answer.traced.isEmpty())
            trace(answer.traced);
        // Noted before the switch, so that a repeat's awaitTurn() already takes this answer into
        // account.
        if (paced && answer.rateRefusal)
            noteRateRefusal(pair);
        else if (paced)
            noteAnswered(pair);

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
            // A paced request waits twice before its repeat: this pause, then its turn at the top
            // of the loop.
            pause();
            // This continues the for loop, past the line check below, which only a translated
            // answer reaches.
            continue;
        case Answer::HttpError:
            logFailure(statusRefusal(fetched.status));
            return std::nullopt;
        case Answer::Malformed:
            logFailure(QStringLiteral("翻译结果格式错误，服务器的应答无法识别"));
            return std::nullopt;
        case Answer::Translated:
            break;
        }
        // The split must match the text that was sent, since the answer's segments are held
        // against these lines. When they do not fit, there are no lines and the failure holds the
        // message to log.
        const LinesRead read = readLines(words.split(QLatin1Char('\n')), answer.segments);
        if (!read.lines) {
            logFailure(read.failure);
            return std::nullopt;
        }
        const QString joined = read.lines->join(QLatin1Char('\n'));
        trace(joined.toUtf8());
        return joined;
    }
}

} // namespace inkturn
