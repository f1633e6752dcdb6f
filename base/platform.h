// SPDX-License-Identifier: MIT
// The few system calls that differ between Linux and Windows, one small function each, so that
// the rest of the program is the same on both. Failures are errno values, which the callers turn
// into the user's sentence once; names are QStrings, which Windows takes as UTF-16.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cerrno>

// Windows' C library lacks these; values of our own, apart from its others.
#ifndef EDQUOT
#define EDQUOT 10122
#endif
#ifndef ESTALE
#define ESTALE 10170
#endif

namespace inkturn::platform {

// The folder the program's cache goes in: the user's cache folder ($XDG_CACHE_HOME, ~/.cache) on
// Linux, the local application data (%LOCALAPPDATA%) on Windows.
[[nodiscard]] QString cacheFolder();

// No core dump, crash report or debugger of another user shows what the process holds (the key);
// on Windows also no system box that a failing drive or a crash would wait on.
void hardenProcess();

// What a name is, looked at without following a link (a symbolic link, a junction).
enum class Entry { Missing, Link, File, Folder, Other };
// errnum is set when the name could not be looked at, for another reason than its absence.
[[nodiscard]] Entry entryAt(const QString &path, int &errnum);

// What a file opened or named is, following links.
struct FileStatus {
    bool folder = false;
    bool regular = false;  // a regular file: no folder, pipe or device
    bool readable = false; // a regular file or a pipe, never a device
    unsigned mode = 0644;  // permission bits where the system has them
};
[[nodiscard]] int statusOf(const QString &path, FileStatus &status);
[[nodiscard]] int statusOf(int descriptor, FileStatus &status);
// 0 when path may be read (or, writing, a file created in the folder path), else why not.
[[nodiscard]] int access(const QString &path, bool writing);
// Whether users other than the owner may read the file (as ssh asks of a key).
[[nodiscard]] bool othersMayRead(const QString &path);

// A descriptor read as bytes, never a terminal taken over; -1 with errno set.
[[nodiscard]] int openForReading(const QString &path);
// The same for a file looked at as regular: a pipe put in its place meanwhile does not hold the
// call up (the caller's check of what was opened refuses it).
[[nodiscard]] int openWithoutWaiting(const QString &path);
// A new file named stem and six letters or digits, only this process's, for writing a result that
// goes to target: its descriptor and name, or -1 with errno set. Its permissions are at most
// mode: on Linux less the umask as any new file, and a file replaced at target keeps its own bits
// within mode; on Windows the folder's inherited rights stand, or, where mode shuts out group and
// others, the owner's alone. While the descriptor is open the file is held against
// removeAbandoned (a lock on Linux, the open file itself on Windows).
[[nodiscard]] int createResult(const QString &stem, const QString &target, unsigned mode,
                               QString &made);
// The names in folder that hold mark (ASCII), unsorted, read without looking at the entries
// themselves: a folder may hold thousands.
[[nodiscard]] QStringList namesIn(const QString &folder, const QByteArray &mark);
// Removes a file createResult made when no writer holds it any more (one killed before it put
// its result in place) and nothing was written to it for quietSeconds: true when removed. Never
// a link, a file of another user, or one the file system cannot tell is held.
bool removeAbandoned(const QString &path, qint64 quietSeconds);
// Whether two names are one file, links followed: false when either is missing.
[[nodiscard]] bool sameFile(const QString &first, const QString &second);
// A folder only its owner may enter: made where missing with its missing parents (0700 on
// Linux), and an existing one of this user's closed to the group and others. 0, or errno. On
// Windows the user's own folders are private already: made as any folder.
[[nodiscard]] int makePrivateFolder(const QString &path);
// Takes the group's and others' permissions from a file of this user's that has any; a missing
// name is no fault. Nothing on Windows, where files have no such bits.
void keepPrivate(const QString &path);
// The file's data on the disk.
[[nodiscard]] int sync(int descriptor);
// from under the name to: over a file there with replace, else only where no file is, taken
// exclusively, so that of two writers only the first succeeds.
[[nodiscard]] int moveIntoPlace(const QString &from, const QString &to, bool replace);
void remove(const QString &path);
// The system's own words for an errno it has no sentence of ours for.
[[nodiscard]] QString errorText(int errnum);

// Standard streams the program was started without (0 to 2) are opened on the null device, so
// that no file opened later takes their numbers; true when standard output was one of them.
[[nodiscard]] bool openMissingStandardStreams();
// Whether two descriptors are one open file (standard output and error sent to one file).
[[nodiscard]] bool sameFile(int first, int second);
// Whether a standard stream (0, 1, 2) is a terminal or console, and its width in columns (0: not
// known).
[[nodiscard]] bool isTerminal(int descriptor);
[[nodiscard]] int terminalColumns(int descriptor);
// The keys that end typed input in a terminal, as the user reads them.
[[nodiscard]] QString endOfInputKeys();
// Where the user's manual is, as the help's last line names it: " man inkturn" (a manual page) or
// the Start menu's entry.
[[nodiscard]] QString manualPlace();
// Standard streams carry bytes as they are (no line ends changed), and a console shows the UTF-8
// the program writes and draws its progress line where it can, until the program ends.
void prepareStandardStreams();
// Writes UTF-8 text to standard output or error (1 or 2), flushed: on a Windows console through
// its wide-character call, whatever its code page and however the C library would cut the bytes;
// elsewhere as the bytes they are.
void writeText(int descriptor, const QByteArray &utf8);
// Whether the terminal on a standard stream draws escape sequences (ESC[K clears to the line's
// end): a Windows console only where it took the mode that reads them.
[[nodiscard]] bool drawsEscapes(int descriptor);

} // namespace inkturn::platform
