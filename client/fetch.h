// SPDX-License-Identifier: MIT
// One blocking HTTP request, a GET or a form POST, on the process's single network access manager.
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

// Sends the address exactly as given (already percent-encoded) and waits, within the request time
// limit, for the whole answer. With a form (not null), POSTs it to the address as
// application/x-www-form-urlencoded and does not follow redirects.
Fetched fetch(const QByteArray &address, const QByteArray &form = QByteArray());

} // namespace inkturn
