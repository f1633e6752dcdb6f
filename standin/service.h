// SPDX-License-Identifier: MIT
// The stand-in's protocol: the translation endpoint and the version file, answered the way the
// real services answer. The translation itself is a stand-in, not a translator.
#pragma once

#include "standin/httpserver.h"
#include "standin/transform.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace standin {

struct Config {
    std::map<std::string, std::string> pairs; // app ID -> secret key
    std::string versionCode = "1.1";
    std::string newUrl = "https://inkturn.example.org/download";
    int qps = 0; // requests per second and app ID; 0 means no limit
    // Longest q accepted, in UTF-16 code units; 0 means no limit. A longer one is refused with
    // 54000, which repeating cannot cure.
    int maxChars = 0;
    bool dropEmptyLines = false; // leave blank lines out of the answer, as the service may
    Transform transform = Transform::Synonyms;
    // Every answer of the translation endpoint, refusals too, is held back this long: the
    // service's distance. The server must then serve each connection on its own thread.
    int latencyMs = 0;
    int versionDelayMs = 0; // the same for the version file: a distant update server
    // Translations into this language are refused with 58001, as the service refuses a direction
    // it does not offer: a run that fails at a chosen hop.
    std::string refuseTo{};
    // Back in Chinese from these languages, the answer takes harmLine(): a number and the Latin
    // words changed. Empty: no harm.
    std::set<std::string> harmFrom{};
    // Refusals (error codes) are answered at once, only translations held back latencyMs: the
    // real service refuses a request over the rate before it translates anything.
    bool refuseAtOnce = false;
    // Every dropEvery-th request to the translation endpoint has its connection closed unanswered
    // (and is not counted against the rate); 0 drops none.
    int dropEvery = 0;
};

// MD5 over app ID + text + salt + key (UTF-8), lowercase hex.
std::string sign(const std::string &appid, const std::string &q, const std::string &salt,
                 const std::string &key);

class Service {
public:
    explicit Service(Config config);
    Reply handle(const Request &request);

private:
    Reply translate(const Request &request);
    Reply answer(const Request &request);
    bool admit(const std::string &appid);

    const Config config_;
    std::mutex mutex_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> recent_;
    int translationRequests_ = 0; // under mutex_
};

} // namespace standin
