// SPDX-License-Identifier: MIT
#include "base/platform.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <windows.h>

#include <aclapi.h>

#include <memory>
#include <string>

// Missing from MinGW's headers.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace inkturn::platform {
namespace {

// Borrows the string's own UTF-16 buffer, which fits because wchar_t is 16 bits wide on Windows.
// The pointer lasts only as long as the QString stays alive and unchanged, so it is used within a
// single call and not stored.
const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

// Several Windows errors share one errno, so that callers see the values they know from Linux: a
// file another program holds open (a sharing violation) comes out as EACCES, like a refused
// permission. Whatever is not listed becomes EIO.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DISK_QUOTA_EXCEEDED:
        return EDQUOT;
    default:
        return EIO;
    }
}

int lastError()
{
    return errnoOf(GetLastError());
}

// The descriptor keeps owning the handle: it is closed through _close, not CloseHandle.
HANDLE handleOf(int descriptor)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// Returns 0 so that statusOf can give success and the filled status in one expression. A character
// device matches none of the types tested and leaves all three flags false.
int filled(unsigned short mode, FileStatus &status)
{
    status.folder = (mode & _S_IFMT) == _S_IFDIR;
    status.regular = (mode & _S_IFMT) == _S_IFREG;
    status.readable = (mode & _S_IFMT) == _S_IFREG || (mode & _S_IFMT) == _S_IFIFO;
    status.mode = mode & 0777;
    return 0;
}

// Only the owner: a protected list of one entry, the user this process runs as. Set through the
// name: the C library's descriptor was opened without the right to change the list.
int ownerOnly(const QString &path)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return lastError();
    DWORD size = 0;
    // Asked without a buffer first, only to learn the size: a user's SID varies in length.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<char[]> buffer(new char[size]);
    const bool known = GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
    CloseHandle(token);
    if (!known)
        return lastError();
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    // With TRUSTEE_IS_SID this field carries a SID pointer, not a name. It points into buffer,
    // which therefore has to outlive the building of the list.
    access.Trustee.ptstrName =
        static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid);
    PACL list = nullptr;
    if (SetEntriesInAclW(1, &access, nullptr, &list) != ERROR_SUCCESS)
        return EIO;
    std::wstring name = path.toStdWString();
    // The protected flag cuts off the folder's inherited entries; without it they would stand
    // beside the owner's and still let others in.
    const DWORD set =
        SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, list, nullptr);
    LocalFree(list);
    // This call returns its error instead of leaving it for GetLastError.
    return set == ERROR_SUCCESS ? 0 : errnoOf(set);
}

} // namespace

QString cacheFolder()
{
    // The variable first, as other Windows programs read it (a test's command line sets its own).
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    // In Qt's test mode the variable is passed over, so that Qt's separate test folder is used.
    if (!local.isEmpty() && !QStandardPaths::isTestModeEnabled())
        return QDir::fromNativeSeparators(local);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

void hardenProcess()
{
    // Holds for the whole process, and child processes inherit it. A drive that is not ready then
    // fails the call that touched it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

Entry entryAt(const QString &path, int &errnum)
{
    errnum = 0;
    WIN32_FIND_DATAW found{};
    // Reads the folder's entry without opening what it names, so a link shows as itself and its
    // reparse tag arrives in dwReserved0.
    const HANDLE search = FindFirstFileW(wide(path), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Entry::Missing;
        errnum = errnoOf(error);
        return Entry::Other;
    }
    FindClose(search);
    // Symbolic links and junctions; other reparse points (a cloud drive's files) are files.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
         found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT))
        return Entry::Link;
    // Tested after the links, because a junction carries the directory attribute too.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Entry::Folder;
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0 ? Entry::Other : Entry::File;
}

int statusOf(const QString &path, FileStatus &status)
{
    struct _stat64 info {};
    return _wstat64(wide(path), &info) == 0 ? filled(info.st_mode, status) : errno;
}

int statusOf(int descriptor, FileStatus &status)
{
    struct _stat64 info {};
    return _fstat64(descriptor, &info) == 0 ? filled(info.st_mode, status) : errno;
}

int access(const QString &path, bool writing)
{
    // 2 asks for writing, 4 for reading. For a folder the C library checks little more than that
    // it exists, so creating a file there can still fail after a 0 here.
    return _waccess(wide(path), writing ? 2 : 4) == 0 ? 0 : errno;
}

bool othersMayRead(const QString &)
{
    // A file in the user's own folders is the user's alone unless shared on purpose.
    return false;
}

int openForReading(const QString &path)
{
    // Without _O_BINARY the C library would turn CR LF into LF and take a Ctrl+Z byte for the end
    // of the file.
    return _wopen(wide(path), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int openWithoutWaiting(const QString &path)
{
    // No call here waits for a pipe's writer.
    return openForReading(path);
}

int createResult(const QString &stem, const QString &, unsigned mode, QString &made)
{
    // No umask there: the folder's inherited rights stand, or the owner's alone where the bits
    // shut out the others.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Six digits, padded with zeros: 42 gives the stem followed by 000042.
        const QString name =
            stem + QStringLiteral("%1").arg(QRandomGenerator::global()->generate() % 1000000, 6, 10,
                                            QLatin1Char('0'));
        // _O_EXCL makes a taken name fail with EEXIST, which alone leads to another try. Without
        // _S_IWRITE the new file would be marked read-only.
        const int descriptor =
            _wopen(wide(name), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
        if (descriptor < 0) {
            if (errno != EEXIST)
                return -1;
            continue;
        }
        // 0600 & 077 is 0, so the file becomes the owner's alone; 0644 & 077 is 044, so the
        // inherited rights stay.
        if (const int failure = (mode & 077) == 0 ? ownerOnly(name) : 0) {
            // Closed before the deletion, which an open descriptor would block; errno is set last,
            // as the cleanup may change it.
            _close(descriptor);
            DeleteFileW(wide(name));
            errno = failure;
            return -1;
        }
        made = name;
        return descriptor;
    }
    errno = EEXIST;
    return -1;
}

QStringList namesIn(const QString &folder, const QByteArray &mark)
{
    QStringList names;
    const QString pattern =
        folder + QStringLiteral("/*") + QString::fromLatin1(mark) + QLatin1Char('*');
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide(pattern), &found);
    // An unreadable folder and one without a match both give an empty list.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // The search has already filled in the first entry, so it is taken before the next is asked
    // for.
    do
        names << QString::fromWCharArray(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool removeAbandoned(const QString &path, qint64 quietSeconds)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Looks at the name itself, not at a link's target. Every reparse point is refused here, also
    // those that entryAt reports as files.
    if (!GetFileAttributesExW(wide(path), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME &time) {
        return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // In 100 ns ticks. The quiet time covers the moment between closing and moving into place.
    if (ticks(now) < ticks(data.ftLastWriteTime) + quint64(quietSeconds) * 10000000ULL)
        return false;
    // A writer's file is open without sharing deletion: it cannot be deleted while held.
    return DeleteFileW(wide(path)) != 0;
}

bool sameFile(const QString &first, const QString &second)
{
    const auto identity = [](const QString &path, BY_HANDLE_FILE_INFORMATION &info) {
        // No access asked: only the file's identity is read. Folders need the backup flag.
        const HANDLE handle =
            CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        const bool known = GetFileInformationByHandle(handle, &info) != 0;
        CloseHandle(handle);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    // A file index is unique only within its volume, so the serial numbers have to agree too.
    return identity(first, one) && identity(second, other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

int makePrivateFolder(const QString &path)
{
    // An existing folder also counts as success.
    return QDir().mkpath(path) ? 0 : lastError();
}

void keepPrivate(const QString &) {}

int sync(int descriptor)
{
    // Flushing needs a handle opened for writing, as createResult's is.
    return FlushFileBuffers(handleOf(descriptor)) ? 0 : lastError();
}

int moveIntoPlace(const QString &from, const QString &to, bool replace)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name already taken, at that moment.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    // Returns once the move is on the disk. Copying is not allowed for, so a move to another
    // volume fails: the result has to be made on its target's volume.
    return MoveFileExW(wide(from), wide(to), flags) ? 0 : lastError();
}

void remove(const QString &path)
{
    DeleteFileW(wide(path));
}

QString errorText(int errnum)
{
    // Copied at once, since the C library may reuse its buffer at the next call.
    return QString::fromLocal8Bit(std::strerror(errnum));
}

} // namespace inkturn::platform
