// SPDX-License-Identifier: MIT
// Why a file could not be read, in the user's words: Qt's own reasons are English (errno texts are
// not in its catalogs) and some, such as for a folder, say nothing a user can act on.
#pragma once

#include <QFileDevice>
#include <QString>

namespace inkturn {

enum class ReadFailure {
    Missing,       // 文件不存在
    BrokenLink,    // 是一个失效的链接
    Folder,        // 是一个文件夹
    NotPermitted,  // 没有读取权限
    PathNotFolder, // a part of the path is a file
    NameTooLong,
    LinkLoop,
    TooManyOpen,
    OutOfMemory,
    DeviceFault, // the disk or network file system failed in the read
    Other,
};

// The kind of a failed open or read, from the errno the system gave.
[[nodiscard]] ReadFailure readFailureOfErrno(int error);

// The kind, by looking at the file now: for a QFile whose open() or read failed with `error`.
// Looked at afresh because QFile keeps no errno and answers a folder with an error of its own.
[[nodiscard]] ReadFailure readFailureOfFile(const QString &path,
                                            QFileDevice::FileError error = QFileDevice::OpenError);

// One short reason for "无法读取 文件：…": "文件不存在", "是一个文件夹", "没有读取权限", ...
[[nodiscard]] QString readFailureText(ReadFailure failure);

// Both at once, for the message of a failed QFile.
[[nodiscard]] QString readFailureReason(const QString &path,
                                        QFileDevice::FileError error = QFileDevice::OpenError);

} // namespace inkturn
