// SPDX-License-Identifier: MIT
#include "standin/receivewatch.h"

#ifdef _WIN32
#include <winsock2.h>
// Winsock has its own name for closing both directions; run() uses the POSIX name on either
// platform.
#define SHUT_RDWR SD_BOTH
#else
#include <sys/socket.h>
#endif

#include <algorithm>

namespace standin {

// Cuts off connections whose current request has not arrived whole by its deadline. Callers get a
// Link from opened() and pass it back to received(), awaiting() and closed(), while one thread in
// run() sleeps until the nearest deadline and shuts down the sockets that are late. mutex_ guards
// the set, stopping_ and each Link's flag and deadline.
struct ReceiveWatch::Link {
    int socket;
    bool receiving;
    std::chrono::steady_clock::time_point deadline;
};

ReceiveWatch::~ReceiveWatch()
{
    // The thread walks links_, so it must be joined before the links are freed.
    stop();
    for (Link *link : links_)
        delete link;
}

void ReceiveWatch::start()
{
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void ReceiveWatch::stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

ReceiveWatch::Link *ReceiveWatch::opened(int socket)
{
    auto *link = new Link{socket, true, std::chrono::steady_clock::now() + limit_};
    const std::lock_guard<std::mutex> lock(mutex_);
    links_.insert(link);
    return link;
}

void ReceiveWatch::received(Link *link)
{
    if (!link)
        return;
    const std::lock_guard<std::mutex> lock(mutex_);
    link->receiving = false;
}

void ReceiveWatch::awaiting(Link *link)
{
    if (!link)
        return;
    const std::lock_guard<std::mutex> lock(mutex_);
    link->receiving = true;
    link->deadline = std::chrono::steady_clock::now() + limit_;
}

void ReceiveWatch::closed(Link *link)
{
    if (!link)
        return;
    {
        // Erasing under the lock means run() is done with the link and cannot find it again, so it
        // can be deleted outside.
        const std::lock_guard<std::mutex> lock(mutex_);
        links_.erase(link);
    }
    delete link;
}

void ReceiveWatch::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const auto now = std::chrono::steady_clock::now();
        // A deadline set later lies at least a limit ahead, so this wakes in time for it.
        auto next = now + limit_;
        for (Link *link : links_) {
            if (!link->receiving)
                continue;
            if (link->deadline <= now) {
                // The library reads the end of the stream and closes the connection itself.
                ::shutdown(link->socket, SHUT_RDWR);
                // Without this the same socket would be shut down again at each wake; awaiting()
                // arms the link anew.
                link->receiving = false;
            } else {
                next = std::min(next, link->deadline);
            }
        }
        wake_.wait_until(lock, next);
    }
}

} // namespace standin
