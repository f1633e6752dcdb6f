// SPDX-License-Identifier: MIT
// A server on 127.0.0.1 that answers every request with the same bytes, headers included, and keeps
// each request's head as it arrived. Runs on the test's thread, served while the client waits.
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

class CannedServer : public QObject {
    Q_OBJECT
public:
    // headers: lines such as "Content-Encoding: gzip\r\n"; the status line and the length are
    // added.
    CannedServer(const QByteArray &headers, const QByteArray &body);
    QByteArray url(const char *path) const;
    // The head of every request (request line and header lines), in the order they arrived.
    QList<QByteArray> heads() const { return heads_; }

private:
    QTcpServer listener_;
    QByteArray answer_;
    QList<QByteArray> heads_;
};
