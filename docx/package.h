// SPDX-License-Identifier: MIT
// A .docx as a zip package: every part kept as its compressed bytes, so that it can be written
// back unchanged while one part is replaced.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

#include <variant>

namespace inkturn {

struct DocxLimits {
    qint64 maxPartBytes = qint64(128) << 20;    // one part, inflated
    qint64 maxPackageBytes = qint64(512) << 20; // all parts together, inflated
    int maxParts = 10000;
};

struct PackagePart {
    QString name;
    QByteArray compressed; // as stored in the zip, copied back as it is
    int method = 0;        // 0 stored, 8 deflated
    int level = 0;
    quint32 crc = 0;
    qint64 size = 0; // inflated
    QDateTime time;
    quint16 internalAttr = 0;
    quint32 externalAttr = 0;
    QString comment;
    QByteArray extra;
};

struct Package {
    QVector<PackagePart> parts; // in the zip's order
    QString comment;
    // The inflated bytes of the XML parts the reader needs: relationships, the main part, styles.
    QHash<QString, QByteArray> inflated;
};

// Reads and checks the whole package (every part is inflated once, within the limits, and its
// checksum verified); a Chinese sentence saying what is wrong otherwise.
[[nodiscard]] std::variant<Package, QString> readPackage(const QByteArray &bytes,
                                                         const DocxLimits &limits);

// The package again, with the part named `replaced` deflated anew from `content` and every other
// part's compressed bytes copied as they were.
[[nodiscard]] std::variant<QByteArray, QString>
writePackage(const Package &package, const QString &replaced, const QByteArray &content);

} // namespace inkturn
