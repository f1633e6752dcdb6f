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
    // A part read into memory (the main part, its styles, the package's relationships),
    // inflated. The main part of a 300-page thesis with tables and equations is under 10 MiB;
    // the reader holds about three times this bound at once, the writer about five.
    qint64 maxReadBytes = qint64(32) << 20;
    qint64 maxPartBytes = qint64(128) << 20;    // any other part, inflated to check it, not kept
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
    bool utf8Name = false; // the zip's flag that the name is UTF-8
};

struct Package {
    QVector<PackagePart> parts; // in the zip's order
    QString comment;
    QString mainPart; // named by the package's relationships, or where Word puts it
    // The inflated bytes of the parts the reader needs: the main part and its styles.
    QHash<QString, QByteArray> inflated;
    bool signedPackage = false; // holds a digital signature
};

// Reads and checks the whole package (every part is inflated once, within the limits, and its
// checksum verified; only the parts the reader needs are kept); a Chinese sentence saying what is
// wrong otherwise.
[[nodiscard]] std::variant<Package, QString> readPackage(const QByteArray &bytes,
                                                         const DocxLimits &limits);

// The package again, with the part named `replaced` deflated anew from `content` and every other
// part's compressed bytes copied as they were.
[[nodiscard]] std::variant<QByteArray, QString>
writePackage(const Package &package, const QString &replaced, const QByteArray &content);

} // namespace inkturn
