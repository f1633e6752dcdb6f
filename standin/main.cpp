// SPDX-License-Identifier: MIT
// inkturn-standin: a local stand-in for the translation service and the update server, for the
// offline demo, the tests and the benchmarks. It does not translate.
#include "standin/service.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

namespace {

// Returns the exit status 2, so that main can end with "return usage()" wherever an argument is
// wrong; a failure to listen exits with 1 instead.
int usage()
{
    std::cerr << "usage: inkturn-standin [--port N] [--appid ID --secret KEY]... "
                 "[--version-code TEXT] [--new-url URL] [--qps N] [--max-request-kib N] "
                 "[--max-chars N] [--max-request-line BYTES] [--drop-empty-lines] "
                 "[--delay-ms N] [--latency-ms N] [--transform synonyms|chains] "
                 "[--receive-ms N] [--connections-per-address N] [--refuse-to LANG] "
                 "[--refuse-at-once] [--drop-every N] [--harm LANG,LANG...]\n";
    return 2;
}

// Accepts text only when the whole of it is a decimal number within low and high, both included:
// "80" passes, "80x" fails because end stops at the x, and "" fails on its first character. A
// number too large for long comes back from strtol as the largest long, which the callers' upper
// bounds reject. out is written even on failure, so it counts only when the result is true.
bool number(const char *text, long low, long high, long &out)
{
    char *end = nullptr;
    out = std::strtol(text, &end, 10);
    return *text && !*end && out >= low && out <= high;
}

// "de,pt" -> {de, pt}.
std::set<std::string> languagesOf(const std::string &list)
{
    std::set<std::string> codes;
    std::size_t start = 0;
    // Empty items are skipped: "de,,pt" gives {de, pt}. After a trailing comma, as in "de,", start
    // equals the list's size, where substr still returns an empty string, and the loop ends there.
    for (;;) {
        const std::size_t end = list.find(',', start);
        const std::string code = list.substr(start, end - start);
        if (!code.empty())
            codes.insert(code);
        if (end == std::string::npos)
            return codes;
        start = end + 1;
    }
}

} // namespace

// Reads the options, blocks the stop signals, starts the server and then sleeps until a signal
// comes. The blocking has to stay ahead of the start, and the limits have to be set before it too.
int main(int argc, char **argv)
{
    standin::Config config;
    long port = 0;
    // Kept in KiB, the option's unit, and multiplied back to bytes at the start: 65536 / 1024 =
    // 64.
    long requestKib = long(standin::defaultRequestMemory / 1024);
    long requestLine = 8192; // where common web servers answer 414
    long receiveMs = long(standin::defaultReceiveLimit.count());
    long perAddress = long(standin::defaultConnectionsPerAddress);
    // Stays set after a --secret, so a second --secret replaces the first for the same ID. A
    // --secret ahead of any --appid ends in the usage text.
    std::string pendingAppid;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--drop-empty-lines") {
            config.dropEmptyLines = true;
            continue;
        }
        if (option == "--refuse-at-once") {
            config.refuseAtOnce = true;
            continue;
        }
        // The options without a value have been dealt with above; whatever is left takes the next
        // argument, even one that begins with dashes.
        if (i + 1 >= argc)
            return usage();
        const char *value = argv[++i];
        // A value that fails its check makes its branch false, and the chain runs on to the final
        // else: a bad value and an unknown option both end in the usage text.
        long parsed = 0;
        if (option == "--port" && number(value, 0, 65535, parsed))
            port = parsed;
        else if (option == "--appid")
            pendingAppid = value;
        else if (option == "--secret" && !pendingAppid.empty())
            config.pairs[pendingAppid] = value;
        else if (option == "--version-code")
            config.versionCode = value;
        else if (option == "--new-url")
            config.newUrl = value;
        else if (option == "--qps" && number(value, 0, 1000000, parsed))
            config.qps = int(parsed);
        else if (option == "--max-request-kib" && number(value, 4, 1024 * 1024, parsed))
            requestKib = parsed;
        else if (option == "--max-chars" && number(value, 1, 1000000, parsed))
            config.maxChars = int(parsed);
        else if (option == "--max-request-line" && number(value, 0, 1024 * 1024 * 1024, parsed))
            requestLine = parsed;
        else if (option == "--delay-ms" && number(value, 0, 600000, parsed))
            config.versionDelayMs = int(parsed);
        else if (option == "--latency-ms" && number(value, 0, 600000, parsed))
            config.latencyMs = int(parsed);
        else if (option == "--transform" &&
                 (value == std::string("synonyms") || value == std::string("chains")))
            config.transform = value == std::string("chains") ? standin::Transform::Chains
                                                              : standin::Transform::Synonyms;
        else if (option == "--drop-every" && number(value, 0, 1000000, parsed))
            config.dropEvery = int(parsed);
        else if (option == "--refuse-to")
            config.refuseTo = value;
        else if (option == "--harm" && !std::string(value).empty())
            config.harmFrom = languagesOf(value);
        else if (option == "--receive-ms" && number(value, 100, 600000, parsed))
            receiveMs = parsed;
        else if (option == "--connections-per-address" &&
                 number(value, 1, long(standin::connectionLimit), parsed))
            perAddress = parsed;
        else
            return usage();
    }

    // Signals are taken synchronously below; the server's threads must not receive them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the mask of the thread that creates it, so this comes before the
    // server starts its own. sigwait also needs the signals blocked: otherwise their default
    // action would end the process before stop() could run.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared before the server, whose handler refers to it: locals are destroyed in reverse
    // order, so the service outlives the server.
    standin::Service service(config);
    // Runs on the server's threads, not on main's, and on several at once when each connection has
    // its own.
    standin::HttpServer server([&](const standin::Request &request) {
        const auto started = std::chrono::steady_clock::now();
        standin::Reply reply = service.handle(request);
        const auto handling = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        // One line per request, as it arrives and before any answer is held back: method, path,
        // the languages of a translation ("zh>en"), status, the service's error code if any ("error
        // 54003" for a request over the rate), and the time spent answering (the floor the
        // benchmarks compare against).
        const auto code = reply.body.find("\"error_code\":\"");
        // 14 is the length of the searched text, quotes and colon included, so the copy starts at
        // the code's first digit and takes five characters.
        const std::string error =
            code == std::string::npos ? "" : " error " + reply.body.substr(code + 14, 5);
        const auto from = request.params.find("from"), to = request.params.find("to");
        const std::string languages = from == request.params.end() || to == request.params.end()
                                          ? ""
                                          : " " + from->second + ">" + to->second;
        // A dropped reply still carries a status, but it is never sent, so the log doesn't show
        // it.
        const std::string status = reply.drop ? "dropped" : std::to_string(reply.status);
        std::fprintf(stderr, "%s %s%s %s%s %lldus\n", request.method.c_str(), request.path.c_str(),
                     languages.c_str(), status.c_str(), error.c_str(),
                     static_cast<long long>(handling.count()));
        // The server applies the reply's hold only after this return, so the logged time leaves it
        // out.
        return reply;
    });
    server.limitRequestLine(std::size_t(requestLine));
    server.limitReceiveTime(std::chrono::milliseconds(receiveMs));
    server.limitConnectionsPerAddress(unsigned(perAddress));
    // An answer held back must hold back no other: the client keeps many requests out at once.
    if (config.versionDelayMs || config.latencyMs)
        server.useThreadPerConnection();
    if (!server.start(std::uint16_t(port), std::size_t(requestKib) * 1024)) {
        std::fprintf(stderr, "inkturn-standin: cannot listen on 127.0.0.1:%ld: %s\n", port,
                     std::strerror(errno));
        return 1;
    }
    // With --port 0 the system picks the port, and this line is how whoever started the program
    // learns it.
    std::printf("http://127.0.0.1:%u\n", unsigned(server.port()));
    // Into a pipe stdout is buffered in full, and main is about to block: without the flush a
    // waiting reader would not see the address.
    std::fflush(stdout);

    int received = 0;
    // Blocks main until SIGINT or SIGTERM arrives, while the server works on its own threads.
    // Which of the two came makes no difference.
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
