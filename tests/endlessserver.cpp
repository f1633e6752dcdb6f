// SPDX-License-Identifier: MIT
#include "endlessserver.h"

#include <QTcpSocket>

namespace {
// Kept queued in the socket while flooding: enough to keep loopback busy, little to hold.
constexpr qint64 floodQueue = 256 * 1024;
} // namespace

// Hands each connection to serve(), which answers the first bytes of a request with a head and an
// opened body, then lets either feed() or a timer lengthen that body until the client hangs up.
// The port is whichever one the system gives. It all runs from this thread's event loop, so a
// client that blocks without running the loop gets nothing.
EndlessServer::EndlessServer(Pace pace, qint64 announcedLength)
    : pace_(pace), announcedLength_(announcedLength)
{
    if (!listener_.listen(QHostAddress::LocalHost))
        qFatal("cannot start the endless server on 127.0.0.1");
    connect(&listener_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = listener_.nextPendingConnection())
            serve(socket);
    });
}

QByteArray EndlessServer::url(const char *path) const
{
    return "http://127.0.0.1:" + QByteArray::number(listener_.serverPort()) + path;
}

void EndlessServer::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The answer starts as soon as the request has arrived, whatever it asked.
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        socket->readAll();
        // A request can arrive in several pieces, each raising readyRead; the mark keeps a later
        // piece from sending a second head or starting a second timer.
        if (socket->property("answering").toBool())
            return;
        socket->setProperty("answering", true);
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        if (announcedLength_ > 0)
            head += "Content-Length: " + QByteArray::number(announcedLength_) + "\r\n";
        socket->write(head + "\r\n{\"trans_result\":\"");
        if (pace_ == Flood) {
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { feed(socket); });
            feed(socket);
        } else {
            // Child of the socket, so the timer goes when the disconnected socket is deleted.
            auto *drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [this, socket] {
                socket->write("a");
                ++sent_;
            });
            drip->start(20);
        }
    });
}

void EndlessServer::feed(QTcpSocket *socket)
{
    const QByteArray chunk(64 * 1024, 'a');
    // From an empty queue this adds about four chunks of 64 KiB and returns; bytesWritten calls it
    // again as the client drains them. Without the bound the loop would never give the event loop
    // its turn.
    while (socket->bytesToWrite() < floodQueue) {
        socket->write(chunk);
        sent_ += chunk.size();
    }
}
