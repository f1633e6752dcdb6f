// SPDX-License-Identifier: MIT
// The client's form encoding against the stand-in's decoding, over the wire: any valid UTF-16 text
// arrives as it was sent, by GET and by POST, and both sides sign the same bytes.
#include "client/request.h"
#include "standin/service.h"
#include "wire.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

const char *const appid = "20260000000000042";
const char *const key = "FuzzKey0123456789abc";
const char *const salt = "40000";

// The server's handler writes the request and the checks read it, both under the mutex, as the
// handler may run on another thread.
struct Received {
    std::mutex mutex;
    standin::Request request;
};

// Any UTF-16 code units, with each lone surrogate replaced so that the text is valid.
QString validText(const std::uint8_t *data, std::size_t size)
{
    // Two bytes make one unit, and an odd last byte is dropped: 5 bytes give 2 units.
    QString text(reinterpret_cast<const QChar *>(data), int(size / 2));
    for (int i = 0; i < text.size(); ++i) {
        // A lone surrogate has no valid UTF-8 form, so it could not come back unchanged. D800 0041
        // becomes FFFD 0041, while the pair D83D DE00 is stepped over whole.
        const bool paired =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (paired)
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One server serves every input of the run. received is declared first because static locals
    // are destroyed in reverse order, so it outlives the handler that uses it.
    static Received received;
    static standin::HttpServer server([](const standin::Request &request) {
        const std::lock_guard<std::mutex> lock(received.mutex);
        received.request = request;
        return standin::Reply(200, "{}");
    });
    static const bool started = server.start(0);
    require(started, "the server starts");

    const QString text = validText(data, size);
    const QByteArray sign = inkturn::makeSign(appid, text, salt, key).toLatin1();
    const std::string form = ("q=" + inkturn::formEncode(text) + "&from=zh&to=en&appid=" + appid +
                              "&salt=" + salt + "&sign=" + sign)
                                 .toStdString();
    // The same form travels as the query and as the body.
    const std::string requests[] = {
        "GET /api/trans/vip/translate?" + form +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Connection: close\r\n\r\n",
        "POST /api/trans/vip/translate HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: " +
            std::to_string(form.size()) + "\r\n\r\n" + form,
    };
    for (const std::string &request : requests) {
        const std::string answer = serveOnce(server, request);
        // Printed before the check below can end the run.
        if (answer.rfind("HTTP/1.1 200", 0) != 0)
            std::fprintf(stderr, "answer: [%s]\n", answer.substr(0, 300).c_str());
        require(answer.rfind("HTTP/1.1 200", 0) == 0, "the request is answered");
        // Each request overwrites the last, so GET and POST are checked separately.
        const std::lock_guard<std::mutex> lock(received.mutex);
        const std::string q = received.request.params["q"];
        require(q == text.toStdString(), "decode(encode(x)) == x");
        require(standin::sign(appid, q, salt, key) == sign.toStdString(),
                "the same signature on both sides");
    }
    return 0;
}
