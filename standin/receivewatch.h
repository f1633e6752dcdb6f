// SPDX-License-Identifier: MIT
// The time a connection is given to send a whole request. The library's idle timeout alone lets a
// client that sends one header line a second hold a connection for as long as it likes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace standin {

class ReceiveWatch {
public:
    struct Link; // one connection's socket and its deadline

    ReceiveWatch() = default;
    ~ReceiveWatch();
    ReceiveWatch(const ReceiveWatch &) = delete;
    ReceiveWatch &operator=(const ReceiveWatch &) = delete;

    // Before start().
    void setLimit(std::chrono::milliseconds limit) { limit_ = limit; }
    std::chrono::milliseconds limit() const { return limit_; }
    void start();
    void stop();

    // A connection is accepted: its first request's time starts.
    Link *opened(int socket);
    // The request is whole (or refused): no deadline while it is answered.
    void received(Link *link);
    // The answer is sent: the next request's time starts.
    void awaiting(Link *link);
    // Before the socket is closed, so that the watch never touches a reused descriptor.
    void closed(Link *link);

private:
    void run();

    std::chrono::milliseconds limit_{5000};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unordered_set<Link *> links_;
    std::thread thread_;
};

} // namespace standin
