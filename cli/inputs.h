// SPDX-License-Identifier: MIT
// What the command line reads: regular files, pipes and standard input, each up to a bound, all
// checked before anything is sent.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace inkturn {

// One input, read whole, or the message saying why it was not.
struct Input {
    std::optional<QByteArray> bytes; // nothing: not read, see failure
    QString failure;
    mode_t permissions = 0644; // a file's own bits, which its result keeps
};

// A named file: a regular file or a pipe (a FIFO, `<(cmd)`), never a device or a folder, of at
// most maxBytes bytes; no more than maxBytes + 1 bytes are read to find out.
[[nodiscard]] Input readInputFile(const QString &path, qint64 maxBytes);
// Standard input, whatever it is (a terminal, a pipe, a file), to the same bound.
[[nodiscard]] Input readStandardInput(qint64 maxBytes);

} // namespace inkturn
