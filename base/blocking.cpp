// SPDX-License-Identifier: MIT
#include "base/blocking.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace inkturn {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // Not a nested QEventLoop: a quit requested meanwhile would end every running loop at once
    // and cut the wait short. Processing events by hand keeps the wait whole; the quit takes
    // effect when the command returns to the main loop.
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wakeUp; // wakes the dispatcher when the deadline passes
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            break;
        if (!wakeUp.isActive())
            wakeUp.start(int(left));
        // The user's clicks go through: the stop button and the quit must reach a command that
        // waits, and the start button stays disabled while one runs.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

} // namespace inkturn
