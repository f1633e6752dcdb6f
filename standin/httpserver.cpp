// SPDX-License-Identifier: MIT
#include "standin/httpserver.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>

namespace standin {
namespace {

struct Exchange {
    Request request;
    MHD_PostProcessor *form = nullptr;
    bool started = false;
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

void onCompleted(void *, MHD_Connection *, void **context, MHD_RequestTerminationCode)
{
    delete static_cast<Exchange *>(*context);
    *context = nullptr;
}

MHD_Result collectArgument(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    static_cast<Request *>(cls)->params[key] = value ? value : "";
    return MHD_YES;
}

MHD_Result collectField(void *cls, MHD_ValueKind, const char *key, const char *, const char *,
                        const char *, const char *data, uint64_t, size_t size)
{
    // Long values arrive in pieces.
    static_cast<Request *>(cls)->params[key].append(data, size);
    return MHD_YES;
}

MHD_Result queue(MHD_Connection *connection, const Reply &reply)
{
    MHD_Response *response = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char *>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    if (!reply.location.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_LOCATION, reply.location.c_str());
    const MHD_Result queued = MHD_queue_response(connection, unsigned(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result onRequest(void *cls, MHD_Connection *connection, const char *url, const char *method,
                     const char *version, const char *upload, size_t *uploadSize, void **context)
{
    auto *exchange = static_cast<Exchange *>(*context);
    Request &request = exchange->request;
    const auto *server = static_cast<HttpServer *>(cls);
    if (!exchange->started) {
        exchange->started = true;
        const std::size_t requestLine =
            std::strlen(method) + 1 + request.target.size() + 1 + std::strlen(version);
        if (server->requestLineLimit() != 0 && requestLine > server->requestLineLimit()) {
            Reply tooLong(414, "Request-URI Too Long");
            tooLong.contentType = "text/plain";
            return queue(connection, tooLong);
        }
        request.method = method;
        request.path = url;
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &collectArgument, &request);
        if (request.method == "POST")
            exchange->form =
                MHD_create_post_processor(connection, 64 * 1024, &collectField, &request);
        if (exchange->form)
            return MHD_YES; // the body follows
    }
    if (*uploadSize != 0) {
        if (exchange->form)
            MHD_post_process(exchange->form, upload, *uploadSize);
        request.body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    return queue(connection, server->answer(request));
}

} // namespace

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {}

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
    const unsigned int howTheThreadsServeConnections =
        MHD_USE_AUTO_INTERNAL_THREAD | (threadPerConnection_ ? MHD_USE_THREAD_PER_CONNECTION : 0);
    daemon_ = MHD_start_daemon(howTheThreadsServeConnections, port, nullptr, nullptr, &onRequest,
                               this, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_URI_LOG_CALLBACK,
                               &onUri, nullptr, MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, nullptr,
                               MHD_OPTION_CONNECTION_MEMORY_LIMIT, requestMemory, MHD_OPTION_END);
    if (!daemon_)
        return false;
    port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;
    return true;
}

void HttpServer::stop()
{
    if (daemon_)
        MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

} // namespace standin
