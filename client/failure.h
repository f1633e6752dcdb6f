// SPDX-License-Identifier: MIT
// Why a request or a command ended without its text: a kind for the code that reacts to it, and
// the cause with its particulars, which each front end puts into its own words.
#pragma once

#include <QNetworkReply>
#include <QString>

namespace inkturn {

// Why no complete answer arrived.
struct NetworkFault {
    enum Kind {
        None,
        BadAddress, // the address is not one that can be sent
        TooLarge,   // bound: the answer passed it, in bytes, and was cut off
        NoAnswer,   // error: the network's fault; timedOut: the time limit passed first
    };
    Kind kind = None;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool timedOut = false;
    qint64 bound = 0;
    bool failed() const { return kind != None; }
};

struct Failure {
    enum Kind {
        None,
        Network,     // no complete answer arrived (refused, timed out, cut off)
        Refused,     // the service or the HTTP server refused the request
        Malformed,   // an answer that cannot be read or matched to the lines sent
        Credentials, // the pair cannot sign a request (e.g. an app ID that cannot be sent)
        Input,       // the text itself (empty, too long)
        Cancelled,   // the user stopped it
    };
    // What exactly happened; the fields each cause uses are named beside it.
    enum Cause {
        Unstated,
        Told,                  // detail: a front end's own words
        EmptyText,             // nothing to translate
        UnsendableAppid,       // the app ID would break the request's address
        NoAnswer,              // network: why
        KeptDropping,          // network: the fault; count: the repeats
        ServiceRefusal,        // code, detail: the service's error code and message; of kind
                               // Credentials when it names the app ID or key as wrong
        ServiceKeptRefusing,   // code, detail; count: the repeats
        HttpStatus,            // code: the status
        RedirectRefused,       // detail: the other origin (scheme, host, port) a server sent
                               // the request on to
        UnreadableAnswer,      // not a translation
        LineCountMismatch,     // not a line for each line sent
        LineTooLong,           // a line far longer than the one sent
        EmptyLine,             // a line with text came back empty; count: the repeats, if any
        HopTooLong,            // a hop far longer than the original
        SentenceCountMismatch, // a wording without a line for each sentence sent
        RoundCountMismatch,    // the same, within a round of rounds
        Stopped,               // the user stopped it
    };

    Failure() = default;
    // A failure in a front end's own words.
    Failure(Kind k, QString told) : kind(k), cause(Told), detail(std::move(told)) {}
    Failure(Kind k, Cause c, QString codeGiven = {}, QString detailGiven = {}, qint64 n = 0)
        : kind(k), cause(c), code(std::move(codeGiven)), detail(std::move(detailGiven)), count(n)
    {
    }
    // No answer, for the network's fault.
    Failure(NetworkFault fault, Cause c = NoAnswer, qint64 n = 0)
        : kind(Network), cause(c), count(n), network(fault)
    {
    }

    Kind kind = None;
    Cause cause = Unstated;
    QString code;
    QString detail;
    qint64 count = 0;
    NetworkFault network;
    // The hop a command stopped at, as language codes; empty when it stopped before one.
    QString from, to;
};

} // namespace inkturn
