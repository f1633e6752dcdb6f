// SPDX-License-Identifier: MIT
// One blocking HTTP GET on the process's single network access manager.
#pragma once

#include <QByteArray>
#include <QString>

class QNetworkAccessManager;

namespace inkturn {

struct Fetched {
    int status = 0; // HTTP status; 0 when no complete answer arrived
    QByteArray body;
    QString failure; // why no complete answer arrived, in Chinese; empty otherwise
};

// The one manager of the process, so that connections are kept alive between hops.
QNetworkAccessManager &network();

// The largest translation answer taken: far above any real one, far below what hurts.
constexpr qint64 maxAnswerBytes = 16 * 1024 * 1024;

// Sends the address exactly as given (already percent-encoded) and waits, within the request time
// limit, for the whole answer. A body longer than maxBytes is cut off while it arrives and counts
// as a failure, so a server can neither fill the memory nor hold the program past the time limit.
Fetched fetch(const QByteArray &address, qint64 maxBytes = maxAnswerBytes);

} // namespace inkturn
