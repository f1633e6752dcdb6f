// SPDX-License-Identifier: MIT
// Results written whole or not at all: a file appears complete under its name or not at all, a
// link is never written through, and standard output's every write is checked.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace inkturn {

// Why a system call failed, as the user reads it (磁盘已满, 没有写入权限 …), from its errno.
[[nodiscard]] QString systemReason(int errnum, bool writing);

// Whether a result may go to target, examined without following a link: the message saying why
// not, or nothing. A link is refused with or without force; an existing file without it; a folder
// the program cannot write to always. Checked before the first request, and again at the write.
[[nodiscard]] std::optional<QString> destinationProblem(const QString &target, bool force);

// A result on its way to target: written beside it under a temporary name, then put in place.
// Without force the name is taken exclusively at that moment, so of two runs writing one name
// only the first succeeds. Dropped before commit(), it leaves no file.
class ResultFile {
public:
    ResultFile(QString target, bool force, mode_t permissions);
    ~ResultFile();
    ResultFile(const ResultFile &) = delete;
    ResultFile &operator=(const ResultFile &) = delete;

    // The whole result, every write checked and the data synced: the message saying why it
    // failed, or nothing.
    [[nodiscard]] std::optional<QString> write(const QByteArray &bytes);
    // Puts what write() wrote under the target's name.
    [[nodiscard]] std::optional<QString> commit();

private:
    void discard();

    const QString target_;
    const bool force_;
    const mode_t permissions_;
    QString temporary_; // empty while there is no temporary file
};

// Writes bytes to target whole, with the given permission bits, or leaves no file and says why.
[[nodiscard]] std::optional<QString> writeResultFile(const QString &target, const QByteArray &bytes,
                                                     bool force, mode_t permissions);

// Writes bytes to the open descriptor, every write checked (standard output is 1): the message
// saying why it failed, or nothing.
[[nodiscard]] std::optional<QString> writeStandardOutput(const QByteArray &bytes,
                                                         int descriptor = 1);

} // namespace inkturn
