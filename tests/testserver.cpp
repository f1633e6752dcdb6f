// SPDX-License-Identifier: MIT
#include "testserver.h"

#include "client/network.h"

#include <QNetworkAccessManager>
#include <QtTest>

#include <memory>

// Passes every request through record(), which notes it with its arrival time and then lets the
// handler answer. The accessors copy the notes under the same mutex, so a test may call them while
// connection threads are still adding more. translations() and sentFromChinese() filter such a
// copy and keep its order. server_ is the last member and so is destroyed first, while the
// handler, the mutex and the lists its callback uses still exist.
TestServer::TestServer(standin::Handler handler, Serving serving)
    : handler_(std::move(handler)),
      server_([this](const standin::Request &request) { return record(request); })
{
    if (serving == SideBySide)
        server_.useThreadPerConnection();
    if (!server_.start(0))
        qFatal("cannot start the test server on 127.0.0.1");
}

// The handler shares ownership of the service, which therefore lives as long as the handler does.
TestServer::TestServer(const standin::Config &config, Serving serving)
    : TestServer([service = std::make_shared<standin::Service>(config)](
                     const standin::Request &request) { return service->handle(request); },
                 serving)
{
}

QByteArray TestServer::url(const char *path) const
{
    // The port is read back from the server, since start(0) leaves the choice to the system.
    return "http://127.0.0.1:" + QByteArray::number(server_.port()) + path;
}

std::vector<standin::Request> TestServer::requests() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::chrono::steady_clock::time_point> TestServer::arrivals() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
}

std::vector<standin::Request> TestServer::translations() const
{
    std::vector<standin::Request> found;
    for (const standin::Request &request : requests())
        if (request.path == "/api/trans/vip/translate")
            found.push_back(request);
    return found;
}

QStringList TestServer::sentFromChinese() const
{
    QStringList sent;
    for (const standin::Request &request : translations())
        if (request.params.at("from") == "zh")
            sent << QString::fromStdString(request.params.at("q"));
    return sent;
}

standin::Reply TestServer::record(const standin::Request &request)
{
    {
        // Both lists grow under one lock, so the same index means the same request in each. The
        // lock ends before the handler runs: one that holds its answer back would otherwise block
        // the other connections and the accessors.
        const std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        arrivals_.push_back(std::chrono::steady_clock::now());
    }
    return handler_(request);
}

standin::Reply reply(int status, const QByteArray &body)
{
    return {status, body.toStdString()};
}

inkturn::Fetched fetchOnce(const QByteArray &address, const QByteArray &form)
{
    QNetworkAccessManager manager;
    inkturn::NetworkPool::prepare(manager);
    return inkturn::fetch(manager, address, form);
}
