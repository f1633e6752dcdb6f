// SPDX-License-Identifier: MIT
// One hop of a chain: one signed request to the translation service, one text back.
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
// The full request address for the credentials and endpoint in force.
QByteArray requestAddress(const QString &words, const QString &from_lang, const QString &to_lang,
                          int salt);

// Translates words; no result when the request failed (the reason is already in the log).
[[nodiscard]] std::optional<QString> translate(const QString &words, const QString &from_lang,
                                               const QString &to_lang);
// Sends one request address, repeating it while the service reports an error that may clear.
[[nodiscard]] std::optional<QString> parse(const QByteArray &url);

// How many times one request is repeated at most while the service keeps reporting errors.
constexpr int maxRepeats = 20;

} // namespace inkturn
