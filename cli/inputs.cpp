// SPDX-License-Identifier: MIT
#include "cli/inputs.h"

#include "base/platform.h"
#include "base/readfailure.h"
#include "base/resultfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace inkturn {
namespace {

QString tooLarge(const QString &what, qint64 maxBytes)
{
    return QStringLiteral("%1超过%2 MiB的上限，没有发送（可用环境变量INKTURN_MAX_INPUT_MB调整）")
        .arg(what)
        .arg(maxBytes / (1024 * 1024));
}

// Reads to the end or to one byte past the bound, whichever comes first.
Input readBounded(int descriptor, qint64 maxBytes, const QString &what, const QString &name)
{
    Input input;
    QByteArray bytes;
    constexpr qint64 chunk = 64 * 1024;
    for (;;) {
        const qint64 room = maxBytes + 1 - bytes.size();
        if (room <= 0) {
            input.failure = tooLarge(what, maxBytes);
            return input;
        }
        const qint64 before = bytes.size();
        bytes.resize(int(before + std::min(chunk, room)));
        const ssize_t got =
            ::read(descriptor, bytes.data() + before, size_t(bytes.size() - before));
        if (got < 0 && errno == EINTR) {
            bytes.resize(int(before));
            continue;
        }
        if (got < 0) {
            input.failure = QStringLiteral("无法读取 %1：%2")
                                .arg(name, readFailureText(readFailureOfErrno(errno)));
            return input;
        }
        bytes.resize(int(before + got));
        if (got == 0)
            break;
    }
    input.bytes = bytes;
    return input;
}

} // namespace

Input readInputFile(const QString &path, qint64 maxBytes)
{
    Input input;
    const QString notReadable = QStringLiteral("%1 不是普通文件或管道，没有读取").arg(path);
    // Looked at before opening: opening a device can already act on it.
    platform::FileStatus status;
    if (platform::statusOf(path, status) != 0) {
        // A link whose target is gone is told apart from a missing name by looking again.
        input.failure = QStringLiteral("无法读取 %1：%2").arg(path, readFailureReason(path));
        return input;
    }
    if (status.folder) {
        input.failure =
            QStringLiteral("无法读取 %1：%2").arg(path, readFailureText(ReadFailure::Folder));
        return input;
    }
    if (!status.readable) {
        input.failure = notReadable;
        return input;
    }
    const int descriptor = platform::openForReading(path);
    if (descriptor < 0) {
        input.failure =
            QStringLiteral("无法读取 %1：%2").arg(path, readFailureText(readFailureOfErrno(errno)));
        return input;
    }
    // What was opened, which may not be what was looked at a moment before.
    if (platform::statusOf(descriptor, status) != 0 || !status.readable) {
        ::close(descriptor);
        input.failure = notReadable;
        return input;
    }
    input = readBounded(descriptor, maxBytes, path + QLatin1Char(' '), path);
    ::close(descriptor);
    input.permissions = mode_t(status.mode);
    return input;
}

Input readStandardInput(qint64 maxBytes)
{
    return readBounded(STDIN_FILENO, maxBytes, QStringLiteral("标准输入"),
                       QStringLiteral("标准输入"));
}

} // namespace inkturn
