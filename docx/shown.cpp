// SPDX-License-Identifier: MIT
#include "docx/shown.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace inkturn {
namespace {

// Each line is written as a mark of its index in characters no document's text uses for words:
// the document written with the marks tells where every line lands, by the splice itself.
const QChar markOpen(0xE000);
const QChar markClose(0xE001);

QString mark(int line)
{
    return markOpen + QString::number(line) + markClose;
}

// Compares only the end of the URI, so the transitional and the strict forms both match. The math
// namespaces count too, which lets the text of runs inside formulas through.
bool wordNamespace(const QStringRef &uri)
{
    return uri.endsWith(QLatin1String("wordprocessingml/2006/main")) ||
           uri.endsWith(QLatin1String("ooxml/wordprocessingml/main")) ||
           uri.endsWith(QLatin1String("officeDocument/2006/math")) ||
           uri.endsWith(QLatin1String("ooxml/officeDocument/math"));
}

// The text the reader sees of each paragraph, in the order the paragraphs end.
QStringList paragraphTexts(const QByteArray &xml)
{
    QStringList ended;
    QStringList open; // the paragraphs being read: a text box's sits inside another
    QVector<QString> elements;
    QXmlStreamReader reader(xml);
    // A parse error ends the loop as well and leaves the paragraphs finished so far.
    // shownParagraphs() notices if a mark was lost with the rest.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Word's fallback for older readers repeats what the chosen content shows.
            if (reader.name() == QLatin1String("Fallback")) {
                // This reads past the matching end tag too, so nothing may be pushed on elements
                // for a skipped Fallback.
                reader.skipCurrentElement();
                continue;
            }
            const bool word = wordNamespace(reader.namespaceUri());
            const QString parent = elements.isEmpty() ? QString() : elements.last();
            // An element of another namespace is pushed with an empty name: the stack stays level
            // with the end tags, and a foreign p, r or t is not taken for Word's.
            const QString name = word ? reader.name().toString() : QString();
            elements.append(name);
            if (name == QLatin1String("p") && word)
                open.append(QString());
            else if (!open.isEmpty() && parent == QLatin1String("r")) {
                if (name == QLatin1String("tab") || name == QLatin1String("ptab"))
                    open.last() += QLatin1Char('\t');
                else if (name == QLatin1String("noBreakHyphen"))
                    open.last() += QChar(0x2011);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QString name = elements.isEmpty() ? QString() : elements.takeLast();
            if (name == QLatin1String("p") && !open.isEmpty())
                ended.append(open.takeLast());
        } else if (token == QXmlStreamReader::Characters && !open.isEmpty() &&
                   elements.size() >= 2 && elements.last() == QLatin1String("t") &&
                   elements.at(elements.size() - 2) == QLatin1String("r")) {
            // Only t directly inside r gets here, so white space between tags and the text of
            // other elements stay out. The text is appended because one element's text can arrive
            // in several tokens.
            open.last() += reader.text();
        }
    }
    return ended;
}

} // namespace

// Writes the document with each line replaced by its mark, reads that package back and cuts every
// paragraph's text at the marks. Failures to write or read are passed on in their own words. A
// mark that is missing, repeated or out of range fails the whole call, so a caller never gets a
// partial list.
std::variant<QVector<ShownParagraph>, QString> shownParagraphs(const DocxDocument &document,
                                                               const DocxLimits &limits)
{
    const int count = document.lines().size();
    QStringList marks;
    for (int line = 0; line < count; ++line)
        marks << mark(line);
    const std::variant<QByteArray, QString> written = document.withReworded(marks);
    if (const QString *why = std::get_if<QString>(&written))
        return *why;
    const std::variant<Package, QString> package =
        readPackage(std::get<QByteArray>(written), limits);
    if (const QString *why = std::get_if<QString>(&package))
        return *why;
    // A missing main part gives empty XML and no paragraphs, which the last check turns into
    // cannotTell if the document has lines.
    const QByteArray xml = std::get<Package>(package).inflated.value(document.mainPartName());

    const QString cannotTell = QStringLiteral("无法分辨文档中要去重的文字");
    const QRegularExpression marked(QString(markOpen) + QStringLiteral("(\\d+)") + markClose);
    QVector<ShownParagraph> paragraphs;
    QVector<bool> seen(count, false);
    for (const QString &text : paragraphTexts(xml)) {
        ShownParagraph paragraph;
        int from = 0;
        QRegularExpressionMatchIterator found = marked.globalMatch(text);
        while (found.hasNext()) {
            const QRegularExpressionMatch match = found.next();
            const int line = match.captured(1).toInt();
            // The range is tested first because seen is indexed with a number taken from the text.
            if (line < 0 || line >= count || seen[line])
                return cannotTell;
            seen[line] = true;
            if (match.capturedStart() > from)
                paragraph.append({-1, text.mid(from, match.capturedStart() - from)});
            paragraph.append({line, QString()});
            from = match.capturedEnd();
        }
        if (from < text.size())
            paragraph.append({-1, text.mid(from)});
        // A paragraph without text is kept as an empty list, so blank paragraphs still show.
        paragraphs.append(paragraph);
    }
    if (seen.contains(false))
        return cannotTell;
    return paragraphs;
}

} // namespace inkturn
