// SPDX-License-Identifier: MIT
// Real Word documents through the real command line against the stand-in: each one reworded or
// refused as its manifest says, never a result that is broken or untouched. A result keeps every
// other part's stored bytes and every element of its main part outside the reworded runs; every
// paragraph whose text comes back the same keeps its XML, every paragraph keeps the looks of its
// text in order, and no reference entry is reworded; it reads back, and LibreOffice reads it as the
// same paragraphs with the same tabs as the input.
#include "docx/docx.h"

#include "docxfixture.h"
#include "office.h"
#include "programrun.h"
#include "testserver.h"
#include "testsetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace inkturn;

namespace {

// Runs a corpus of Word files through two independent tests and gathers what went wrong as text.
// The manifest drives both: one test starts the program once per file and compares input with
// result, the other calls the docx library directly and checks the same kind of change written as
// revisions. The helpers reduce a main part to comparable lists (element starts, paragraphs with
// their looks), and those lists are compared by position. Most findings go into a problems list,
// so one run reports on many files; a failed QVERIFY ends its test at once. LibreOffice comes
// last, since it needs the files the loops wrote.
const QString corpus = QStringLiteral(INKTURN_SOURCE_DIR "/tests/data/docx-corpus");
// Elements are matched by this URI and not by prefix, so a document that binds another prefix to
// it is read the same way.
const QString wordNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// One row of the manifest. With reworded false the program must refuse the file: a non-zero status
// and no result written.
struct Entry {
    QString file;
    bool reworded = false;
    QString said; // part of what standard error says
};

// Returns an empty list when the manifest cannot be opened, so a caller has to check for that or
// its loop passes without testing anything.
QVector<Entry> manifest()
{
    QVector<Entry> entries;
    QFile file(corpus + QStringLiteral("/MANIFEST.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        // Skips comment rows and rows with fewer than three tab-separated fields, which includes
        // the empty piece that split leaves after a final line feed.
        if (line.startsWith('#') || fields.size() < 3)
            continue;
        // Only the exact word "reworded" in the second field expects a result; any other word
        // there counts as an expected refusal.
        entries.append({fields[0], fields[1] == QLatin1String("reworded"), fields[2]});
    }
    return entries;
}

// The main part's elements in order, with their attributes, leaving out what the rewording writes
// anew: runs, their properties and text, proofing marks and the layout hints in runs. Everything
// inside a run but its properties and text stays (fields, tabs, breaks, notes, drawings).
QStringList skeleton(const QByteArray &xml)
{
    QStringList out;
    QXmlStreamReader reader(xml);
    int skipped = 0; // depth inside a left-out subtree
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const bool word = reader.namespaceUri() == wordNamespace;
            const QStringRef name = reader.name();
            // Once inside a left-out subtree, each further start tag goes one deeper whatever its
            // name, so the matching end tags bring the count back to zero. For a w:rPr holding one
            // w:b, skipped goes 1, 2, 1, 0, and recording resumes after the w:rPr.
            if (skipped > 0 ||
                (word && (name == QLatin1String("rPr") || name == QLatin1String("t") ||
                          name == QLatin1String("proofErr") ||
                          name == QLatin1String("lastRenderedPageBreak")))) {
                ++skipped;
                continue;
            }
            // The run itself leaves no entry but its children are still visited. A rewording may
            // therefore split or join runs without changing the list, while a tab or a drawing
            // that is lost or moved past another recorded element shows up.
            if (word && name == QLatin1String("r"))
                continue;
            QString element = reader.qualifiedName().toString();
            // Attributes are added in the order they are written, so a mere reordering counts as a
            // difference.
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element +=
                    QStringLiteral(" %1=%2").arg(attribute.qualifiedName(), attribute.value());
            out << element;
        } else if (reader.isEndElement() && skipped > 0) {
            --skipped;
        }
    }
    // A parse error ends the loop early. Recording it as an entry keeps a result that breaks off
    // from matching an input that reads to its end.
    if (reader.hasError())
        out << QStringLiteral("error: ") + reader.errorString();
    return out;
}

// A paragraph as a reader sees it: its XML as written, its text, and the looks of its text in
// order (adjacent runs of one look taken together).
struct Paragraph {
    QString xml;
    QString text;
    QStringList looks;
};

// A run's properties without what a reader cannot see: language and proofing tags, a font's
// script hint.
QString lookOf(QXmlStreamReader &reader)
{
    QString look;
    for (int depth = 1; depth > 0 && !reader.atEnd();) {
        reader.readNext();
        if (reader.isEndElement()) {
            // The end tag of w:rPr itself brings depth to 0 and adds no slash.
            if (--depth > 0)
                look += QLatin1Char('/');
        } else if (reader.isStartElement()) {
            ++depth;
            QStringList attributes;
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                if (reader.name() != QLatin1String("rFonts") ||
                    attribute.name() != QLatin1String("hint"))
                    attributes << attribute.name() + QLatin1Char('=') + attribute.value();
            }
            // Only direct children of w:rPr are dropped. A w:rFonts goes only when nothing but the
            // hint was on it; one that also names a font stays, without the hint.
            if (depth == 2 &&
                (reader.name() == QLatin1String("lang") ||
                 reader.name() == QLatin1String("noProof") ||
                 (reader.name() == QLatin1String("rFonts") && attributes.isEmpty()))) {
                reader.skipCurrentElement();
                // skipCurrentElement has consumed the end tag, so the branch above will not see it
                // and the depth must be lowered here.
                --depth;
                continue;
            }
            // Sorted, so two runs whose attributes differ only in order have the same look.
            attributes.sort();
            look += QStringLiteral("<%1 %2>").arg(reader.name(), attributes.join(QLatin1Char(' ')));
        }
    }
    return look;
}

// Every paragraph of the main part, in the order they start; a run's text belongs to the nearest
// paragraph around it.
QVector<Paragraph> paragraphs(const QByteArray &bytes)
{
    const QString xml = QString::fromUtf8(bytes);
    QVector<Paragraph> out;
    QVector<int> open; // paragraphs being read, by index in out
    QVector<int> starts;
    QString look;
    // Reads from the decoded string and not the bytes, so that characterOffset can serve as an
    // index into xml.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        const bool word = reader.namespaceUri() == wordNamespace;
        if (reader.isStartElement() && word && reader.name() == QLatin1String("p")) {
            // The offset lies just past the start tag, so the search goes back to the nearest "<".
            // That is the tag's own, since a raw "<" cannot stand in an attribute value.
            starts << xml.lastIndexOf(QLatin1Char('<'), int(reader.characterOffset()) - 1);
            // The slot is taken at the start tag, which puts an outer paragraph before those
            // inside it; its XML is filled in at the end tag.
            open << out.size();
            out.append(Paragraph{});
        } else if (reader.isEndElement() && word && reader.name() == QLatin1String("p")) {
            const int from = starts.takeLast();
            out[open.takeLast()].xml = xml.mid(from, int(reader.characterOffset()) - from);
        } else if (reader.isStartElement() && word && reader.name() == QLatin1String("r")) {
            // Forgets the last run's look, and that of a paragraph mark's w:rPr, so a run without
            // properties gets an empty look and does not inherit one.
            look.clear();
        } else if (reader.isStartElement() && word && reader.name() == QLatin1String("rPr") &&
                   !open.isEmpty()) {
            look = lookOf(reader);
        } else if (reader.isStartElement() && word && reader.name() == QLatin1String("t") &&
                   !open.isEmpty()) {
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            Paragraph &paragraph = out[open.last()];
            paragraph.text += text;
            // Blank text adds no look, since its formatting can hardly be seen. Bold "a", a plain
            // space and bold "b" give a single look, because the space is passed over and "b"
            // matches the last entry.
            if (!text.trimmed().isEmpty() &&
                (paragraph.looks.isEmpty() || paragraph.looks.last() != look))
                paragraph.looks << look;
        }
    }
    return out;
}

// A reference entry by its type mark, as GB/T 7714 writes it.
bool isEntry(const QString &text)
{
    static const QRegularExpression mark(
        QStringLiteral("\\[(?:[JMCDNRSPAGZ]|EB/OL|DB/OL|[JM]/OL)\\]"));
    return mark.match(text).hasMatch();
}

// What the rewording changed that it should not have, a line a paragraph, and the figures.
struct Changes {
    QStringList problems;
    int paragraphs = 0, reworded = 0, looksChanged = 0, sameTextXmlChanged = 0, entriesSent = 0;
};

// Pairs paragraphs by index, so a different count is reported alone and the comparison stops
// there: after one paragraph added or lost, the later pairs would be of unrelated paragraphs. The
// figures then stay at zero.
Changes changes(const QByteArray &before, const QByteArray &after)
{
    Changes found;
    const QVector<Paragraph> was = paragraphs(before), is = paragraphs(after);
    if (was.size() != is.size()) {
        found.problems << QStringLiteral("%1 paragraphs, not %2").arg(is.size()).arg(was.size());
        return found;
    }
    found.paragraphs = was.size();
    for (int i = 0; i < was.size(); ++i) {
        const auto problem = [&](const char *what) {
            found.problems << QStringLiteral("paragraph %1 (%2): %3")
                                  .arg(i + 1)
                                  .arg(was[i].text.left(30), QLatin1String(what));
        };
        // Does not end the iteration: a changed entry is also counted as reworded below and its
        // looks are compared too.
        if (isEntry(was[i].text) && is[i].text != was[i].text) {
            ++found.entriesSent;
            problem("a reference entry was reworded");
        }
        // With equal text the XML has to be identical as well, which catches a paragraph whose
        // runs were rebuilt for nothing. Its looks need no check of their own, as they come from
        // that XML.
        if (is[i].text == was[i].text) {
            if (is[i].xml != was[i].xml) {
                ++found.sameTextXmlChanged;
                problem("its text came back as it was, but not its XML");
            }
            continue;
        }
        ++found.reworded;
        // Compares the sequence of looks and not where each begins, because reworded text has
        // other lengths. Plain, bold, plain must come back as those three in that order.
        if (is[i].looks != was[i].looks) {
            ++found.looksChanged;
            problem("the formatting of its text changed");
        }
    }
    return found;
}

// LibreOffice's text, a line a paragraph.
QStringList officeText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(LibreOffice wrote nothing)")};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.split(QLatin1Char('\n'));
}

// The w:ins and w:del of a main part (prefix w:) that stand outside any content control.
int revisionsOutsideContentControls(const QString &xml)
{
    // The word boundary keeps w:instrText and w:delText from counting as w:ins and w:del. End tags
    // of revisions do not match, so each revision element counts once.
    static const QRegularExpression tag(
        QStringLiteral("<w:(?:ins|del)\\b|<w:sdtContent\\b|</w:sdtContent>"));
    int depth = 0, outside = 0;
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const QString found = it.next().captured();
        // Tested first, because the closing tag also contains "sdtContent". Depth rather than a
        // flag is needed as content controls nest: leaving an inner one must not count as leaving
        // the outer one.
        if (found.startsWith(QLatin1String("</")))
            --depth;
        else if (found.contains(QLatin1String("sdtContent")))
            ++depth;
        else if (depth == 0)
            ++outside;
    }
    return outside;
}

} // namespace

// Qt Test runs each private slot as a test. The two share no state and each has its own temporary
// folder, so either can be run alone.
class DocxCorpusTest : public QObject {
    Q_OBJECT
private slots:
    void corpusThroughCommandLine();
    void corpusAsRevisions();
};

void DocxCorpusTest::corpusThroughCommandLine()
{
    const QVector<Entry> entries = manifest();
    QVERIFY2(!entries.isEmpty(), "no manifest");
    // The extra one is the manifest itself. A document added to the folder without a row, or a row
    // without its document, makes the counts differ.
    QVERIFY(QDir(corpus).entryList(QDir::Files).size() == entries.size() + 1);
    TestServer server(testPairs());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("out"));

    QStringList problems, toRead;
    Changes totals;
    // Each document is copied into the temporary folder and the program runs there with a relative
    // name, so the corpus itself is never written to.
    for (const Entry &entry : entries) {
        const QString input = dir.filePath(entry.file);
        QVERIFY(QFile::copy(corpus + QLatin1Char('/') + entry.file, input));
        QElapsedTimer timer;
        timer.start();
        // The "--" ends the options, so a file name beginning with a dash is still taken as a
        // file.
        const ProgramRun ran =
            runProgram(INKTURN_EXE, {"--level", "1", "-o", "out", "--", entry.file}, {},
                       commandLineEnvironment(server, dir.filePath("cache")), dir.path());
        QVERIFY2(ran.status != -1, qPrintable(entry.file)); // crashed or hung
        const double seconds = double(timer.elapsed()) / 1000;
        const QString &said = ran.err;
        const QFileInfo info(entry.file);
        // completeBaseName drops only the last suffix: "a.b.docx" is looked for as
        // "out/a.b.reworded.docx".
        const QString result = dir.filePath(
            QStringLiteral("out/%1.reworded.%2").arg(info.completeBaseName(), info.suffix()));
        const bool written = QFile::exists(result);
        // Adds what the program wrote to standard error to each finding, since that usually tells
        // why a file was refused.
        const auto problem = [&](const QString &what) {
            problems << QStringLiteral("%1: %2\n%3").arg(entry.file, what, said);
        };

        QFile original(input);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        const auto opened = openDocx(before);
        // A document meant to be refused may not open at all, so it counts as 0 lines here and the
        // test goes on.
        const int lines = std::holds_alternative<DocxDocument>(opened)
                              ? std::get<DocxDocument>(opened).lines().size()
                              : 0;
        // The corpus run's table, for whoever reads the log.
        qInfo("%s | %s | %d lines | %.2f s", qPrintable(entry.file),
              ran.status == 0 ? "reworded" : "refused", lines, seconds);

        // Checked for refusals and results alike, before the two part ways.
        if (!said.contains(entry.said))
            problem(QStringLiteral("standard error does not say %1").arg(entry.said));
        if (!entry.reworded) {
            if (ran.status == 0 || written)
                problem(QStringLiteral("expected a refusal and no result"));
            continue;
        }
        if (ran.status != 0 || !written) {
            problem(QStringLiteral("expected a result"));
            continue;
        }
        QFile file(result);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        if (!std::holds_alternative<DocxDocument>(openDocx(after)))
            problem(QStringLiteral("the result does not read back"));
        const QString mainPart = std::get<DocxDocument>(opened).mainPartName();
        const auto storedBefore = docxfixture::parts(before, false);
        const auto storedAfter = docxfixture::parts(after, false);
        // Comparing the names finds parts added as well as lost; the loop below goes through the
        // input's parts only and would miss an added one.
        if (storedAfter.keys() != storedBefore.keys())
            problem(QStringLiteral("the parts differ"));
        for (const QString &name : storedBefore.keys()) {
            if (name != mainPart && storedAfter.value(name) != storedBefore.value(name))
                problem(QStringLiteral("%1 is not as it was").arg(name));
        }
        // Read again without the false, since the main part is needed as XML and not as its stored
        // bytes.
        const QByteArray mainBefore = docxfixture::parts(before).value(mainPart);
        const QByteArray mainAfter = docxfixture::parts(after).value(mainPart);
        if (lines == 0)
            problem(QStringLiteral("a result with nothing reworded"));
        if (skeleton(mainAfter) != skeleton(mainBefore))
            problem(QStringLiteral("the main part's elements differ"));
        const Changes changed = changes(mainBefore, mainAfter);
        qInfo("%s | %d paragraphs | %d reworded | %d changed in formatting | %d as they were but "
              "rewritten | %d reference entries reworded",
              qPrintable(entry.file), changed.paragraphs, changed.reworded, changed.looksChanged,
              changed.sameTextXmlChanged, changed.entriesSent);
        for (const QString &what : changed.problems)
            problem(what);
        totals.paragraphs += changed.paragraphs;
        totals.reworded += changed.reworded;
        totals.looksChanged += changed.looksChanged;
        totals.sameTextXmlChanged += changed.sameTextXmlChanged;
        totals.entriesSent += changed.entriesSent;
        // Appended in pairs, input then result, and only for files that gave a result. The
        // LibreOffice loop steps by two and relies on this order.
        toRead << input << result;
    }

    qInfo("corpus | %d paragraphs | %d reworded | %d changed in formatting | %d as they were but "
          "rewritten | %d reference entries reworded",
          totals.paragraphs, totals.reworded, totals.looksChanged, totals.sameTextXmlChanged,
          totals.entriesSent);

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        // QSKIP leaves the test at once, so what was found so far has to be reported first or a
        // machine without LibreOffice would hide it.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n\n"))));
        QSKIP("soffice not found: install libreoffice-writer-nogui for the LibreOffice check");
    }
    // One start of LibreOffice for every input and result.
    const QString failed = convertWithOffice(soffice, "txt:Text (encoded):UTF8", toRead,
                                             dir.filePath("text"), dir.filePath("profile"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    for (int i = 0; i < toRead.size(); i += 2) {
        const auto text = [&](const QString &path) {
            // Inputs and results are converted into one folder and told apart by name: "a.docx"
            // becomes "text/a.txt" and its result "text/a.reworded.txt". Corpus files therefore
            // need base names that differ by more than the suffix.
            return officeText(dir.filePath(
                QStringLiteral("text/%1.txt").arg(QFileInfo(path).completeBaseName())));
        };
        const QStringList before = text(toRead[i]), after = text(toRead[i + 1]);
        const QString name = QFileInfo(toRead[i]).fileName();
        // Lines are matched by index below, so with unequal counts the tabs are not compared.
        if (after.size() != before.size()) {
            problems << QStringLiteral("%1: LibreOffice reads %2 paragraphs, not %3")
                            .arg(name)
                            .arg(after.size())
                            .arg(before.size());
            continue;
        }
        for (int line = 0; line < before.size(); ++line) {
            // Only the number of tabs is compared, as the words around them are expected to
            // differ.
            if (after[line].count(QLatin1Char('\t')) != before[line].count(QLatin1Char('\t')))
                problems << QStringLiteral("%1: the tabs of paragraph %2 moved:\n%3\n%4")
                                .arg(name)
                                .arg(line + 1)
                                .arg(before[line], after[line]);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n\n"))));
}

// Every reworded document written with its changes as revisions: accepting them all gives the
// plain result byte for byte, rejecting them all the original's paragraphs, text and looks; the
// revisions' ids are new and unique, and LibreOffice reads them as changes.
void DocxCorpusTest::corpusAsRevisions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList problems, written;
    QVector<int> revisionsOf; // of each written document, outside content controls
    int revisionCount = 0;
    RevisionMark mark;
    // A fixed time, so the revisions written do not depend on the clock.
    mark.time = QDateTime(QDate(2026, 5, 20), QTime(9, 0), Qt::UTC);
    for (const Entry &entry : manifest()) {
        if (!entry.reworded)
            continue;
        QFile file(corpus + QLatin1Char('/') + entry.file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        const auto opened = openDocx(before);
        QVERIFY2(std::holds_alternative<DocxDocument>(opened), qPrintable(entry.file));
        const DocxDocument &document = std::get<DocxDocument>(opened);
        QStringList reworded;
        for (const QString &line : document.lines())
            reworded << QStringLiteral("〈%1〉").arg(line);
        const auto plain = document.withReworded(reworded);
        const auto revised = document.withReworded(reworded, mark);
        // withReworded gives either the document's bytes or a text saying why not, which is passed
        // on as the finding.
        if (!std::holds_alternative<QByteArray>(revised)) {
            problems << entry.file + QStringLiteral(": ") + std::get<QString>(revised);
            continue;
        }
        const QString name = document.mainPartName();
        const QString main =
            QString::fromUtf8(docxfixture::parts(std::get<QByteArray>(revised)).value(name));
        const auto problem = [&](const QString &what) { problems << entry.file + ": " + what; };
        if (docxfixture::acceptedRevisions(main) !=
            QString::fromUtf8(docxfixture::parts(std::get<QByteArray>(plain)).value(name)))
            problem(QStringLiteral("accepting every revision is not the plain result"));
        const QVector<Paragraph> was = paragraphs(docxfixture::parts(before).value(name));
        const QVector<Paragraph> rejected =
            paragraphs(docxfixture::rejectedRevisions(main).toUtf8());
        if (rejected.size() != was.size())
            problem(QStringLiteral("rejecting every revision gives %1 paragraphs, not %2")
                        .arg(rejected.size())
                        .arg(was.size()));
        // Stops at the shorter list, so a differing count, already reported above, cannot lead to
        // an index out of range. XML is not compared here, only text and looks.
        for (int i = 0; i < std::min(rejected.size(), was.size()); ++i) {
            if (rejected[i].text != was[i].text || rejected[i].looks != was[i].looks)
                problem(QStringLiteral("rejecting every revision changes paragraph %1 (%2)")
                            .arg(i + 1)
                            .arg(was[i].text.left(30)));
        }
        const QStringList ids = docxfixture::revisionIds(main);
        // A set drops repeats: ids 7, 8, 8 give a set of 2 against a list of 3.
        if (ids.isEmpty() || QSet<QString>(ids.begin(), ids.end()).size() != ids.size())
            problem(QStringLiteral("revision ids missing or repeated"));
        // Starts below zero, so in a part with no other ids a revision id of 0 is still accepted.
        qint64 largest = -1;
        for (const QString &id : docxfixture::otherIds(main))
            largest = std::max(largest, id.toLongLong());
        for (const QString &id : ids) {
            if (id.toLongLong() <= largest)
                problem(QStringLiteral("revision id %1 not above the part's own %2")
                            .arg(id)
                            .arg(largest));
        }
        revisionCount += ids.size();
        // Appended in the same iteration as the path in written, because the LibreOffice loop
        // reads both lists with one index.
        revisionsOf << revisionsOutsideContentControls(main);
        const QString result = dir.filePath(QFileInfo(entry.file).completeBaseName() + ".docx");
        // Closed, and so flushed, when the iteration ends, which has to happen before LibreOffice
        // opens the file.
        QFile out(result);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(std::get<QByteArray>(revised));
        written << result;
    }
    qInfo("corpus as revisions | %d documents | %d revisions", int(written.size()), revisionCount);
    // Reported before the search for LibreOffice, so a skip cannot hide these findings and the
    // list is empty when the next loop adds to it.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice not found: install libreoffice-writer-nogui for the LibreOffice check");
    const QString failed =
        convertWithOffice(soffice, "odt", written, dir.filePath("odt"), dir.filePath("profile"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    for (int i = 0; i < written.size(); ++i) {
        QFile odt(dir.filePath("odt/" + QFileInfo(written[i]).completeBaseName() + ".odt"));
        QVERIFY2(odt.open(QIODevice::ReadOnly), qPrintable(odt.fileName()));
        // An ODT is a zip package like a docx, so the same helper unpacks it.
        const QByteArray content = docxfixture::parts(odt.readAll()).value("content.xml");
        // A change for every deletion and every insertion; LibreOffice drops some of those in
        // content controls (those bound to data, at least), which Word fills anew anyway.
        const int changes = int(content.count("<text:changed-region"));
        // A lower bound, since LibreOffice may also show some of the changes inside content
        // controls, which revisionsOf leaves out. Where all revisions lie inside them the bound is
        // 0, so the second condition still asks for at least one change.
        if (changes < revisionsOf[i] || changes == 0)
            problems << QStringLiteral("%1: LibreOffice shows %2 changes, not %3 or more")
                            .arg(QFileInfo(written[i]).fileName())
                            .arg(changes)
                            .arg(revisionsOf[i]);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
}

// Starts the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(DocxCorpusTest)
#include "tst_docxcorpus.moc"
