// SPDX-License-Identifier: MIT
// A small HTTP server on 127.0.0.1 (libmicrohttpd): the stand-in's transport, and the server that
// the tests start in-process.
#pragma once

#include "standin/receivewatch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

struct MHD_Daemon;

namespace standin {

struct Request {
    std::string method;
    std::string target; // the request target exactly as it arrived on the wire
    std::string path;
    std::map<std::string, std::string> params; // decoded query (GET) or form body (POST)
    std::string body{};                        // the body as it arrived (POST)
};

struct Reply {
    Reply(int status = 200, std::string body = {}) : status(status), body(std::move(body)) {}
    int status;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::string location; // sent as the Location header when not empty
    // Kept back this long before it is sent, as a distant service answers; a stop sends it at
    // once. Needs a thread for each connection, or it holds back every other one.
    std::chrono::milliseconds hold{0};
    // The connection is closed without an answer (after the hold), as a server or a network
    // that drops it does.
    bool drop = false;
};

using Handler = std::function<Reply(const Request &)>;

// Room for a text of about 6,000 bytes of Chinese sent by GET.
constexpr std::size_t defaultRequestMemory = 64 * 1024;
// A connection silent this long is closed, so half-sent requests cannot pile up.
constexpr unsigned connectionTimeoutSeconds = 3;
// Connections served at once; more are closed as they arrive. Well under the usual limit of 1,024
// open files, so the server never runs out of them.
constexpr unsigned connectionLimit = 256;
// Connections one address may hold; more are closed as they arrive. Half the server, so one
// client cannot take it all, and far above the few dozen a fast client keeps open.
constexpr unsigned defaultConnectionsPerAddress = connectionLimit / 2;
// The time to send a whole request, from the connection's start or the previous answer: a client
// that trickles a request in cannot keep its connection, however steadily it sends.
constexpr std::chrono::milliseconds defaultReceiveLimit{5000};
// At the stop, the longest wait for answers already on their way out.
constexpr std::chrono::milliseconds stopDrain{1000};

class HttpServer {
public:
    explicit HttpServer(Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. False when the port cannot be bound.
    // requestMemory bounds one request: the text travels in the request line, so it sets the
    // longest text accepted. The whole amount is touched for every connection, so a large value
    // slows every request down. A request body is held to the same bound (413 past it).
    bool start(std::uint16_t port, std::size_t requestMemory = defaultRequestMemory);
    std::uint16_t port() const { return port_; }
    // Before start(): a thread for each connection, so that a request the handler holds back holds
    // back no other. Costs a little on every request.
    void useThreadPerConnection() { threadPerConnection_ = true; }
    // Answers 414 to a request line (method, target, version) longer than bytes, as common web
    // servers do; 0, the default, sets no limit beyond the request memory.
    void limitRequestLine(std::size_t bytes) { requestLineLimit_ = bytes; }
    std::size_t requestLineLimit() const { return requestLineLimit_; }
    // Before start(): the time to receive a whole request (defaultReceiveLimit).
    void limitReceiveTime(std::chrono::milliseconds limit) { watch_.setLimit(limit); }
    // Before start(): the connections one address may hold (defaultConnectionsPerAddress).
    void limitConnectionsPerAddress(unsigned count) { connectionsPerAddress_ = count; }
    std::size_t maxBody() const { return maxBody_; }
    // Answers being held back now (Reply::hold).
    int heldAnswers() const;
    // Sends held answers at once, closes what arrives from then on unanswered, lets the answers
    // on their way out reach their clients (stopDrain at most) and closes every connection.
    void stop();
    // Serves a connected socket as if accepted from the listener (the server closes it); for
    // driving the server without the network, as the fuzzing does.
    bool serve(int socket);

    // For the library's callbacks.
    Reply answer(const Request &request) const { return handler_(request); }
    void hold(std::chrono::milliseconds time);
    bool stopping() const;
    void answerStarted();
    void answerEnded();
    ReceiveWatch &watch() { return watch_; }

private:
    Handler handler_;
    ReceiveWatch watch_;
    mutable std::mutex holdMutex_;
    std::condition_variable holdEnds_;
    bool stopping_ = false;
    int held_ = 0;
    int answering_ = 0; // requests given to the handler whose answer is not yet sent
    unsigned connectionsPerAddress_ = defaultConnectionsPerAddress;
    std::atomic<MHD_Daemon *> daemon_{nullptr}; // read by the admission check on its thread
    std::uint16_t port_ = 0;
    std::size_t requestLineLimit_ = 0;
    bool threadPerConnection_ = false;
    std::size_t maxBody_ = defaultRequestMemory;
};

} // namespace standin
