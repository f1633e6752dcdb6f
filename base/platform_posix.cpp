// SPDX-License-Identifier: MIT
#include "base/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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
    status.regular = S_ISREG(info.st_mode);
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

int openWithoutWaiting(const QString &path)
{
    return ::open(name(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

int createResult(const QString &stem, const QString &target, unsigned mode, QString &made)
{
    const QByteArray start = name(stem);
    // Made with open()'s mode rather than mkstemp's 0600 and a chmod: the kernel applies the
    // umask (and a folder's default ACL) as it does to any new file.
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        QByteArray candidate = start;
        for (int i = 0; i < 6; ++i)
            candidate += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        descriptor = ::open(candidate.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0777);
        if (descriptor < 0) {
            if (errno != EEXIST)
                return -1;
            continue;
        }
        // Locked while open, so that no other run takes it for a killed one's. Taken already: a
        // cleaner is looking at it this moment, and a fresh name is simpler than waiting. A file
        // system without locks leaves it unlocked, and removeAbandoned then never removes it.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::unlink(candidate.constData());
            ::close(descriptor);
            descriptor = -1;
            continue;
        }
        made = QFile::decodeName(candidate);
    }
    if (descriptor < 0) {
        errno = EEXIST;
        return -1;
    }
    // A file replaced keeps its bits: the user chose who may read it.
    struct stat replaced {};
    if (::lstat(name(target).constData(), &replaced) == 0 && S_ISREG(replaced.st_mode) &&
        ::fchmod(descriptor, replaced.st_mode & mode & 0777) != 0) {
        const int failure = errno;
        ::close(descriptor);
        ::unlink(name(made).constData());
        made.clear();
        errno = failure;
        return -1;
    }
    return descriptor;
}

QStringList namesIn(const QString &folder, const QByteArray &mark)
{
    QStringList names;
    DIR *const listing = ::opendir(name(folder).constData());
    if (!listing)
        return names;
    while (const dirent *entry = ::readdir(listing))
        if (std::strstr(entry->d_name, mark.constData()))
            names << QFile::decodeName(entry->d_name);
    ::closedir(listing);
    return names;
}

bool removeAbandoned(const QString &path, qint64 quietSeconds)
{
    const QByteArray file = name(path);
    const int descriptor =
        ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat opened {};
    struct stat named {};
    // A writer holds its lock until it closes the file: a killed one's went with it. The quiet
    // time covers the moments it holds none, between making the file and locking it, and
    // between closing it and putting it in place.
    const bool abandoned =
        ::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
        opened.st_uid == ::geteuid() && std::time(nullptr) - opened.st_mtime > quietSeconds &&
        ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        // Still the name of the file looked at, not of one put in its place meanwhile.
        ::lstat(file.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino && ::unlink(file.constData()) == 0;
    ::close(descriptor);
    return abandoned;
}

bool sameFile(const QString &first, const QString &second)
{
    struct stat one {};
    struct stat other {};
    return ::stat(name(first).constData(), &one) == 0 &&
           ::stat(name(second).constData(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

int makePrivateFolder(const QString &path)
{
    // Made part by part from the first missing one down, each the owner's alone from the start.
    QStringList missing;
    struct stat status {};
    for (QString part = QFileInfo(path).absoluteFilePath();
         ::stat(name(part).constData(), &status) != 0;) {
        if (errno != ENOENT)
            return errno;
        missing.prepend(part);
        const QString parent = QFileInfo(part).absolutePath();
        if (parent == part)
            return ENOENT;
        part = parent;
    }
    for (const QString &part : qAsConst(missing))
        if (::mkdir(name(part).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    const QByteArray folder = name(path);
    if (::stat(folder.constData(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    // One an earlier version made open to all is closed now.
    if ((status.st_mode & 077) != 0 && status.st_uid == ::geteuid() &&
        ::chmod(folder.constData(), status.st_mode & 0700) != 0)
        return errno;
    return 0;
}

void keepPrivate(const QString &path)
{
    const QByteArray file = name(path);
    struct stat status {};
    if (::lstat(file.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & 077) != 0 && status.st_uid == ::geteuid())
        ::chmod(file.constData(), status.st_mode & 0700);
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

bool openMissingStandardStreams()
{
    bool outputMissing = false;
    // Opened in order, each open takes the lowest free number: the closed one.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (descriptor == STDOUT_FILENO)
            outputMissing = true;
        const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
    return outputMissing;
}

bool sameFile(int first, int second)
{
    struct stat one {};
    struct stat other {};
    return ::fstat(first, &one) == 0 && ::fstat(second, &other) == 0 &&
           one.st_dev == other.st_dev && one.st_ino == other.st_ino;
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

QString manualPlace()
{
    return QStringLiteral(" man inkturn");
}

void prepareStandardStreams() {}

void writeText(int descriptor, const QByteArray &utf8)
{
    std::FILE *const stream = descriptor == 1 ? stdout : stderr;
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
    std::fflush(stream);
}

bool drawsEscapes(int descriptor)
{
    return isTerminal(descriptor);
}

} // namespace inkturn::platform
