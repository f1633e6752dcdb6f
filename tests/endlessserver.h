// SPDX-License-Identifier: MIT
// A server on 127.0.0.1 whose answer never ends: it floods its body as fast as the client takes
// it, or trickles it one byte at a time. Runs on the test's thread, served while the client waits.
#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTimer>

class EndlessServer : public QObject {
    Q_OBJECT
public:
    enum Pace { Flood, Trickle };
    Q_ENUM(Pace)
    // announcedLength, when not 0, is sent as the Content-Length (and never honoured).
    explicit EndlessServer(Pace pace, qint64 announcedLength = 0);
    QByteArray url(const char *path) const;
    // Body bytes sent so far, over all connections.
    qint64 sent() const { return sent_; }

private:
    void serve(QTcpSocket *socket);
    void feed(QTcpSocket *socket);

    QTcpServer listener_;
    Pace pace_;
    qint64 announcedLength_;
    qint64 sent_ = 0;
};
