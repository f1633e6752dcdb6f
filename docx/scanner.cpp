// SPDX-License-Identifier: MIT
#include "docx/scanner.h"

namespace inkturn {

// Steps through a part's XML one token at a time, keeping each token's range in the text and
// running notes on what has gone by: inherited xml:space, the largest w:id, a DOCTYPE, tracked
// changes and field depth. Reading has to go through next(), since advancing the reader directly
// would leave the range and the stack of open elements out of step. skipElement() loops over
// next() for that reason, so skipped content still counts in the notes.
const QString wordNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

namespace {

// Insertions, deletions, moves and recorded formatting changes.
bool isRevision(const QStringRef &name)
{
    return name == QLatin1String("ins") || name == QLatin1String("del") ||
           name == QLatin1String("moveFrom") || name == QLatin1String("moveTo") ||
           name.endsWith(QLatin1String("PrChange"));
}

} // namespace

QXmlStreamReader::TokenType PartScanner::next()
{
    // Starting at the corrected end hands the "<" taken back below to the next tag. In <t>ab</t>
    // the text is read up to offset 6, end drops to 5, and the closing tag starts at 5.
    start = end;
    const QXmlStreamReader::TokenType token = reader.readNext();
    end = int(reader.characterOffset());
    // The reader finds the end of text by reading the next tag's "<", which is counted in.
    if (token == QXmlStreamReader::Characters && !reader.isCDATA() && end > start &&
        end <= xml.size() && xml.at(end - 1) == QLatin1Char('<'))
        --end;
    if (token == QXmlStreamReader::DTD)
        declaresType = true;
    if (token == QXmlStreamReader::StartElement) {
        const QXmlStreamAttributes attributes = reader.attributes();
        const QStringRef space = attributes.value(QLatin1String("xml:space"));
        // One entry per open element, popped at its end tag. An element without its own xml:space
        // copies its parent's entry.
        preserving.append(space.isNull() ? preservesSpace() : space == QLatin1String("preserve"));
        bool number = false;
        const qint64 id = attributes.value(wordNamespace, QLatin1String("id")).toLongLong(&number);
        if (number && id > largestId)
            largestId = id;
    } else if (token == QXmlStreamReader::EndElement && !preserving.isEmpty()) {
        preserving.removeLast();
    }
    if (token == QXmlStreamReader::StartElement && reader.namespaceUri() == wordNamespace) {
        if (isRevision(reader.name()))
            revised = true;
        else if (reader.name() == QLatin1String("fldChar")) {
            const QString type = wordAttribute("fldCharType");
            if (type == QLatin1String("begin"))
                ++fieldDepth;
            else if (type == QLatin1String("end") && fieldDepth > 0)
                --fieldDepth;
        }
    }
    return token;
}

void PartScanner::skipElement()
{
    // Depth 1 stands for the start tag already read. atEnd() also holds after a parse error, so
    // broken XML cannot loop forever.
    for (int depth = 1; depth > 0 && !reader.atEnd();) {
        const QXmlStreamReader::TokenType token = next();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
}

bool PartScanner::isWord(const char *name) const
{
    return reader.namespaceUri() == wordNamespace && reader.name() == QLatin1String(name);
}

QString PartScanner::wordAttribute(const char *name) const
{
    return reader.attributes().value(wordNamespace, QLatin1String(name)).toString();
}

} // namespace inkturn
