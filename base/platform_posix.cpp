// SPDX-License-Identifier: MIT
#include "base/platform.h"

#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inkturn::platform {
namespace {

QByteArray name(const QString &path)
{
    return QFile::encodeName(path);
}

int filled(const struct stat &info, FileStatus &status)
{
    status.folder = S_ISDIR(info.st_mode);
    status.readable = S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode);
    status.mode = info.st_mode & 0777;
    return 0;
}

} // namespace

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

void hardenProcess()
{
    prctl(PR_SET_DUMPABLE, 0);
}

Entry entryAt(const QString &path, int &errnum)
{
    errnum = 0;
    struct stat status {};
    if (::lstat(name(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return Entry::Missing;
        errnum = errno;
        return Entry::Other;
    }
    if (S_ISLNK(status.st_mode))
        return Entry::Link;
    if (S_ISDIR(status.st_mode))
        return Entry::Folder;
    return S_ISREG(status.st_mode) ? Entry::File : Entry::Other;
}

int statusOf(const QString &path, FileStatus &status)
{
    struct stat info {};
    return ::stat(name(path).constData(), &info) == 0 ? filled(info, status) : errno;
}

int statusOf(int descriptor, FileStatus &status)
{
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 ? filled(info, status) : errno;
}

int access(const QString &path, bool writing)
{
    return ::access(name(path).constData(), writing ? W_OK | X_OK : R_OK) == 0 ? 0 : errno;
}

bool othersMayRead(const QString &path)
{
    struct stat status {};
    return ::stat(name(path).constData(), &status) == 0 && (status.st_mode & 077) != 0;
}

int openForReading(const QString &path)
{
    return ::open(name(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

int createUnique(const QString &stem, QString &made)
{
    QByteArray pattern = name(stem) + ".XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor >= 0)
        made = QFile::decodeName(pattern);
    return descriptor;
}

int setPermissions(int descriptor, const QString &, unsigned mode)
{
    return ::fchmod(descriptor, mode & 0777) == 0 ? 0 : errno;
}

int sync(int descriptor)
{
    return ::fsync(descriptor) == 0 ? 0 : errno;
}

int moveIntoPlace(const QString &from, const QString &to, bool replace)
{
    const QByteArray source = name(from), target = name(to);
    if (replace)
        return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the exclusive rename: a hard link fails just as surely on a name
    // already taken.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
}

void remove(const QString &path)
{
    ::unlink(name(path).constData());
}

QString errorText(int errnum)
{
    char buffer[256];
    // The GNU strerror_r: the text may or may not be in the buffer.
    return QString::fromLocal8Bit(strerror_r(errnum, buffer, sizeof buffer));
}

bool isTerminal(int descriptor)
{
    return ::isatty(descriptor) == 1;
}

int terminalColumns(int descriptor)
{
    winsize size{};
    if (::ioctl(descriptor, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

QString endOfInputKeys()
{
    return QStringLiteral("Ctrl+D");
}

void prepareStandardStreams() {}

} // namespace inkturn::platform
