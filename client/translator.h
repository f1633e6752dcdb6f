// SPDX-License-Identifier: MIT
// One hop of a chain: signed requests to the translation service, one per piece, one text back.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace inkturn {

// A random salt, 32768 to 65536 inclusive.
int drawSalt();
// MD5 over app ID + text + salt + key (UTF-8), as 32 lowercase hex digits.
QString makeSign(const QString &appId, const QString &words, const QString &salt,
                 const QString &key);
// UTF-8 form encoding: unreserved ASCII stays, space becomes '+', every other byte %XX.
QByteArray formEncode(const QString &text);
// The query of a request: the six parameters, form-encoded, in their order.
QByteArray requestQuery(const QString &words, const QString &from_lang, const QString &to_lang,
                        int salt);
// The full GET address for the credentials and endpoint in force: the endpoint, '?', the query.
QByteArray requestAddress(const QString &words, const QString &from_lang, const QString &to_lang,
                          int salt);

// Longest address sent as a GET: common web servers refuse request lines beyond 8 KiB.
constexpr int maxGetAddress = 8000;

// One request as it goes on the wire.
struct Outgoing {
    QByteArray address; // the whole GET address, or the endpoint a form is POSTed to
    QByteArray form;    // the query as a POST body; null for a GET
};
// The GET of requestAddress while it is at most maxGetAddress bytes long; beyond that the same
// query POSTed to the endpoint.
Outgoing outgoingRequest(const QString &words, const QString &from_lang, const QString &to_lang,
                         int salt);

// Translates words, in pieces when they are longer than one request may carry; no result when a
// request failed (the reason is already in the log).
[[nodiscard]] std::optional<QString> translate(const QString &words, const QString &from_lang,
                                               const QString &to_lang);
// Sends one request for words, repeating it while the service reports an error that may clear,
// and returns the answer's text.
[[nodiscard]] std::optional<QString> parse(const Outgoing &request, const QString &words);

// How many times one request is repeated at most while the service keeps reporting errors.
constexpr int maxRepeats = 20;

} // namespace inkturn
