// SPDX-License-Identifier: MIT
// One regular file read whole up to a bound, as the window's files and every source are read:
// never a device, a pipe or a folder, whose reading could go on without end or never start.
#pragma once

#include "base/readfailure.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace inkturn {

// Why a file was not read.
struct FileRefusal {
    enum Kind {
        NotRegular, // a device or a pipe, or a link to one
        TooLarge,   // more than the bound's bytes
        Unreadable, // the system refused it or failed: see failure
    };
    Kind kind = Unreadable;
    ReadFailure failure = ReadFailure::Other;
};

// The bytes of a regular file of at most maxBytes bytes. Looked at before opening, as opening a
// device can already act on it; opened without waiting on a pipe put there meanwhile, and looked
// at again once open; no more than maxBytes + 1 bytes are read to find out. permissions, if given,
// takes the file's permission bits.
[[nodiscard]] std::variant<QByteArray, FileRefusal>
readRegularFile(const QString &path, qint64 maxBytes, unsigned *permissions = nullptr);

} // namespace inkturn
