// SPDX-License-Identifier: MIT
#include "base/regularfile.h"

#include "base/platform.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace inkturn {

// Refuses what is not a regular file, then reads the rest through a QFile that closes the
// descriptor. The status is taken twice, by path and by descriptor, and the second decides, since
// the name may lead elsewhere by the time of the open. Each refusal returns at once, before
// permissions is touched.
std::variant<QByteArray, FileRefusal> readRegularFile(const QString &path, qint64 maxBytes,
                                                      unsigned *permissions)
{
    platform::FileStatus status;
    if (platform::statusOf(path, status) != 0)
        return FileRefusal{FileRefusal::Unreadable, readFailureOfFile(path)};
    if (status.folder)
        return FileRefusal{FileRefusal::Unreadable, ReadFailure::Folder};
    if (!status.regular)
        return FileRefusal{FileRefusal::NotRegular};
    const int descriptor = platform::openWithoutWaiting(path);
    if (descriptor < 0)
        return FileRefusal{FileRefusal::Unreadable, readFailureOfErrno(errno)};
    QFile file;
    if (platform::statusOf(descriptor, status) != 0 || !status.regular ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return FileRefusal{FileRefusal::NotRegular};
    }
    // With a bound of 10, an 11th byte proves the file too large without reading the rest.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return FileRefusal{FileRefusal::Unreadable, ReadFailure::DeviceFault};
    if (bytes.size() > maxBytes)
        return FileRefusal{FileRefusal::TooLarge};
    if (permissions)
        *permissions = status.mode;
    return bytes;
}

} // namespace inkturn
