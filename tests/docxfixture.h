// SPDX-License-Identifier: MIT
// Small .docx packages written part by part, for the tests and the benchmark: the body's XML is
// given, the rest (styles, a footnote, an image, relationships) is the same in every package.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace docxfixture {

// The body's content (paragraphs and tables) wrapped in a main part with a section.
QString mainPart(const QString &body);

// The parts of a whole package around that main part, in the order Word writes them.
QList<QPair<QString, QByteArray>> partsAround(const QString &body);

// That package. `stored` keeps every part uncompressed.
QByteArray package(const QString &body, bool stored = false);

// The parts of a package by name: inflated, or as stored in the zip.
QMap<QString, QByteArray> parts(const QByteArray &package, bool inflated = true);

// A package of the given parts, in this order.
QByteArray zipOf(const QList<QPair<QString, QByteArray>> &parts, bool stored = false);

// A main part (prefix w:) as Word shows it once every revision is accepted: deletions gone,
// insertions unwrapped.
QString acceptedRevisions(QString xml);

// The same once every revision is rejected: insertions gone, deletions unwrapped with their
// deleted text as text again.
QString rejectedRevisions(QString xml);

// The w:id of each w:ins and w:del, in order, and every other w:id the part uses.
QStringList revisionIds(const QString &xml);
QStringList otherIds(const QString &xml);

} // namespace docxfixture
