// SPDX-License-Identifier: MIT
#include "testsetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

const char *const defaultAppid = "20260000000000001";
const char *const defaultSecret = "DefaultKey0123456789";
const char *const userAppid = "20269999999999999";
const char *const userSecret = "UserKey9876543210abc";

standin::Config testPairs()
{
    return standin::Config{{{defaultAppid, defaultSecret}, {userAppid, userSecret}}};
}

QStringList userPairEnvironment()
{
    return {QStringLiteral("INKTURN_USER_APPID=") + QLatin1String(userAppid),
            QStringLiteral("INKTURN_USER_SECRET=") + QLatin1String(userSecret)};
}

inkturn::Service testService(const QByteArray &endpoint, bool shared)
{
    // The flag picks the pair and is also passed on: true gives the default pair, false the
    // user's.
    return {QString::fromLatin1(shared ? defaultAppid : userAppid),
            QString::fromLatin1(shared ? defaultSecret : userSecret), QString::fromUtf8(endpoint),
            shared};
}

inkturn::Limits quickLimits(int maxChars, int qps)
{
    inkturn::Limits limits;
    limits.maxChars = maxChars;
    limits.timeoutMs = quickTimeoutMs;
    limits.pauseMs = quickPauseMs;
    limits.qps = qps;
    return limits;
}

inkturn::Settings testSettings(const QByteArray &baseUrl, const QByteArray &updateUrl)
{
    inkturn::Settings settings;
    settings.defaultAppid = QString::fromLatin1(defaultAppid);
    settings.defaultSecret = QString::fromLatin1(defaultSecret);
    settings.baseUrl = QString::fromUtf8(baseUrl);
    settings.updateUrl = QString::fromUtf8(updateUrl);
    settings.creditUrl = QStringLiteral("https://credit.example.org/author");
    settings.timeoutMs = quickTimeoutMs;
    settings.pauseMs = quickPauseMs;
    // Each run sends what it sends, and the month's usage starts at nothing in a file of the test
    // process's own; a test of the cache turns its lines on.
    static const QTemporaryDir cacheFolder;
    // The folder is static, so every call in a process gets the same path, and what one test
    // leaves in that file is there for the next. It is removed when the process exits normally.
    settings.cacheOn = false;
    settings.cachePath = cacheFolder.filePath(QStringLiteral("linecache.sqlite"));
    return settings;
}

QStringList quickEnvironment()
{
    return {QStringLiteral("INKTURN_APPID=") + QLatin1String(defaultAppid),
            QStringLiteral("INKTURN_SECRET=") + QLatin1String(defaultSecret),
            QStringLiteral("INKTURN_PAUSE_MS=%1").arg(quickPauseMs),
            QStringLiteral("INKTURN_TIMEOUT_MS=%1").arg(quickTimeoutMs)};
}

void useTestSettings()
{
    // Qt's test mode moves the standard paths to separate places, so the tests leave the user's
    // own settings and data alone.
    QStandardPaths::setTestModeEnabled(true);
    // Changes the whole process, children started later included, so call this before anything
    // reads these variables.
    for (const QString &variable : quickEnvironment())
        qputenv(variable.section('=', 0, 0).toLatin1().constData(),
                variable.section('=', 1).toUtf8());
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create its folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Opening empties an existing file first. A short write counts as a failure too, so no test
    // goes on with half a file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test file %s", qPrintable(path));
    return path;
}

QStringList lines(const QStringList &messages)
{
    // Splits messages that hold several lines: "a\nb" and "c" give a, b, c. An empty list gives
    // one empty string, not an empty list.
    return messages.join('\n').split('\n');
}
