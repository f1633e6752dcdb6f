// SPDX-License-Identifier: MIT
#include "docx/check.h"

#include "docx/scanner.h"

#include <QVector>
#include <QXmlStreamReader>

namespace inkturn {
namespace {

// One token as the reader sees it: what must be the same on both sides.
struct Event {
    // Decides which of the fields below are filled: eventOf leaves those that do not apply to the
    // token at their defaults, so a plain comparison of all six works for every kind.
    QXmlStreamReader::TokenType type = QXmlStreamReader::NoToken;
    QString name; // qualified name; target of a processing instruction
    QString uri;
    QXmlStreamAttributes attributes;
    QXmlStreamNamespaceDeclarations namespaces;
    QString text; // characters, a comment, the data of a processing instruction

    bool operator==(const Event &other) const
    {
        // The attributes are compared as a list, in order, so the same attributes written in
        // another order count as a difference.
        return type == other.type && name == other.name && uri == other.uri &&
               attributes == other.attributes && namespaces == other.namespaces &&
               text == other.text;
    }
    bool operator!=(const Event &other) const { return !(*this == other); }
};

Event eventOf(const QXmlStreamReader &reader)
{
    Event event;
    event.type = reader.tokenType();
    switch (event.type) {
    case QXmlStreamReader::StartElement:
        // Attributes and namespace declarations belong to start tags alone. The case then falls
        // through to take the name and namespace that start and end tags share.
        event.attributes = reader.attributes();
        event.namespaces = reader.namespaceDeclarations();
        Q_FALLTHROUGH();
    case QXmlStreamReader::EndElement:
        event.name = reader.qualifiedName().toString();
        event.uri = reader.namespaceUri().toString();
        break;
    case QXmlStreamReader::ProcessingInstruction:
        event.name = reader.processingInstructionTarget().toString();
        event.text = reader.processingInstructionData().toString();
        break;
    case QXmlStreamReader::StartDocument:
        event.name = reader.documentVersion().toString();
        event.text = reader.documentEncoding().toString() +
                     (reader.isStandaloneDocument() ? QStringLiteral(" standalone") : QString());
        break;
    default:
        event.text = reader.text().toString();
        break;
    }
    return event;
}

QString describe(const Event &event)
{
    switch (event.type) {
    case QXmlStreamReader::StartElement:
        return QStringLiteral("元素 <%1>").arg(event.name);
    case QXmlStreamReader::EndElement:
        return QStringLiteral("元素 </%1>").arg(event.name);
    case QXmlStreamReader::Characters:
        // At most 20 UTF-16 units are quoted, so a long paragraph does not swamp the message.
        return QStringLiteral("文字“%1”").arg(event.text.left(20));
    case QXmlStreamReader::Comment:
        return QStringLiteral("注释");
    case QXmlStreamReader::ProcessingInstruction:
        return QStringLiteral("处理指令 <?%1?>").arg(event.name);
    case QXmlStreamReader::EndDocument:
        return QStringLiteral("正文结尾");
    default:
        return QStringLiteral("XML 声明");
    }
}

// Elements that may stand between the runs of a stretch and must survive the rewording. isMarker
// looks them up in Word's namespace, so the prefix the part uses does not matter.
const char *const markerNames[] = {"bookmarkStart",   "bookmarkEnd", "commentRangeStart",
                                   "commentRangeEnd", "permStart",   "permEnd"};

// Runs' formatting and text.
struct Runs {
    // The three lists run in parallel, one entry per run. readRun adds the attributes first and
    // the other two once the run has been read, so after a problem the lengths can differ;
    // stretchDifference therefore looks at the problem before it compares runs.
    QVector<QXmlStreamAttributes> attributes;
    QVector<QVector<Event>> properties;
    QStringList texts;

    bool operator==(const Runs &other) const
    {
        return attributes == other.attributes && properties == other.properties &&
               texts == other.texts;
    }
    bool operator!=(const Runs &other) const { return !(*this == other); }
};

// What one stretch holds: its runs (those inserted, in a revision), the markers that stood in it,
// and in a revision the runs it deleted.
struct Stretch {
    Runs runs;
    Runs deleted;
    // A revision must have exactly one. readRevision stops at a second, and stretchDifference
    // refuses none.
    int deletions = 0;
    QVector<Event> markers;
    // Empty while the stretch reads as expected. Once it is set, the rest of the stretch is left
    // unread and the reader stands somewhere inside it, so the walk must end there.
    QString problem;
};

const char *const revisionAttributes[] = {"id", "author", "date"};

class Side {
public:
    // `original` makes the reading of text lenient in the way the source is read; `revisions`
    // makes w:del and w:ins the only places where runs may stand. The original side keeps the
    // default, so tracked changes in one of its stretches are reported as a problem.
    Side(const QByteArray &bytes, bool original, bool revisions = false)
        : reader(bytes), original(original), revisions(revisions)
    {
    }

    QXmlStreamReader reader;
    bool stretchStarts = false; // the last event read opens a stretch

    // The next token outside the stretches; at a stretch's start, `stretchStarts`, and the
    // stretch is read by readStretch().
    void next()
    {
        reader.readNext();
        // Worked out anew for each token, so the flag holds only until the following call. The
        // caller must then use readStretch before calling next again, or the runs would be
        // compared as ordinary tokens.
        stretchStarts = reader.isProcessingInstruction() &&
                        reader.processingInstructionTarget() == QLatin1String("inkturn-from");
        if (reader.isStartElement())
            preserving.append(keepsSpace(reader.attributes(), preservesSpace()));
        else if (reader.isEndElement() && !preserving.isEmpty())
            preserving.removeLast();
    }

    // Call it only when `stretchStarts` is set. On success the reader is left on the closing
    // instruction, so next() goes on with what follows. It does not touch `preserving`, whose top
    // stays the value of the element around the stretch, which the runs inherit.
    Stretch readStretch()
    {
        Stretch stretch;
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::ProcessingInstruction &&
                reader.processingInstructionTarget() == QLatin1String("inkturn-to"))
                return stretch;
            // White space between runs is only layout of the XML and is not recorded, so it may
            // differ between the two sides.
            if (token == QXmlStreamReader::Characters && reader.isWhitespace())
                continue;
            if (token != QXmlStreamReader::StartElement) {
                stretch.problem =
                    QStringLiteral("改写的文字之间出现了%1").arg(describe(eventOf(reader)));
                break;
            }
            if (isWord("r")) {
                // With revisions on, a bare run would be new text that Word does not show as a
                // change, so it is refused.
                if (revisions)
                    stretch.problem = QStringLiteral("改写的文字不在修订里");
                else
                    readRun(stretch.runs, stretch.problem, false);
                if (!stretch.problem.isEmpty())
                    return stretch;
            } else if (revisions && (isWord("del") || isWord("ins"))) {
                readRevision(stretch);
                if (!stretch.problem.isEmpty())
                    return stretch;
            } else if (isWord("proofErr")) {
                // Proofing marks are passed over without a record, so the written stretch need not
                // repeat them.
                reader.skipCurrentElement();
            } else if (isMarker()) {
                // The start tag is recorded before skipping, because skipCurrentElement moves the
                // reader to the end tag. Order and attributes of the markers are kept, but not
                // their position among the runs.
                stretch.markers << eventOf(reader);
                reader.skipCurrentElement();
            } else {
                stretch.problem =
                    QStringLiteral("改写的文字之间出现了%1").arg(describe(eventOf(reader)));
                break;
            }
        }
        if (stretch.problem.isEmpty())
            stretch.problem = QStringLiteral("改写的文字没有结束");
        return stretch;
    }

private:
    bool original;
    bool revisions;           // each stretch is a deletion and insertions
    // A stack: next() pushes a value for each start tag and pops it at the end tag. With
    // xml:space="preserve" on the root alone, each element below it inherits true until one sets
    // another value.
    QVector<bool> preserving; // xml:space of each open element outside the stretches

    bool preservesSpace() const { return !preserving.isEmpty() && preserving.last(); }

    static bool keepsSpace(const QXmlStreamAttributes &attributes, bool inherited)
    {
        const QStringRef space = attributes.value(QLatin1String("xml:space"));
        // A null value means the attribute is absent and the parent's setting holds. If it is
        // present, anything but "preserve" turns preserving off, even under a parent that has it
        // on.
        return space.isNull() ? inherited : space == QLatin1String("preserve");
    }

    bool isWord(const char *name) const
    {
        return reader.namespaceUri() == wordNamespace && reader.name() == QLatin1String(name);
    }

    bool isMarker() const
    {
        for (const char *name : markerNames) {
            if (isWord(name))
                return true;
        }
        return false;
    }

    // A w:del of the old runs, or a w:ins of new ones: nothing else inside, each marked by
    // whom and when.
    void readRevision(Stretch &stretch)
    {
        // Taken now, because the reader moves on to the runs inside and isWord would then test
        // those.
        const bool deletion = isWord("del");
        for (const char *name : revisionAttributes) {
            if (reader.attributes().value(wordNamespace, QLatin1String(name)).isEmpty()) {
                stretch.problem = QStringLiteral("修订缺少属性 %1").arg(QLatin1String(name));
                return;
            }
        }
        // The count goes up only for a deletion, so a stretch may hold several insertions.
        if (deletion && ++stretch.deletions > 1) {
            stretch.problem = QStringLiteral("一段改写的文字有多处删除");
            return;
        }
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            // readRun consumes each run up to its own end tag, so an end tag met here closes the
            // w:del or w:ins itself.
            if (token == QXmlStreamReader::EndElement)
                return;
            if (token == QXmlStreamReader::Characters && reader.isWhitespace())
                continue;
            if (token != QXmlStreamReader::StartElement || !isWord("r")) {
                stretch.problem = QStringLiteral("修订里出现了%1").arg(describe(eventOf(reader)));
                return;
            }
            // Inserted runs land in the same list as the plain runs of a part without revisions,
            // so the later checks on new text serve both forms.
            readRun(deletion ? stretch.deleted : stretch.runs, stretch.problem, deletion);
            if (!stretch.problem.isEmpty())
                return;
        }
    }

    // A run of text; a deleted one holds its text as w:delText, as it was.
    void readRun(Runs &runs, QString &problem, bool deleted)
    {
        runs.attributes << reader.attributes();
        // xml:space passes down from the surrounding element to the run and from there to its w:t.
        // Attributes are readable only while the reader is on the start tag, so this comes before
        // the first readNext.
        const bool runPreserves = keepsSpace(reader.attributes(), preservesSpace());
        QVector<Event> properties;
        QString text;
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token == QXmlStreamReader::Characters && reader.isWhitespace())
                continue;
            if (token != QXmlStreamReader::StartElement) {
                problem = QStringLiteral("改写的文字片段里出现了%1").arg(describe(eventOf(reader)));
                return;
            }
            if (isWord("rPr")) {
                properties << eventOf(reader);
                // Flattens the whole properties element into events, its end tag included. For a
                // w:rPr holding only w:b the depth goes 1, 2, 1, 0 and four events are kept. White
                // space between the tags is left out, so indentation does not count as formatting.
                for (int depth = 1; depth > 0 && !reader.atEnd();) {
                    reader.readNext();
                    if (reader.isStartElement())
                        ++depth;
                    else if (reader.isEndElement())
                        --depth;
                    if (!reader.isCharacters() || !reader.isWhitespace())
                        properties << eventOf(reader);
                }
            } else if (isWord(deleted ? "delText" : "t")) {
                // A deleted run is the original's, read as the original is.
                const bool asOriginal = original || deleted;
                // Must be read before readElementText, which leaves the reader on the end tag.
                const bool preserved = keepsSpace(reader.attributes(), runPreserves);
                QString own = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                // Without "preserve", the original's edge spaces are not part of its text: " 图 1 "
                // is read as "图 1". In a newly written run the same markup is a problem instead,
                // since the spaces it was meant to carry would be lost.
                if (asOriginal && !preserved)
                    own = xmlTrimmed(own);
                else if (!asOriginal && !preserved && own != xmlTrimmed(own))
                    problem = QStringLiteral("改写的文字边上的空格没有保留");
                // A run may hold several text elements; they are joined into one entry, so how the
                // text was divided within a run is not compared.
                text += own;
            } else if ((original || deleted) && isWord("lastRenderedPageBreak")) {
                // A page break position left from an earlier layout says nothing about the text.
                // It is ignored in old runs, but a new run must not contain one.
                reader.skipCurrentElement();
            } else {
                problem = QStringLiteral("改写的文字片段里出现了%1").arg(describe(eventOf(reader)));
                return;
            }
        }
        runs.properties << properties;
        runs.texts << text;
    }
};

std::optional<QString> stretchDifference(const Stretch &before, const Stretch &after,
                                         const QStringList &texts, const QStringList &kept,
                                         bool revisions)
{
    // Problems come first: a stretch with one was read only in part, and comparing its lists would
    // give a misleading message.
    if (!before.problem.isEmpty())
        return before.problem;
    if (!after.problem.isEmpty())
        return after.problem;
    if (after.markers != before.markers)
        return QStringLiteral("改写的文字里的书签或批注范围与原文不同");
    // Rejecting the revision gives back the original's runs exactly.
    if (revisions && (after.deletions != 1 || after.deleted != before.runs))
        return QStringLiteral("修订里删除的文字与原文不同");
    // Each new run must match some original run, not the one at the same position, because the
    // rewording may change how many runs there are. The properties are checked in the same way
    // below.
    for (const QXmlStreamAttributes &attributes : after.runs.attributes) {
        if (!before.runs.attributes.contains(attributes))
            return QStringLiteral("改写的文字片段的属性与原文不同");
    }
    for (const QVector<Event> &properties : after.runs.properties) {
        if (!before.runs.properties.contains(properties))
            return QStringLiteral("改写的文字的格式与原文不同");
    }
    // Compared run by run, so a missing, extra or differently divided run is caught even if the
    // joined text is equal.
    if (after.runs.texts != texts)
        return QStringLiteral("写出的文字与改写结果不同");
    // The marks and tabs kept inside a stretch are the original's, in its order.
    const QString was = before.runs.texts.join(QString());
    // The search resumes after the last match, which enforces order and makes a repeated mark need
    // its own occurrence. In "见[1]和[2]", "[1]" is found at 1 and `at` becomes 4, then "[2]" is
    // found at 5. With the two swapped, "[2]" moves `at` to 8 and "[1]" is not found.
    int at = 0;
    for (const QString &piece : kept) {
        const int found = was.indexOf(piece, at);
        if (found < 0)
            return QStringLiteral("原样保留的“%1”与原文不同").arg(piece.left(20));
        at = found + piece.size();
    }
    return std::nullopt;
}

// The two readers' tokens are the same, compared where they stand, without copies.
bool sameToken(const QXmlStreamReader &one, const QXmlStreamReader &other)
{
    if (one.tokenType() != other.tokenType())
        return false;
    switch (one.tokenType()) {
    case QXmlStreamReader::StartElement:
        return one.qualifiedName() == other.qualifiedName() &&
               one.namespaceUri() == other.namespaceUri() &&
               one.attributes() == other.attributes() &&
               one.namespaceDeclarations() == other.namespaceDeclarations();
    case QXmlStreamReader::EndElement:
        // The name is enough here: the matching start tags were already compared with their
        // namespaces.
        return one.qualifiedName() == other.qualifiedName();
    // This also keeps the stretches in step: an opening instruction on one side only is a
    // difference, so the caller can test `stretchStarts` on one side for both.
    case QXmlStreamReader::ProcessingInstruction:
        return one.processingInstructionTarget() == other.processingInstructionTarget() &&
               one.processingInstructionData() == other.processingInstructionData();
    case QXmlStreamReader::StartDocument:
        return one.documentVersion() == other.documentVersion() &&
               one.documentEncoding() == other.documentEncoding() &&
               one.isStandaloneDocument() == other.isStandaloneDocument();
    default:
        // Covers characters, comments and the remaining kinds, for which the text is what the
        // reader offers.
        return one.text() == other.text();
    }
}

} // namespace

// Walks both marked parts in step: outside the stretches each token must be equal, inside them
// stretchDifference applies its looser rules. Returns nothing when the parts agree, otherwise a
// sentence about the first difference. `texts` and `kept` of the rebuilt part need one entry for
// each stretch, in document order.
std::optional<QString> rebuiltDifference(const QByteArray &markedOriginal,
                                         const RebuiltPart &rebuilt)
{
    Side before(markedOriginal, true), after(rebuilt.marked, false, rebuilt.revisions);
    for (int stretch = 0;;) {
        before.next();
        after.next();
        // Errors are checked before the tokens, since a reader that failed never reaches the end
        // of the document. The written part goes first, so its own fault is reported with line and
        // cause.
        if (after.reader.hasError())
            return QStringLiteral("改写后的正文不是完整的 XML（第 %1 行：%2）")
                .arg(after.reader.lineNumber())
                .arg(after.reader.errorString());
        if (before.reader.hasError())
            return QStringLiteral("改写的范围与正文的 XML 结构不相合");
        if (!sameToken(before.reader, after.reader))
            return QStringLiteral("原文的%1变成了%2")
                .arg(describe(eventOf(before.reader)), describe(eventOf(after.reader)));
        // The tokens are equal at this point, so both sides have ended. Fewer stretches than
        // texts, say two marked and three expected, means that one was never compared.
        if (before.reader.tokenType() == QXmlStreamReader::EndDocument)
            return stretch == rebuilt.texts.size()
                       ? std::nullopt
                       : std::optional(QStringLiteral("改写的段落数与原文不同"));
        if (!before.stretchStarts)
            continue;
        // Guards the indexing below when the parts hold more marked stretches than there are
        // texts.
        if (stretch >= rebuilt.texts.size())
            return QStringLiteral("改写的段落数与原文不同");
        // Both sides are read before anything is compared, so that after a match both readers
        // stand on their closing instructions and the walk resumes level.
        const Stretch original = before.readStretch();
        const Stretch written = after.readStretch();
        if (auto difference = stretchDifference(original, written, rebuilt.texts[stretch],
                                                rebuilt.kept[stretch], rebuilt.revisions))
            return difference;
        ++stretch;
    }
}

} // namespace inkturn
