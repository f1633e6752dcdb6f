// SPDX-License-Identifier: MIT
// What one answer of the translation service says, read from its status and bytes alone.
#pragma once

#include "client/failure.h"
#include "client/pieces.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace inkturn {

struct Answer {
    enum Kind {
        Translated, // segments hold the translation
        Refused,    // an error code that repeating the request cannot cure
        Repeatable, // an error code that may clear when the request is repeated
        HttpError,  // no error code, and a status other than 200
        Malformed,  // status 200, but no translation can be read from it
    };
    Kind kind = Malformed;
    std::vector<Segment> segments; // of a translation, in order
    QString code; // the service's error code and message, for Refused and Repeatable
    QString message;
    bool rateRefusal = false;    // the pair sent more requests a second than the service takes
    bool badCredentials = false; // Refused because the app ID or key is wrong
    QByteArray traced;           // the answer as compact JSON when it is a JSON object, else empty
};

// Any bytes give one of the kinds; nothing here touches the network or the log.
[[nodiscard]] Answer readAnswer(int status, const QByteArray &body);

// How much longer than what was sent a translation may be before it is taken for a broken or
// hostile answer. Counted in UTF-16 units. Chinese is the densest text the program sends: one
// character becomes an English or German word of 2 to 8 letters and a space, so a whole line grows
// about 2 to 4 times, and a short phrase or idiom up to about 8 times (画蛇添足, 4 characters, is
// "draw a snake and add feet to it", 31). The floors take care of short lines and texts, where one
// long word or a name spelled out already doubles the length: no real pair comes near 8 times and
// 500 units more on a line. A whole hop is compared with the command's original text, so that
// growth allowed on each line cannot add up from hop to hop.
constexpr int maxLineGrowth = 8;
constexpr int lineGrowthFloor = 500;
constexpr int maxHopGrowth = 8;
constexpr int hopGrowthFloor = 2000;

// Whether translation is no longer than a translation of sent can be.
[[nodiscard]] bool lineLengthPlausible(const QString &sent, const QString &translation);
// Whether text, the result of a hop, is no longer than a translation of original can be.
[[nodiscard]] bool hopLengthPlausible(const QString &original, const QString &text);

// One line's translation as one line: a translation never moves the lines after it. Each line end
// in it ("\n", "\r\n") is taken out; the parts it stood between join with nothing where either
// side is a space already, a character of a script written without spaces or a full-width mark
// (the break was only where the service wrapped the line), else with one space, as a line break
// between two words stood for one.
[[nodiscard]] QString asOneLine(const QString &translation);

// The translation of a request's lines read from an answer: one line per sent line, or why the
// answer cannot be one.
struct LinesRead {
    std::optional<QStringList> lines; // one line each, plausibly long
    // Why there are none. EmptyLine, a line with text translated to nothing, may be answered
    // when the request is repeated.
    Failure::Cause failure = Failure::Unstated;
};
// The one way to read a translation: matchAnswer(), then every line made one line and checked.
// A blank sent line comes back as it was sent, whatever the service made of it, so that it is
// the same whether sent or found in the cache; a line with text must come back with text.
[[nodiscard]] LinesRead readLines(const QStringList &sentLines,
                                  const std::vector<Segment> &segments);

} // namespace inkturn
