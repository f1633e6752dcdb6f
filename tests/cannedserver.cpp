// SPDX-License-Identifier: MIT
#include "cannedserver.h"

#include <QTcpSocket>

// Listens on a free loopback port from construction on, gathers what each connection sends until
// the blank line that ends a request's head, records that head and writes the prepared answer once
// before disconnecting.
CannedServer::CannedServer(const QByteArray &headers, const QByteArray &body)
    : answer_("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n" +
              headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body)
{
    if (!listener_.listen(QHostAddress::LocalHost))
        qFatal("cannot start the canned server on 127.0.0.1");
    connect(&listener_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = listener_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A head may arrive in several reads, so the earlier bytes are kept on the socket
                // and the whole is searched.
                QByteArray head = socket->property("head").toByteArray() + socket->readAll();
                socket->setProperty("head", head);
                const int end = head.indexOf("\r\n\r\n");
                // Later bytes, such as a request body, also get here; the flag keeps them from
                // drawing a second answer.
                if (end < 0 || socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                heads_ << head.left(end);
                socket->write(answer_);
                socket->disconnectFromHost(); // after what was written has gone
            });
        }
    });
}

QByteArray CannedServer::url(const char *path) const
{
    return "http://127.0.0.1:" + QByteArray::number(listener_.serverPort()) + path;
}
