// SPDX-License-Identifier: MIT
#include "standin/service.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <set>
#include <vector>

namespace standin {
namespace {

const std::set<std::string> languages{
    "zh", "en",  "de", "jp", "pt", "it",  "pl",  "bul", "est", "yue", "wyw", "kor", "fra", "spa",
    "th", "ara", "ru", "el", "nl", "dan", "fin", "cs",  "rom", "slo", "swe", "hu",  "cht", "vie"};

// Swapped once, left to right, longest match first.
const std::vector<std::pair<std::string, std::string>> synonyms{
    {"我们", "咱们"}, {"非常", "十分"}, {"但是", "可是"}, {"因为", "由于"}, {"所以", "因此"},
    {"重要", "关键"}, {"方法", "办法"}, {"问题", "难题"}, {"认为", "觉得"}, {"迅速", "快速"},
    {"使用", "运用"}, {"可以", "能够"}, {"美丽", "漂亮"}, {"开始", "着手"}, {"研究", "探究"},
    {"提高", "提升"}, {"目前", "当前"}, {"如果", "假如"}, {"虽然", "尽管"}, {"例如", "比如"},
    {"帮助", "协助"}, {"学生", "学子"}, {"很", "挺"},     {"说", "讲"},     {"看", "瞧"},
};

Reply json(const QJsonObject &object)
{
    return {200, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString()};
}

Reply error(const char *code, const char *message)
{
    return json({{"error_code", code}, {"error_msg", message}});
}

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

std::string untagged(const std::string &line)
{
    if (line.size() > 2 && line[0] == '[') {
        const auto end = line.find("] ");
        if (end != std::string::npos && end <= 5)
            return line.substr(end + 2);
    }
    return line;
}

std::string swapSynonyms(const std::string &line)
{
    std::string out;
    out.reserve(line.size());
    for (std::size_t at = 0; at < line.size();) {
        const auto match = std::find_if(synonyms.begin(), synonyms.end(), [&](const auto &pair) {
            return line.compare(at, pair.first.size(), pair.first) == 0;
        });
        if (match != synonyms.end()) {
            out += match->second;
            at += match->first.size();
        } else {
            out += line[at++];
        }
    }
    return out;
}

} // namespace

std::string sign(const std::string &appid, const std::string &q, const std::string &salt,
                 const std::string &key)
{
    const std::string input = appid + q + salt + key;
    return QCryptographicHash::hash(QByteArray::fromStdString(input), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

std::string translateLine(const std::string &line, const std::string &to)
{
    const std::string body = untagged(line);
    return to == "zh" ? swapSynonyms(body) : "[" + to + "] " + body;
}

std::string translateText(const std::string &q, const std::string &to)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = q.find('\n', start);
        out += translateLine(q.substr(start, end - start), to);
        if (end == std::string::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

Service::Service(Config config) : config_(std::move(config)) {}

Reply Service::handle(const Request &request)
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
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> lock(mutex_);
    auto &times = recent_[appid];
    while (!times.empty() && now - times.front() >= std::chrono::seconds(1))
        times.pop_front();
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
    if (!admit(appid))
        return error("54003", "Invalid Access Limit");
    if ((from != "auto" && !languages.count(from)) || !languages.count(to))
        return error("58001", "INVALID_TO_PARAM");

    QJsonArray segments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = q.find('\n', start);
        const std::string line = q.substr(start, end - start);
        const bool blank = line.find_first_not_of(" \t\r") == std::string::npos;
        if (!(blank && config_.dropEmptyLines))
            segments.append(
                QJsonObject{{"src", text(line)}, {"dst", text(translateLine(line, to))}});
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return json({{"from", text(from)}, {"to", text(to)}, {"trans_result", segments}});
}

} // namespace standin
