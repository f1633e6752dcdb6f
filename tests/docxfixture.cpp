// SPDX-License-Identifier: MIT
#include "docxfixture.h"

#include <QBuffer>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace docxfixture {
namespace {

// Builds small Word packages in memory and takes them apart again. package() has partsAround() set
// the fixed parts around a body wrapped by mainPart(), and zipOf() packs the list; parts() reads
// such bytes back into a map from part name to content. The remaining functions treat document XML
// as plain text: they settle its tracked changes one way or the other, or collect w:id values. The
// fixed parts refer to one another by path, style ID and relationship ID, so a name changed in one
// place must change in the others.
const char *const contentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Default Extension="png" ContentType="image/png"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/>)"
    R"(</Types>)";

// A reader finds the main part through this relationship. The target is relative to the root of
// the package, unlike those in mainRelationships.
const char *const packageRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// These targets are relative to word/, where document.xml lies. A body shows the picture through
// rIdImage and links through rIdLink; the link is marked External because its target is no part of
// the package.
const char *const mainRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rIdNotes" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/>)"
    R"(<Relationship Id="rIdImage" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/>)"
    R"(<Relationship Id="rIdLink" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.org/" TargetMode="External"/>)"
    R"(</Relationships>)";

// Chinese Word's heading style "1", and a custom chapter style that is one through basedOn.
const char *const styles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="a"><w:name w:val="Normal"/></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="1"><w:name w:val="heading 1"/><w:basedOn w:val="a"/>)"
    R"(<w:pPr><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="2"><w:name w:val="heading 2"/><w:basedOn w:val="a"/>)"
    R"(<w:pPr><w:outlineLvl w:val="1"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>)"
    R"(<w:style w:type="paragraph" w:customStyle="1" w:styleId="Chapter"><w:name w:val="Chapter"/>)"
    R"(<w:basedOn w:val="1"/></w:style>)"
    R"(</w:styles>)";

// IDs -1 and 0 are taken by the two separators, so the only footnote with text has ID 1, and a
// reference in a body must use that number.
const char *const footnotes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\r\n"
    R"(<w:footnotes xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)"
    R"(<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>)"
    R"(<w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>数据来源：国家统计局。</w:t></w:r></w:p></w:footnote>)"
    R"(</w:footnotes>)";

// A 1×1 PNG.
const char *const imageBase64 = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDw"
                                "AEhQGAhKmMIQAAAABJRU5ErkJggg==";

} // namespace

// The body goes in as it is, without escaping, so it must be well-formed block content such as w:p
// elements. It may use the prefixes w, r, wp, a, pic and m, which are declared here. The section
// properties follow it because they have to be the last child of w:body.
QString mainPart(const QString &body)
{
    return QStringLiteral(
               R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
               "\r\n"
               R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
               R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
               R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
               R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
               R"(xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" )"
               R"(xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math">)"
               "<w:body>%1<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
               "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" "
               "w:header=\"851\" w:footer=\"992\" "
               "w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
        .arg(body);
}

// Entries are written in the order of the list, and names are used as given, so a caller can also
// pack a list of its own with parts changed, added or left out.
QByteArray zipOf(const QList<QPair<QString, QByteArray>> &parts, bool stored)
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    QuaZip zip(&device);
    zip.open(QuaZip::mdCreate);
    for (const auto &[name, content] : parts) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(name);
        // A fixed time stamp keeps the clock out of the archive's bytes.
        info.dateTime = QDateTime(QDate(2024, 3, 1), QTime(12, 0));
        // Method 0 stores the content as it is and 8 deflates it, here at level 6. No password is
        // set, and the zero is a checksum that matters only for raw writing.
        file.open(QIODevice::WriteOnly, info, nullptr, 0, stored ? 0 : 8, 6);
        file.write(content);
        file.close();
    }
    // Closing writes the central directory, without which the archive cannot be read, so the
    // buffer is taken only afterwards.
    zip.close();
    return device.data();
}

QList<QPair<QString, QByteArray>> partsAround(const QString &body)
{
    return {{QStringLiteral("[Content_Types].xml"), contentTypes},
            {QStringLiteral("_rels/.rels"), packageRelationships},
            {QStringLiteral("word/document.xml"), mainPart(body).toUtf8()},
            {QStringLiteral("word/_rels/document.xml.rels"), mainRelationships},
            {QStringLiteral("word/styles.xml"), styles},
            {QStringLiteral("word/footnotes.xml"), footnotes},
            {QStringLiteral("word/media/image1.png"), QByteArray::fromBase64(imageBase64)}};
}

QByteArray package(const QString &body, bool stored)
{
    return zipOf(partsAround(body), stored);
}

// With inflated false the map holds each entry's bytes as they lie in the archive, still
// compressed if they were deflated, which lets two packages be compared below the level of
// content. An archive that cannot be opened gives an empty map.
QMap<QString, QByteArray> parts(const QByteArray &package, bool inflated)
{
    QMap<QString, QByteArray> found;
    QBuffer device;
    device.setData(package);
    QuaZip zip(&device);
    if (!zip.open(QuaZip::mdUnzip))
        return found;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // Declared inside the loop, so that its destructor closes the entry before the archive
        // moves on to the next one.
        QuaZipFile file(&zip);
        int method = 0, level = 0;
        // The last argument asks for raw reading, hence the negation. An entry that cannot be
        // opened is left out of the map, and of two entries with the same name the later one
        // stays.
        if (file.open(QIODevice::ReadOnly, &method, &level, !inflated))
            found.insert(zip.getCurrentFileName(), file.readAll());
    }
    return found;
}

QString acceptedRevisions(QString xml)
{
    // The word boundary keeps w:delText from being taken for w:del, and the lazy match ends at the
    // first closing tag, so text between two deletions survives.
    static const QRegularExpression deletion(QStringLiteral("<w:del\\b[^>]*>.*?</w:del>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression insertionTags(QStringLiteral("<w:ins\\b[^>]*>|</w:ins>"));
    // Deletions go with their content, insertions lose only their tags: an inserted run A followed
    // by a deleted run B leaves run A.
    return xml.remove(deletion).remove(insertionTags);
}

QString rejectedRevisions(QString xml)
{
    // Here the insertion goes with its content, so the same pair of runs, A inserted and B
    // deleted, leaves run B.
    static const QRegularExpression insertion(QStringLiteral("<w:ins\\b[^>]*>.*?</w:ins>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression deletionTags(QStringLiteral("<w:del\\b[^>]*>|</w:del>"));
    // Once a deletion's tags are gone its text must be ordinary text again, so w:delText becomes
    // w:t. The opening tag is matched without its end, which keeps attributes such as xml:space.
    return xml.remove(insertion)
        .remove(deletionTags)
        .replace(QLatin1String("<w:delText"), QLatin1String("<w:t"))
        .replace(QLatin1String("</w:delText>"), QLatin1String("</w:t>"));
}

QStringList revisionIds(const QString &xml)
{
    // The class [^>]* holds the search inside one tag, so an ID is not borrowed from a following
    // element.
    static const QRegularExpression revision(
        QStringLiteral("<w:(?:ins|del)\\b[^>]*\\bw:id=\"([^\"]*)\""));
    // IDs are listed in document order with repeats kept, so a caller can notice one that is used
    // twice.
    QStringList ids;
    for (auto it = revision.globalMatch(xml); it.hasNext();)
        ids << it.next().captured(1);
    return ids;
}

QStringList otherIds(const QString &xml)
{
    // The lookahead shuts out exactly w:ins and w:del; its word boundaries let longer names such
    // as w:instrText through. A w:footnoteReference with w:id="1" gives "1", and a bookmark gives
    // its ID twice, once for the start and once for the end.
    static const QRegularExpression element(
        QStringLiteral("<w:(?!ins\\b|del\\b)[A-Za-z]+\\b[^>]*\\bw:id=\"([^\"]*)\""));
    QStringList ids;
    for (auto it = element.globalMatch(xml); it.hasNext();)
        ids << it.next().captured(1);
    return ids;
}

} // namespace docxfixture
