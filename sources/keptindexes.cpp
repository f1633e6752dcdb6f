// SPDX-License-Identifier: MIT
#include "sources/keptindexes.h"

#include "base/platform.h"
#include "base/resultfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace inkturn {

QString keptIndexPath(const QString &folder, const QByteArray &hash, int runChars)
{
    return QDir(folder).filePath(
        QStringLiteral("%1-%2.idx").arg(QString::fromLatin1(hash), QString::number(runChars)));
}

void keepIndex(const QString &folder, const QString &path, const QByteArray &bytes)
{
    if (platform::makePrivateFolder(folder) != 0)
        return;
    // Whole or not at all: a run killed meanwhile leaves no index cut short.
    (void)writeResultFile(path, bytes, true, 0600);
}

void markIndexUsed(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

void boundKeptIndexes(const QString &folder, qint64 maxBytes)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    if (platform::makePrivateFolder(folder) != 0)
        return;
    // Newest first: the room goes to the most recently used, and from the first that does not
    // fit on, every older one goes.
    const QFileInfoList kept =
        QDir(folder).entryInfoList({QStringLiteral("*.idx")}, QDir::Files, QDir::Time);
    qint64 taken = 0;
    for (const QFileInfo &index : kept) {
        taken += index.size();
        if (taken > maxBytes)
            QFile::remove(index.filePath());
        else
            platform::keepPrivate(index.filePath());
    }
}

} // namespace inkturn
