// SPDX-License-Identifier: MIT
// Runs a job to its end and checks that it ended exactly once, even with the events that follow.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <functional>

// Result is the type the job's finished signal carries; started runs right after start().
template <class Result, class Job>
Result finishedOnce(Job &job, const std::function<void()> &started = {})
{
    Result result;
    int ended = 0;
    QObject::connect(&job, &Job::finished, [&](const Result &r) {
        result = r;
        ++ended;
    });
    job.start();
    if (started)
        started();
    if (!QTest::qWaitFor([&ended] { return ended > 0; }, 30000))
        qFatal("the job never ended");
    QCoreApplication::processEvents();
    if (ended != 1)
        qFatal("the job ended %d times", ended);
    return result;
}
