// SPDX-License-Identifier: MIT
// The stand-in's request handling: any request target and body give an answer.
#include "standin/service.h"
#include "wire.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static standin::Service service(standin::Config{{{"20260000000000042", "FuzzKey"}}});
    static standin::HttpServer server(
        [](const standin::Request &request) { return service.handle(request); });
    static const bool started = server.start(0);
    require(started, "the server starts");

    // The first byte picks the method; the target runs to the first line feed, the body after it.
    const std::string input(reinterpret_cast<const char *>(data), size);
    const bool post = !input.empty() && (input[0] & 1);
    const std::size_t cut = input.find('\n', 1);
    const std::string rawTarget =
        input.substr(input.empty() ? 0 : 1, cut == std::string::npos ? std::string::npos : cut - 1);
    const std::string body = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    // Any bytes, except those that would end the target instead of being in it.
    std::string target = "/";
    for (const char c : rawTarget) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\0' || c == '\t') {
            static const char hex[] = "0123456789ABCDEF";
            target += {'%', hex[(unsigned char)c >> 4], hex[c & 15]};
        } else {
            target += c;
        }
    }
    if (!rawTarget.empty() && rawTarget[0] == '/')
        target.erase(0, 1);

    std::string request = std::string(post ? "POST " : "GET ") + target +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (post)
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body;
    else
        request += "\r\n";
    const std::string answer = serveOnce(server, request);
    require(answer.rfind("HTTP/1.1 ", 0) == 0, "an answer");
    return 0;
}
