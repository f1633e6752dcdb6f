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

// The one of files that target names, by the same name or another (a link, a hard link): a
// result written there would replace it. Empty when none. files need not exist yet.
[[nodiscard]] QString fileAt(const QString &target, const QStringList &files);

// A result on its way to target: written beside it under a temporary name (".NAME.inkturn-" and
// six letters or digits), then put in place. Without force the name is taken exclusively at that
// moment, so of two runs writing one name only the first succeeds. Dropped before commit(), it
// leaves no file; one left by a run killed meanwhile is removed by a later write in that folder,
// once no writer holds it and nothing was written to it for ten minutes.
//
// permissions are the most a result may allow: a new file gets them less the umask, as any
// program's new file does; a file replaced keeps its own bits, less any permissions does not
// allow (a private input never makes a readable result).
class ResultFile {
public:
    ResultFile(QString target, bool force, mode_t permissions = 0666);
    ~ResultFile();
    ResultFile(const ResultFile &) = delete;
    ResultFile &operator=(const ResultFile &) = delete;

    // The whole result, every write checked and the data synced: the message saying why it
    // failed, or nothing.
    [[nodiscard]] std::optional<QString> write(const QByteArray &bytes);
    // A result written as it comes: each part after the ones before it (the first makes the
    // temporary file), then finish() once the last is written. After a failure every call
    // returns it again and nothing more is written.
    [[nodiscard]] std::optional<QString> append(const QByteArray &bytes);
    [[nodiscard]] std::optional<QString> finish();
    // Puts what was written under the target's name.
    [[nodiscard]] std::optional<QString> commit();

private:
    std::optional<QString> create();
    std::optional<QString> failed(int errnum);
    void discard();

    const QString target_;
    const bool force_;
    const mode_t permissions_;
    QString temporary_;   // empty while there is no temporary file
    int descriptor_ = -1; // the temporary file, while parts are written
    std::optional<QString> failure_;
};

// Writes bytes to target whole, with permissions as ResultFile takes them, or leaves no file and
// says why.
[[nodiscard]] std::optional<QString> writeResultFile(const QString &target, const QByteArray &bytes,
                                                     bool force, mode_t permissions = 0666);

// Makes sure descriptors 0 to 2 are open before the program opens anything: a closed one gets
// /dev/null, so that no file opened later takes its number (a message meant for the terminal
// would land in it, a result "written" to standard output would go nowhere). Call first thing.
void guardStandardStreams();
// Standard output was closed when the program started: a result written there is refused.
[[nodiscard]] bool standardOutputClosed();

// Writes bytes to the open descriptor, every write checked (standard output is 1): the message
// saying why it failed, or nothing.
[[nodiscard]] std::optional<QString> writeStandardOutput(const QByteArray &bytes,
                                                         int descriptor = 1);

} // namespace inkturn
