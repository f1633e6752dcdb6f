// SPDX-License-Identifier: MIT
// An HTTP server on 127.0.0.1, started by the test itself on a free port, that records every
// request as it arrived.
#pragma once

#include "client/fetch.h"
#include "standin/httpserver.h"
#include "standin/service.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class TestServer {
public:
    // SideBySide: a thread for each connection, so that an answer held back holds back no other.
    enum Serving { OneAtATime, SideBySide };
    explicit TestServer(standin::Handler handler, Serving serving = OneAtATime);
    // Speaks the stand-in's protocol with the given pairs.
    explicit TestServer(const standin::Config &config, Serving serving = OneAtATime);

    QByteArray url(const char *path) const;
    std::vector<standin::Request> requests() const;
    // When each request arrived, in the same order.
    std::vector<std::chrono::steady_clock::time_point> arrivals() const;
    // Requests to the translation endpoint only.
    std::vector<standin::Request> translations() const;
    // The texts that left Chinese: what the first hop of each chain carried.
    QStringList sentFromChinese() const;

private:
    standin::Reply record(const standin::Request &request);

    standin::Handler handler_;
    mutable std::mutex mutex_;
    std::vector<standin::Request> requests_;
    std::vector<std::chrono::steady_clock::time_point> arrivals_;
    standin::HttpServer server_;
};

// Answers that a test server's handler holds back until released: a request stays in flight. The
// bound only keeps a broken test from hanging.
class HeldAnswers {
public:
    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
};

// Shorthand for a reply built from a status and a body.
standin::Reply reply(int status, const QByteArray &body);

// One blocking GET (or form POST) on an access manager of its own, prepared as the program's are.
inkturn::Fetched fetchOnce(const QByteArray &address, const QByteArray &form = QByteArray());
