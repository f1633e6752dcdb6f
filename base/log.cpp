// SPDX-License-Identifier: MIT
#include "base/log.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <cstdio>

namespace inkturn {
namespace {

// Set once at start-up; read from the network's threads as well as the main one.
std::atomic<bool> tracing{false};

void dropUnlessFatal(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg)
        return;
    const QByteArray line = message.toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

void silenceQtMessages()
{
    qInstallMessageHandler(dropUnlessFatal);
}

void setTracing(bool on)
{
    tracing = on;
}

void trace(const QByteArray &line)
{
    if (!tracing)
        return;
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace inkturn
