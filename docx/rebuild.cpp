// SPDX-License-Identifier: MIT
// The main part written again: the text outside the spliced stretches as it was, each stretch as
// runs of the reworded text in the formatting of the runs it came from.
#include "docx/body.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace inkturn {
namespace {

const QByteArray stretchFrom("<?inkturn-from?>");
const QByteArray stretchTo("<?inkturn-to?>");

// Characters XML 1.0 text cannot hold, or that a reader would not give back as they are (a
// carriage return comes back as a line feed), become spaces.
QString writable(QString text)
{
    for (QChar &c : text) {
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n')) ||
            c.unicode() >= 0xFFFE)
            c = QLatin1Char(' ');
    }
    return text;
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

QString escapedAttribute(const QString &value)
{
    return escaped(value).replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

// Each written run's text, and the stretch as XML.
struct WrittenStretch {
    QString xml;
    QStringList texts, kept;
};

// The revisions of one part: who, when, and the next w:id free.
struct Revisions {
    QString author, date;
    qint64 nextId = 0;

    QString start(const QString &prefix, const char *kind)
    {
        return QStringLiteral("<%1%2 %1id=\"%3\" %1author=\"%4\" %1date=\"%5\">")
            .arg(prefix, QLatin1String(kind), QString::number(nextId++), author, date);
    }
};

// A run as it was, its text as deleted text.
QString deleted(const QString &xml, const OldRun &run)
{
    QString out;
    int at = run.from;
    for (const auto &[from, length] : run.textNames) {
        out += xml.midRef(at, from - at);
        out += xml.midRef(from, length - 1); // the prefix and its colon, if any
        out += QLatin1String("delText");
        at = from + length;
    }
    out += xml.midRef(at, run.to - at);
    return out;
}

WrittenStretch written(const Splice &splice, const QStringList &reworded, const QString &xml,
                       Revisions *revisions)
{
    WrittenStretch out;
    // A revision deletes the old runs whole and inserts the new ones; the bookmarks and comment
    // ranges stand outside both, so that neither accepting nor rejecting loses them.
    const QString prefix = splice.runs.isEmpty() ? QString() : splice.runs.first().prefix;
    if (revisions) {
        out.xml += revisions->start(prefix, "del");
        for (const OldRun &run : splice.oldRuns)
            out.xml += deleted(xml, run);
        out.xml += QStringLiteral("</%1del>").arg(prefix);
    }
    bool inserting = false;
    for (const RebuiltRun &run : splice.runs) {
        const QString text = writable(
            run.line >= 0 ? run.lead + asLine(reworded.value(run.line)) + run.trail : run.text);
        QString textOpen = run.textOpen;
        const bool edgeSpace = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
        if (edgeSpace && !textOpen.contains(QLatin1String("preserve")))
            textOpen = QStringLiteral("<%1t xml:space=\"preserve\">").arg(run.textPrefix);
        if (revisions && !inserting) {
            out.xml += revisions->start(prefix, "ins");
            inserting = true;
        }
        out.xml += run.runOpen;
        out.xml += textOpen;
        out.xml += escaped(text);
        out.xml += QStringLiteral("</%1t></%2r>").arg(run.textPrefix, run.prefix);
        if (inserting && !run.moved.isEmpty()) {
            out.xml += QStringLiteral("</%1ins>").arg(prefix);
            inserting = false;
        }
        out.xml += run.moved;
        out.texts << text;
        if (run.line < 0)
            out.kept << text;
    }
    if (inserting)
        out.xml += QStringLiteral("</%1ins>").arg(prefix);
    return out;
}

} // namespace

QString asLine(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    return text;
}

QString xmlTrimmed(const QString &text)
{
    const auto space = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\r');
    };
    int from = 0, to = text.size();
    while (from < to && space(text.at(from)))
        ++from;
    while (to > from && space(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QString Body::rebuilt(const QStringList &reworded) const
{
    return QString::fromUtf8(rebuiltPart(reworded).bytes);
}

bool Body::unchanged(const Splice &splice, const QStringList &reworded) const
{
    for (const RebuiltRun &run : splice.runs) {
        if (run.line >= 0 && asLine(reworded.value(run.line)) != lines.value(run.line))
            return false;
    }
    return true;
}

RebuiltPart Body::rebuiltPart(const QStringList &reworded, const RevisionMark *revision) const
{
    RebuiltPart part;
    std::optional<Revisions> revisions;
    if (revision) {
        revisions = Revisions{escapedAttribute(revision->author),
                              revision->time.toUTC().toString(Qt::ISODate), largestId + 1};
        part.revisions = true;
    }
    // The part's size in UTF-8 and some room; the arrays grow if it is more.
    const qint64 markers = qint64(splices.size()) * (stretchFrom.size() + stretchTo.size());
    const qint64 estimate = sourceBytes + sourceBytes / 16 + 4096;
    part.bytes.reserve(int(std::min<qint64>(estimate, INT_MAX / 2)));
    part.marked.reserve(int(std::min<qint64>(estimate + markers, INT_MAX / 2)));
    int at = 0;
    for (const Splice &splice : splices) {
        if (unchanged(splice, reworded))
            continue; // written with what surrounds it, as it was
        const QByteArray before = xml.midRef(at, splice.from - at).toUtf8();
        const WrittenStretch stretch =
            written(splice, reworded, xml, revisions ? &*revisions : nullptr);
        const QByteArray rebuilt = stretch.xml.toUtf8();
        part.bytes += before;
        part.bytes += rebuilt;
        part.marked += before;
        part.marked += stretchFrom;
        part.marked += rebuilt;
        part.marked += stretchTo;
        part.texts << stretch.texts;
        part.kept << stretch.kept;
        at = splice.to;
    }
    const QByteArray after = xml.midRef(at).toUtf8();
    part.bytes += after;
    part.marked += after;
    return part;
}

QByteArray Body::marked(const QStringList &reworded) const
{
    QByteArray out;
    const qint64 markers = qint64(splices.size()) * (stretchFrom.size() + stretchTo.size());
    out.reserve(int(std::min<qint64>(sourceBytes + markers, INT_MAX / 2)));
    int at = 0;
    for (const Splice &splice : splices) {
        if (unchanged(splice, reworded))
            continue;
        out += xml.midRef(at, splice.from - at).toUtf8();
        out += stretchFrom;
        out += xml.midRef(splice.from, splice.to - splice.from).toUtf8();
        out += stretchTo;
        at = splice.to;
    }
    out += xml.midRef(at).toUtf8();
    return out;
}

} // namespace inkturn
