// SPDX-License-Identifier: MIT
// A small HTTP server on 127.0.0.1 (libmicrohttpd): the stand-in's transport, and the server that
// the tests start in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct MHD_Daemon;

namespace standin {

struct Request {
    std::string method;
    std::string target; // the request target exactly as it arrived on the wire
    std::string path;
    std::map<std::string, std::string> params; // decoded query (GET) or form body (POST)
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
};

using Handler = std::function<Reply(const Request &)>;

class HttpServer {
public:
    explicit HttpServer(Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. False when the port cannot be bound.
    bool start(std::uint16_t port);
    std::uint16_t port() const { return port_; }
    void stop();

    Reply answer(const Request &request) const { return handler_(request); }

private:
    Handler handler_;
    MHD_Daemon *daemon_ = nullptr;
    std::uint16_t port_ = 0;
};

} // namespace standin
