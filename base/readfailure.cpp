// SPDX-License-Identifier: MIT
#include "base/readfailure.h"

#include "base/platform.h"

#include <QFile>

#include <cerrno>

namespace inkturn {
namespace {

// Turns a failed open or read into a short Chinese reason in two steps, first a kind and then its
// text; readFailureReason() joins them. readFailureOfFile() finds the kind by examining the path
// again: its status, whether it is a folder, then the read permission. The errno of a failed check
// goes through errnoKinds, where several values can share one kind, and the kind is then looked up
// in kindTexts.
struct ErrnoKind {
    int error;
    ReadFailure failure;
};

const ErrnoKind errnoKinds[] = {
    {ENOENT, ReadFailure::Missing},        {EISDIR, ReadFailure::Folder},
    {EACCES, ReadFailure::NotPermitted},   {EPERM, ReadFailure::NotPermitted},
    {ENOTDIR, ReadFailure::PathNotFolder}, {ENAMETOOLONG, ReadFailure::NameTooLong},
    {ELOOP, ReadFailure::LinkLoop},        {EMFILE, ReadFailure::TooManyOpen},
    {ENFILE, ReadFailure::TooManyOpen},    {ENOMEM, ReadFailure::OutOfMemory},
    {EIO, ReadFailure::DeviceFault},       {ENXIO, ReadFailure::DeviceFault},
    {ESTALE, ReadFailure::DeviceFault},
};

struct KindText {
    ReadFailure failure;
    const char *text;
};

const KindText kindTexts[] = {
    {ReadFailure::Missing, "文件不存在"},
    {ReadFailure::BrokenLink, "是一个失效的链接，它指向的文件不存在"},
    {ReadFailure::Folder, "是一个文件夹"},
    {ReadFailure::NotPermitted, "没有读取权限"},
    {ReadFailure::PathNotFolder, "路径中有一段不是文件夹"},
    {ReadFailure::NameTooLong, "文件名太长"},
    {ReadFailure::LinkLoop, "链接层数太多，可能是链接指向了自己"},
    {ReadFailure::TooManyOpen, "同时打开的文件太多"},
    {ReadFailure::OutOfMemory, "内存不足"},
    {ReadFailure::DeviceFault, "读取时设备出错，请检查磁盘或网络文件系统"},
    {ReadFailure::Other, "原因不明"},
};

} // namespace

ReadFailure readFailureOfErrno(int error)
{
    for (const ErrnoKind &kind : errnoKinds) {
        if (kind.error == error)
            return kind.failure;
    }
    return ReadFailure::Other;
}

ReadFailure readFailureOfFile(const QString &path, QFileDevice::FileError error)
{
    if (path.isEmpty())
        return ReadFailure::Missing;
    platform::FileStatus status;
    if (const int statError = platform::statusOf(path, status)) {
        int linkError = 0;
        // ENOENT with an entry still at the path means that the link is there and its target is
        // not. If this second look fails itself, linkError is set and the first errno decides.
        if (statError == ENOENT && platform::entryAt(path, linkError) != platform::Entry::Missing &&
            linkError == 0)
            return ReadFailure::BrokenLink;
        return readFailureOfErrno(statError);
    }
    // Asked before access(), which a readable folder could pass, leaving only a vague reason.
    if (status.folder)
        return ReadFailure::Folder;
    if (const int failure = platform::access(path, false))
        return readFailureOfErrno(failure);
    // The file is there and may be read: what failed was the reading itself.
    if (error == QFileDevice::ReadError)
        return ReadFailure::DeviceFault;
    // What spoiled the open may be gone by now, so a file that passes these checks has no better
    // reason than Other.
    return ReadFailure::Other;
}

QString readFailureText(ReadFailure failure)
{
    for (const KindText &kind : kindTexts) {
        if (kind.failure == failure)
            return QString::fromUtf8(kind.text);
    }
    return {};
}

QString readFailureReason(const QString &path, QFileDevice::FileError error)
{
    return readFailureText(readFailureOfFile(path, error));
}

} // namespace inkturn
