// SPDX-License-Identifier: MIT
#include "docx/body.h"

#include "docx/marks.h"
#include "docx/scanner.h"
#include "docx/styles.h"
#include "reword/references.h"

namespace inkturn {
namespace {

// What a child of a paragraph is to the rewording.
enum class ItemKind {
    Text,   // a run of plain text: reworded
    Anchor, // stays where it is, as it was
    Marker, // a bookmark or comment range: kept, at the end of its stretch
    Dropped // a proofing mark, meaningless once the text is new
};

struct Run {
    int openEnd = 0; // end of the w:r start tag
    int propsFrom = -1, propsTo = -1;
    int textOpenFrom = -1, textOpenTo = -1; // the first w:t start tag with text after it
    QString prefix;                         // of w:r
    QString textPrefix;                     // of that w:t
    QString text;
    QVector<QPair<int, int>> textNames; // see OldRun
    QString look;                       // its formatting as a reader sees it (see lookOf)
    bool shifted = false;               // superscript or subscript
    bool plain = true;                  // nothing in it but properties and text, outside any field
};

struct Item {
    ItemKind kind = ItemKind::Anchor;
    int from = 0, to = 0;
    Run run;
};

// A stretch this short, set apart from its paragraph by its look, keeps its place.
constexpr int shortRunChars = 12;

// Run properties a reader cannot see: language and proofing tags. A font's script hint
// (w:rFonts w:hint) is left out too.
const char *const unseenProperties[] = {"lang", "noProof"};

const char *const markerNames[] = {"bookmarkStart",   "bookmarkEnd", "commentRangeStart",
                                   "commentRangeEnd", "permStart",   "permEnd"};
const QStringList flowContainers = {QStringLiteral("tbl"),        QStringLiteral("tr"),
                                    QStringLiteral("tc"),         QStringLiteral("sdt"),
                                    QStringLiteral("sdtContent"), QStringLiteral("customXml")};

int outlineLevel(const QString &value)
{
    bool ok = false;
    const int level = value.toInt(&ok);
    return ok && level >= 0 && level <= 8 ? level : -1;
}

// The pieces of a stretch that keep their place: citation marks and tabs, as start and length.
QVector<QPair<int, int>> keptPieces(const QString &text)
{
    QVector<QPair<int, int>> kept;
    int done = 0;
    const auto tabsUpTo = [&](int to) {
        for (int at = text.indexOf(QLatin1Char('\t'), done); at >= 0 && at < to;
             at = text.indexOf(QLatin1Char('\t'), at + 1))
            kept.append({at, 1});
    };
    for (const auto &mark : citationMarks(text)) {
        tabsUpTo(mark.first);
        kept.append(mark);
        done = mark.first + mark.second;
    }
    tabsUpTo(text.size());
    return kept;
}

bool hasWords(const QString &text)
{
    for (const QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

class BodyReader {
public:
    BodyReader(const QString &xml, const BodyOptions &options)
        : xml(xml), options(options), scanner(xml)
    {
    }

    std::variant<Body, QString> read();

private:
    const QString &xml;
    const BodyOptions &options;
    PartScanner scanner;
    Body body;
    bool inReferences = false;
    int referencesLevel = 0;

    bool generatedContent();
    void readParagraph();
    void readProperties(QString &style, int &ownLevel);
    Run readRun();
    void readRunProperties(Run &run);
    void readText(Run &run);
    bool keptAsReference(const QString &style, int ownLevel, const QString &text);
    void spliceParagraph(const QVector<Item> &items);
    void spliceStretch(const QVector<Item> &items, int first, int last);
};

std::variant<Body, QString> BodyReader::read()
{
    // Paragraphs of the body's flow: the body itself, table cells at any depth of tables, and
    // block-level content controls (a cover page wraps whatever follows it) but those of a table
    // of contents or a bibliography. Those inside text boxes and the like stay as they are.
    QStringList path;
    while (!scanner.reader.atEnd()) {
        const auto token = scanner.next();
        if (token == QXmlStreamReader::StartElement) {
            const bool word = scanner.reader.namespaceUri() == wordNamespace;
            QString name = word ? scanner.reader.name().toString() : QString();
            bool inFlow = path.size() >= 2 && path[0] == QLatin1String("document") &&
                          path[1] == QLatin1String("body");
            for (int i = 2; inFlow && i < path.size(); ++i)
                inFlow = flowContainers.contains(path[i]);
            if (inFlow && name == QLatin1String("p")) {
                readParagraph();
                continue;
            }
            if (inFlow && name == QLatin1String("sdtPr") && path.last() == QLatin1String("sdt")) {
                if (generatedContent())
                    path.last() = QStringLiteral("sdt, generated");
                continue;
            }
            path.append(name);
        } else if (token == QXmlStreamReader::EndElement && !path.isEmpty()) {
            path.removeLast();
        }
    }
    if (scanner.declaresType)
        return QStringLiteral("文档含有DTD声明，为安全起见不处理");
    if (scanner.reader.hasError())
        return QStringLiteral(
                   "文档正文的 XML 格式有误（第 %1 行：%2），请用 Word 打开并另存后再试。")
            .arg(scanner.reader.lineNumber())
            .arg(scanner.reader.errorString());
    if (scanner.revised)
        return QStringLiteral("请先接受或拒绝文档中的修订");
    body.xml = xml;
    body.largestId = scanner.largestId;
    return body;
}

// Reads a content control's properties: whether it holds a table of contents or a bibliography,
// which Word makes anew from the document.
bool BodyReader::generatedContent()
{
    bool generated = false;
    for (int depth = 1; depth > 0 && !scanner.reader.atEnd();) {
        const auto token = scanner.next();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (scanner.isWord("bibliography"))
                generated = true;
            else if (scanner.isWord("docPartGallery"))
                generated = generated ||
                            scanner.wordAttribute() == QLatin1String("Table of Contents") ||
                            scanner.wordAttribute() == QLatin1String("Bibliographies");
        }
    }
    return generated;
}

void BodyReader::readParagraph()
{
    QString style;
    int ownLevel = -2;
    QVector<Item> items;
    QString text;
    for (;;) {
        const auto token = scanner.next();
        if (token == QXmlStreamReader::EndElement || scanner.reader.atEnd())
            break;
        Item item;
        item.from = scanner.start;
        if (token == QXmlStreamReader::Comment ||
            token == QXmlStreamReader::ProcessingInstruction) {
            item.to = scanner.end; // kept where it is, as an anchor
            items.append(item);
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (scanner.isWord("pPr")) {
            readProperties(style, ownLevel);
            continue;
        }
        if (scanner.isWord("r")) {
            item.run = readRun();
            item.kind = item.run.plain ? ItemKind::Text : ItemKind::Anchor;
            text += item.run.text;
        } else if (scanner.isWord("proofErr")) {
            scanner.skipElement();
            item.kind = ItemKind::Dropped;
        } else {
            item.kind = ItemKind::Anchor;
            for (const char *name : markerNames) {
                if (scanner.isWord(name))
                    item.kind = ItemKind::Marker;
            }
            scanner.skipElement();
        }
        item.to = scanner.end;
        items.append(item);
    }
    if (!keptAsReference(style, ownLevel, text))
        spliceParagraph(items);
}

void BodyReader::readProperties(QString &style, int &ownLevel)
{
    for (int depth = 1; depth > 0 && !scanner.reader.atEnd();) {
        const auto token = scanner.next();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && scanner.isWord("pStyle"))
                style = scanner.wordAttribute();
            else if (depth == 2 && scanner.isWord("outlineLvl"))
                ownLevel = outlineLevel(scanner.wordAttribute());
        }
    }
}

Run BodyReader::readRun()
{
    Run run;
    run.openEnd = scanner.end;
    run.prefix = scanner.reader.prefix().toString();
    const int fieldDepth = scanner.fieldDepth;
    for (;;) {
        const auto token = scanner.next();
        if (token == QXmlStreamReader::EndElement || scanner.reader.atEnd())
            break;
        if (token == QXmlStreamReader::Comment || token == QXmlStreamReader::ProcessingInstruction)
            run.plain = false; // a rebuilt run would lose it
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (scanner.isWord("rPr")) {
            readRunProperties(run);
        } else if (scanner.isWord("t")) {
            readText(run);
        } else {
            // A layout hint is harmless; tabs, breaks, fields, notes, drawings are anchors.
            if (!scanner.isWord("lastRenderedPageBreak"))
                run.plain = false;
            scanner.skipElement();
        }
    }
    if (fieldDepth > 0 || scanner.fieldDepth > 0 || run.shifted)
        run.plain = false;
    return run;
}

// The run's properties written as one string, without what a reader cannot see: two runs of the
// same look may be written as one, with the first one's properties.
void BodyReader::readRunProperties(Run &run)
{
    run.propsFrom = scanner.start;
    for (int depth = 1; depth > 0 && !scanner.reader.atEnd();) {
        const auto token = scanner.next();
        if (token == QXmlStreamReader::EndElement) {
            if (--depth > 0)
                run.look += QLatin1Char('/');
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        QStringList attributes;
        for (const QXmlStreamAttribute &attribute : scanner.reader.attributes()) {
            if (!scanner.isWord("rFonts") || attribute.name() != QLatin1String("hint"))
                attributes << attribute.namespaceUri() + QLatin1Char(' ') + attribute.name() +
                                  QLatin1Char('=') + attribute.value();
        }
        bool unseen = depth == 2 && scanner.isWord("rFonts") && attributes.isEmpty();
        for (const char *name : unseenProperties)
            unseen = unseen || (depth == 2 && scanner.isWord(name));
        if (unseen) {
            scanner.skipElement();
            --depth;
            continue;
        }
        attributes.sort();
        run.look += QLatin1Char('<') + scanner.reader.namespaceUri() + QLatin1Char(' ') +
                    scanner.reader.name() + QLatin1Char(' ') + attributes.join(QLatin1Char(' ')) +
                    QLatin1Char('>');
        if (depth != 2)
            continue;
        if (scanner.isWord("vertAlign")) {
            const QString value = scanner.wordAttribute();
            run.shifted =
                value == QLatin1String("superscript") || value == QLatin1String("subscript");
        }
    }
    run.propsTo = scanner.end;
}

void BodyReader::readText(Run &run)
{
    const int tagFrom = scanner.start, tagTo = scanner.end;
    const QString prefix = scanner.reader.prefix().toString();
    const int nameLength = scanner.reader.qualifiedName().size();
    run.textNames.append({tagFrom + 1, nameLength});
    const bool preserved = scanner.preservesSpace();
    QString text;
    for (int depth = 1; depth > 0 && !scanner.reader.atEnd();) {
        const auto token = scanner.next();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            run.plain = false;
        } else if (token == QXmlStreamReader::EndElement) {
            // An empty element's end takes no room of its own.
            if (--depth == 0 && scanner.end > scanner.start)
                run.textNames.append({scanner.start + 2, nameLength});
        } else if (token == QXmlStreamReader::Characters) {
            text += scanner.reader.text();
        } else if (token == QXmlStreamReader::Comment ||
                   token == QXmlStreamReader::ProcessingInstruction) {
            run.plain = false;
        }
    }
    // Word does not show the spaces at the edges of a text that does not ask to keep them; merged
    // into a text that does, they would show.
    if (!preserved)
        text = xmlTrimmed(text);
    if (run.textOpenFrom < 0 && !text.isEmpty()) {
        run.textOpenFrom = tagFrom;
        run.textOpenTo = tagTo;
        run.textPrefix = prefix;
    }
    run.text += text;
}

// The reference list runs from its heading to the next heading of the same level or higher; an
// entry stays as it is wherever it stands.
bool BodyReader::keptAsReference(const QString &style, int ownLevel, const QString &text)
{
    int level = ownLevel;
    if (level == -2)
        level = options.headingStyles.value(style, levelByStyleName(style));
    const bool namesList = namesReferenceList(text);
    if (namesList && level < 0)
        level = 0; // a heading by its words alone
    if (inReferences && level >= 0 && level <= referencesLevel)
        inReferences = false;
    if (namesList && options.keepReferenceList) {
        inReferences = true;
        referencesLevel = level;
    }
    return inReferences || (options.keepReferenceList && isReferenceEntry(text));
}

void BodyReader::spliceParagraph(const QVector<Item> &items)
{
    // Stretches of text of one look between anchors, as first and last item: a new wording takes
    // exactly the formatting its text had. Markers inside stay with the stretch; those at its
    // edges stay where they are.
    struct Stretch {
        int first, last, chars;
    };
    QVector<Stretch> stretches;
    for (int first = 0; first < items.size();) {
        while (first < items.size() && items[first].kind != ItemKind::Text)
            ++first;
        if (first == items.size())
            break;
        Stretch stretch{first, first, int(items[first].run.text.size())};
        for (int i = first + 1; i < items.size() && items[i].kind != ItemKind::Anchor; ++i) {
            if (items[i].kind != ItemKind::Text)
                continue;
            if (items[i].run.look != items[first].run.look)
                break;
            stretch.last = i;
            stretch.chars += items[i].run.text.size();
        }
        stretches.append(stretch);
        first = stretch.last + 1;
    }

    // The paragraph's look is that of most of its text; a short stretch set apart by its look
    // keeps its place: a term, a label, a name.
    QHash<QString, int> charsByLook;
    QString look;
    int most = -1;
    for (const Stretch &stretch : stretches) {
        const QString &its = items[stretch.first].run.look;
        const int chars = charsByLook[its] += stretch.chars;
        if (chars > most) {
            most = chars;
            look = its;
        }
    }
    for (const Stretch &stretch : stretches) {
        if (items[stretch.first].run.look != look && stretch.chars <= shortRunChars)
            continue;
        spliceStretch(items, stretch.first, stretch.last);
    }
}

void BodyReader::spliceStretch(const QVector<Item> &items, int first, int last)
{
    // The stretch's text, with where each run's text starts and where each marker stands.
    QString text;
    QVector<int> at(last - first + 1, -1);
    for (int i = first; i <= last; ++i) {
        if (items[i].kind == ItemKind::Text || items[i].kind == ItemKind::Marker)
            at[i - first] = text.size();
        if (items[i].kind == ItemKind::Text)
            text += items[i].run.text;
    }

    // Cut at the citation marks; each piece is written in the formatting of the run it starts in.
    struct Piece {
        int from, to;
        bool mark;
    };
    QVector<Piece> pieces;
    int done = 0;
    for (const auto &[from, length] : keptPieces(text)) {
        if (from > done)
            pieces.append({done, from, false});
        pieces.append({from, from + length, true});
        done = from + length;
    }
    if (done < text.size())
        pieces.append({done, text.size(), false});

    Splice splice;
    splice.from = items[first].from;
    splice.to = items[last].to;
    QStringList lines;
    for (const Piece &piece : pieces) {
        int source = first;
        for (int i = first; i <= last; ++i) {
            if (items[i].kind == ItemKind::Text && at[i - first] <= piece.from &&
                !items[i].run.text.isEmpty())
                source = i;
        }
        const Run &run = items[source].run;
        RebuiltRun rebuilt;
        rebuilt.prefix = run.prefix.isEmpty() ? QString() : run.prefix + QLatin1Char(':');
        rebuilt.textPrefix =
            run.textPrefix.isEmpty() ? QString() : run.textPrefix + QLatin1Char(':');
        rebuilt.runOpen = xml.mid(items[source].from, run.openEnd - items[source].from);
        if (run.propsFrom >= 0)
            rebuilt.runOpen += xml.midRef(run.propsFrom, run.propsTo - run.propsFrom);
        rebuilt.textOpen = xml.mid(run.textOpenFrom, run.textOpenTo - run.textOpenFrom);
        const QString pieceText = text.mid(piece.from, piece.to - piece.from);
        const QString line = asLine(pieceText).trimmed();
        if (!piece.mark && hasWords(line)) {
            const int leading = asLine(pieceText).indexOf(line);
            rebuilt.lead = pieceText.left(leading);
            rebuilt.trail = pieceText.mid(leading + line.size());
            rebuilt.line = body.lines.size() + lines.size();
            lines.append(line);
        } else {
            rebuilt.text = pieceText;
        }
        splice.runs.append(rebuilt);
    }
    if (lines.isEmpty())
        return; // nothing to reword here: the stretch stays as it was

    // Bookmarks and comment ranges go to the end of the piece they stood in.
    for (int i = first; i <= last; ++i) {
        if (items[i].kind != ItemKind::Marker)
            continue;
        int piece = 0;
        while (piece + 1 < pieces.size() && pieces[piece + 1].from < at[i - first])
            ++piece;
        splice.runs[piece].moved += xml.midRef(items[i].from, items[i].to - items[i].from);
    }
    for (int i = first; i <= last; ++i) {
        if (items[i].kind == ItemKind::Text)
            splice.oldRuns.append({items[i].from, items[i].to, items[i].run.textNames});
    }
    // Proofing marks inside the stretch are dropped with the runs they marked.
    body.lines += lines;
    body.splices.append(splice);
}

} // namespace

std::variant<Body, QString> readBody(const QString &xml, const BodyOptions &options)
{
    return BodyReader(xml, options).read();
}

} // namespace inkturn
