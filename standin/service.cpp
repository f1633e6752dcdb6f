// SPDX-License-Identifier: MIT
#include "standin/service.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace standin {
namespace {

// Answers the translation endpoint and the version file from a fixed Config. handle() first drops
// the translation requests whose turn it is, lets answer() choose the endpoint and then notes in
// the reply how long it is to be held back. translate() checks parameters, app ID, signature,
// length, rate and languages in that order, and the first check to fail decides the error code;
// after them it turns q into one segment per line. Threads calling handle() share the request
// counter and the admission times, both kept under mutex_.
Reply json(const QJsonObject &object)
{
    return {200, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString()};
}

// A refusal goes out with status 200 like a translation, so only the error_code key in the body
// tells them apart; handle() relies on that key too.
Reply error(const char *code, const char *message)
{
    return json({{"error_code", code}, {"error_msg", message}});
}

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace

std::string sign(const std::string &appid, const std::string &q, const std::string &salt,
                 const std::string &key)
{
    // Nothing separates the four strings, and q goes in whole, line feeds included, so a signature
    // fits only the exact bytes found in the parameters.
    const std::string input = appid + q + salt + key;
    return QCryptographicHash::hash(QByteArray::fromStdString(input), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

Service::Service(Config config) : config_(std::move(config)) {}

Reply Service::handle(const Request &request)
{
    const bool translation = request.path == "/api/trans/vip/translate";
    if (translation && config_.dropEvery > 0) {
        // The lock ends with this block, before answer() is called: admit() takes the same mutex,
        // which is not recursive.
        const std::lock_guard<std::mutex> lock(mutex_);
        // With dropEvery 3, requests 3, 6 and 9 are dropped. The path alone decides what counts,
        // so malformed requests move the counter as well.
        if (++translationRequests_ % config_.dropEvery == 0) {
            Reply dropped;
            dropped.drop = true;
            return dropped;
        }
    }
    Reply reply = answer(request);
    // Quotes inside a translated text are escaped in the JSON, so a text that mentions
    // "error_code" does not match here.
    const bool refusal = reply.body.find("\"error_code\"") != std::string::npos;
    if (translation && !(refusal && config_.refuseAtOnce))
        reply.hold = std::chrono::milliseconds(config_.latencyMs);
    else if (request.path == "/inkturn/version.json")
        reply.hold = std::chrono::milliseconds(config_.versionDelayMs);
    return reply;
}

Reply Service::answer(const Request &request)
{
    if (request.path == "/api/trans/vip/translate" &&
        (request.method == "GET" || request.method == "POST"))
        return translate(request);
    if (request.path == "/inkturn/version.json" && request.method == "GET")
        return json(
            {{"version_code", text(config_.versionCode)}, {"newUrl", text(config_.newUrl)}});
    return {404, "{\"error\":\"not found\"}"};
}

bool Service::admit(const std::string &appid)
{
    if (config_.qps <= 0)
        return true;
    // The time is taken inside the lock, so that the times stay in order however the requests
    // that arrive together take turns.
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    auto &times = recent_[appid];
    while (!times.empty() && now - times.front() >= std::chrono::seconds(1))
        times.pop_front();
    // With qps 2 and requests at 0, 400, 900 and 1000 ms, the third is refused and the fourth
    // admitted, because the first is then a full second old. A refused request is not recorded, so
    // retrying does not prolong the wait.
    if (times.size() >= std::size_t(config_.qps))
        return false;
    times.push_back(now);
    return true;
}

Reply Service::translate(const Request &request)
{
    const auto param = [&](const char *key) {
        const auto found = request.params.find(key);
        return found == request.params.end() ? std::string() : found->second;
    };
    const std::string q = param("q"), from = param("from"), to = param("to"),
                      appid = param("appid"), salt = param("salt"), signature = param("sign");
    if (q.empty() || from.empty() || to.empty() || appid.empty() || salt.empty() ||
        signature.empty())
        return error("54000", "PARAM_FROM_TO_OR_Q_EMPTY");
    const auto pair = config_.pairs.find(appid);
    if (pair == config_.pairs.end())
        return error("52003", "UNAUTHORIZED USER");
    if (sign(appid, q, salt, pair->second) != signature)
        return error("54001", "Invalid Sign");
    if (config_.maxChars > 0 && text(q).size() > config_.maxChars)
        return error("54000", "PARAM_FROM_TO_OR_Q_EMPTY");
    // The rate is spent only by requests that passed the checks above, but one refused below for
    // its languages has already used its place.
    if (!admit(appid))
        return error("54003", "Invalid Access Limit");
    // "auto" is accepted as a source only; as a target it fails, since languages() does not hold
    // it.
    if ((from != "auto" && !languages().count(from)) || !languages().count(to) ||
        to == config_.refuseTo)
        return error("58001", "INVALID_TO_PARAM");

    QJsonArray segments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = q.find('\n', start);
        // On the last line end is npos, and the count is still large enough for substr to reach
        // the end of q. "a\n" gives two segments, "a" and an empty one.
        const std::string line = q.substr(start, end - start);
        const bool blank = line.find_first_not_of(" \t\r") == std::string::npos;
        std::string answer = translateLine(line, to, config_.transform);
        if (to == "zh" && config_.harmFrom.count(from) && !blank)
            answer = harmLine(answer);
        if (!(blank && config_.dropEmptyLines))
            segments.append(QJsonObject{{"src", text(line)}, {"dst", text(answer)}});
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return json({{"from", text(from)}, {"to", text(to)}, {"trans_result", segments}});
}

} // namespace standin
