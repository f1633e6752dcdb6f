// SPDX-License-Identifier: MIT
#include "standin/httpserver.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace standin {
namespace {

struct Exchange {
    Request request;
    MHD_PostProcessor *form = nullptr;
    bool started = false;
    bool answered = false; // the handler runs once a request, whatever the library asks again
    std::size_t bodySize = 0;
    ~Exchange()
    {
        if (form)
            MHD_destroy_post_processor(form);
    }
};

void *onUri(void *, const char *uri, MHD_Connection *)
{
    auto *exchange = new Exchange;
    exchange->request.target = uri;
    return exchange;
}

ReceiveWatch::Link *linkOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ReceiveWatch::Link *>(info->socket_context) : nullptr;
}

void onCompleted(void *cls, MHD_Connection *connection, void **context, MHD_RequestTerminationCode)
{
    auto *server = static_cast<HttpServer *>(cls);
    const auto *exchange = static_cast<Exchange *>(*context);
    if (exchange && exchange->answered)
        server->answerEnded();
    delete exchange;
    *context = nullptr;
    server->watch().awaiting(linkOf(connection));
}

void onConnection(void *cls, MHD_Connection *connection, void **socketContext,
                  MHD_ConnectionNotificationCode code)
{
    ReceiveWatch &watch = static_cast<HttpServer *>(cls)->watch();
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo *info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        *socketContext = info ? watch.opened(info->connect_fd) : nullptr;
    } else {
        watch.closed(static_cast<ReceiveWatch::Link *>(*socketContext));
        *socketContext = nullptr;
    }
}

// With lengths: a decoded value may hold NUL bytes (%00), which would cut a C string short.
MHD_Result collectArgument(void *cls, MHD_ValueKind, const char *key, size_t keySize,
                           const char *value, size_t valueSize)
{
    static_cast<Request *>(cls)->params[std::string(key, keySize)] =
        value ? std::string(value, valueSize) : std::string();
    return MHD_YES;
}

MHD_Result collectField(void *cls, MHD_ValueKind, const char *key, const char *, const char *,
                        const char *, const char *data, uint64_t, size_t size)
{
    // Long values arrive in pieces.
    static_cast<Request *>(cls)->params[key].append(data, size);
    return MHD_YES;
}

// Answered, or refused before the rest arrived: the receiving is over either way.
MHD_Result send(HttpServer &server, MHD_Connection *connection, const Reply &reply)
{
    server.watch().received(linkOf(connection));
    MHD_Response *response = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char *>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    if (!reply.location.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_LOCATION, reply.location.c_str());
    const MHD_Result queued = MHD_queue_response(connection, unsigned(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

// A body past the bound is refused as soon as it is known to be too long, announced or not: the
// rest is never read, and the connection is closed after the refusal.
MHD_Result refuseBody(HttpServer &server, MHD_Connection *connection)
{
    return send(server, connection, Reply(413, R"({"error":"request body too large"})"));
}

MHD_Result onRequest(void *cls, MHD_Connection *connection, const char *url, const char *method,
                     const char *version, const char *upload, size_t *uploadSize, void **context)
{
    HttpServer &server = *static_cast<HttpServer *>(cls);
    auto *exchange = static_cast<Exchange *>(*context);
    Request &request = exchange->request;
    if (exchange->answered)
        return MHD_NO;
    if (!exchange->started) {
        exchange->started = true;
        const std::size_t requestLine =
            std::strlen(method) + 1 + request.target.size() + 1 + std::strlen(version);
        if (server.requestLineLimit() != 0 && requestLine > server.requestLineLimit()) {
            Reply tooLong(414, "Request-URI Too Long");
            tooLong.contentType = "text/plain";
            return send(server, connection, tooLong);
        }
        request.method = method;
        request.path = url;
        MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, &collectArgument, &request);
        const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                         MHD_HTTP_HEADER_CONTENT_LENGTH);
        if (length && std::strtoull(length, nullptr, 10) > server.maxBody())
            return refuseBody(server, connection);
        if (request.method == "POST")
            exchange->form =
                MHD_create_post_processor(connection, 64 * 1024, &collectField, &request);
        if (exchange->form)
            return MHD_YES; // the body follows
    }
    if (*uploadSize != 0) {
        exchange->bodySize += *uploadSize;
        if (exchange->bodySize > server.maxBody())
            return refuseBody(server, connection);
        if (exchange->form)
            MHD_post_process(exchange->form, upload, *uploadSize);
        request.body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    // What arrives while the server stops is closed unanswered and never reaches the handler.
    if (server.stopping())
        return MHD_NO;
    exchange->answered = true;
    server.watch().received(linkOf(connection));
    server.answerStarted();
    const Reply reply = server.answer(request);
    if (reply.hold.count() > 0)
        server.hold(reply.hold);
    if (reply.drop)
        return MHD_NO; // the library closes the connection unanswered
    return send(server, connection, reply);
}

// Past the limit a new connection is closed as soon as it is accepted: the client learns at once,
// where a connection left waiting in the listen queue would hang until the idle ones time out.
// The library's own count, so that no connection can be miscounted.
MHD_Result admitConnection(void *cls, const sockaddr *, socklen_t)
{
    MHD_Daemon *const daemon = static_cast<std::atomic<MHD_Daemon *> *>(cls)->load();
    return !daemon || MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS)
                              ->num_connections < connectionLimit
               ? MHD_YES
               : MHD_NO;
}

} // namespace

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler))
{
    watch_.setLimit(defaultReceiveLimit);
}

HttpServer::~HttpServer()
{
    stop();
}

bool HttpServer::start(std::uint16_t port, std::size_t requestMemory)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    maxBody_ = requestMemory;
    {
        const std::lock_guard<std::mutex> lock(holdMutex_);
        stopping_ = false;
    }
    // No client can hold the server:
    // - poll, not epoll: with epoll (edge-triggered) a connection whose half request and close
    //   arrived before it was accepted was never read again and stayed in CLOSE-WAIT for good;
    // - the stop wakes the thread through its own channel (MHD_USE_ITC): without it the stop
    //   relied on the listening socket, which leaves the poll at the connection limit, so a full
    //   server never stopped;
    // - silent connections are closed after a few seconds, those past the limit at once, those
    //   past an address's share at once, and those slow to send a whole request at its deadline.
    // The library's own limit stays above ours only as a backstop: at it, the library stops
    // accepting and leaves new clients waiting in the listen queue.
    const unsigned int howTheThreadsServeConnections =
        MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_ITC |
        (threadPerConnection_ ? MHD_USE_THREAD_PER_CONNECTION : 0);
    watch_.start();
    MHD_Daemon *const started = MHD_start_daemon(
        howTheThreadsServeConnections, port, &admitConnection, &daemon_, &onRequest, this,
        MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_URI_LOG_CALLBACK, &onUri, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, this, MHD_OPTION_NOTIFY_CONNECTION,
        &onConnection, this, MHD_OPTION_CONNECTION_MEMORY_LIMIT, requestMemory,
        MHD_OPTION_CONNECTION_TIMEOUT, connectionTimeoutSeconds, MHD_OPTION_CONNECTION_LIMIT,
        connectionLimit + 64, MHD_OPTION_PER_IP_CONNECTION_LIMIT, connectionsPerAddress_,
        MHD_OPTION_END);
    if (!started) {
        watch_.stop();
        return false;
    }
    daemon_ = started;
    port_ = MHD_get_daemon_info(started, MHD_DAEMON_INFO_BIND_PORT)->port;
    return true;
}

bool HttpServer::serve(int socket)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    MHD_Daemon *const running = daemon_;
    return running && MHD_add_connection(running, socket, reinterpret_cast<const sockaddr *>(&peer),
                                         sizeof peer) == MHD_YES;
}

int HttpServer::heldAnswers() const
{
    const std::lock_guard<std::mutex> lock(holdMutex_);
    return held_;
}

void HttpServer::hold(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(holdMutex_);
    ++held_;
    holdEnds_.wait_for(lock, time, [this] { return stopping_; });
    --held_;
}

bool HttpServer::stopping() const
{
    const std::lock_guard<std::mutex> lock(holdMutex_);
    return stopping_;
}

void HttpServer::answerStarted()
{
    const std::lock_guard<std::mutex> lock(holdMutex_);
    ++answering_;
}

void HttpServer::answerEnded()
{
    {
        const std::lock_guard<std::mutex> lock(holdMutex_);
        --answering_;
    }
    holdEnds_.notify_all();
}

void HttpServer::stop()
{
    {
        // Held answers go out at once, and what is being answered is given a moment to reach its
        // client: the library's stop closes every connection at once, and a client that loses its
        // connection before the answer sends the request again.
        std::unique_lock<std::mutex> lock(holdMutex_);
        stopping_ = true;
        holdEnds_.notify_all();
        holdEnds_.wait_for(lock, stopDrain, [this] { return answering_ == 0; });
    }
    if (MHD_Daemon *const running = daemon_.exchange(nullptr))
        MHD_stop_daemon(running);
    watch_.stop();
}

} // namespace standin
