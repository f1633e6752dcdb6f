// SPDX-License-Identifier: MIT
// The sources' indexes kept on disk between runs, in a folder beside the line cache: private to
// the user (they hold the sources' text), and within the room the cache's bound leaves them.
#pragma once

#include <QByteArray>
#include <QString>

namespace inkturn {

// Where a source of content hash hash keeps its index for runs of runChars characters.
[[nodiscard]] QString keptIndexPath(const QString &folder, const QByteArray &hash, int runChars);
// Keeps the index's bytes at path in folder, the folder and the file the user's alone. A failure
// is no fault: it costs only the next reading.
void keepIndex(const QString &folder, const QString &path, const QByteArray &bytes);
// An index read from path was used now: it goes after the others when room is made.
void markIndexUsed(const QString &path);
// Removes the least recently used indexes in folder until those left take at most maxBytes.
// Those left are made private too, as an earlier version left them open to others.
void boundKeptIndexes(const QString &folder, qint64 maxBytes);

} // namespace inkturn
