// SPDX-License-Identifier: MIT
// What one answer of the translation service says, read from its status and bytes alone.
#pragma once

#include "client/pieces.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace inkturn {

struct Answer {
    enum Kind {
        Translated, // text holds the translation
        Refused,    // an error code that repeating the request cannot cure
        Repeatable, // an error code that may clear when the request is repeated
        HttpError,  // no error code, and a status other than 200
        Malformed,  // status 200, but no translation can be read from it
    };
    Kind kind = Malformed;
    std::vector<Segment> segments; // of a translation, in order
    QString text;                  // their "dst" joined by line feeds
    QString code; // the service's error code and message, for Refused and Repeatable
    QString message;
    bool rateRefusal = false;    // the pair sent more requests a second than the service takes
    bool badCredentials = false; // Refused because the app ID or key is wrong
    QByteArray traced;           // the answer as compact JSON when it is a JSON object, else empty
};

// Any bytes give one of the kinds; nothing here touches the network or the log.
[[nodiscard]] Answer readAnswer(int status, const QByteArray &body);

} // namespace inkturn
