// SPDX-License-Identifier: MIT
// Times a generated thesis-like .docx through openDocx and withReworded (each line given a new
// wording, so that every stretch is written anew), and says how much of the package comes out as
// it went in; then the same written with every change a revision.
//   bench_docx [--pages N] [--runs N]
//   bench_docx --craft PATH --main-mib N [--others K --other-mib M]
//   bench_docx --file PATH
// The second writes a small package whose main part inflates to N MiB (a paragraph, then white
// space) beside K other XML parts of M MiB each; the third reads and writes one document once,
// for /usr/bin/time to take its peak memory.
// Each page has about 500 characters of prose in paragraphs split into two or three runs, as
// Word's editing sessions leave them, with a superscript citation now and then; each chapter has a
// heading, a table and a figure; a reference list closes the document. Figures go to standard
// error.
#include "docx/docx.h"

#include "../tests/docxfixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <algorithm>
#include <cstdio>

using namespace inkturn;

namespace {

// Each line worded anew: a stretch that comes back as it was is not written at all.
QStringList newWording(QStringList lines)
{
    for (QString &line : lines)
        line.prepend(QStringLiteral("新"));
    return lines;
}

QString prose(QRandomGenerator &random, int chars)
{
    QString text;
    for (int i = 0; i < chars; ++i)
        text += i % 25 == 24 ? QChar(0x3002) : QChar(char16_t(0x4E00 + random.bounded(3000)));
    return text;
}

QString run(const QString &text, const char *rsid)
{
    return QStringLiteral("<w:r w:rsidR=\"%1\"><w:rPr><w:rFonts w:hint=\"eastAsia\"/></w:rPr>"
                          "<w:t>%2</w:t></w:r>")
        .arg(QLatin1String(rsid), text);
}

QString thesis(int pages)
{
    QRandomGenerator random(25);
    QString body;
    const int chapters = std::max(1, pages / 10);
    for (int chapter = 0; chapter < chapters; ++chapter) {
        body +=
            QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"1\"/></w:pPr>%1</w:p>")
                .arg(run(QStringLiteral("第%1章 ").arg(chapter + 1) + prose(random, 8), "00A1"));
        for (int paragraph = 0; paragraph < 10; ++paragraph) {
            // Three runs, a spelling mark between two of them, a citation after every second.
            const QString citation =
                paragraph % 2 ? QStringLiteral("<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/>"
                                               "</w:rPr><w:t>[%1]</w:t></w:r>")
                                    .arg(paragraph)
                              : QString();
            body += QStringLiteral("<w:p w:rsidR=\"00B2\">%1<w:proofErr w:type=\"spellStart\"/>"
                                   "%2<w:proofErr w:type=\"spellEnd\"/>%3%4</w:p>")
                        .arg(run(prose(random, 200), "00B2"), run(prose(random, 150), "00C3"),
                             citation, run(prose(random, 150), "00D4"));
        }
        body += QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
                               "<w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>");
        for (int row = 0; row < 5; ++row)
            body += QStringLiteral("<w:tr><w:tc><w:p>%1</w:p></w:tc></w:tr>")
                        .arg(run(prose(random, 10), "00E5"));
        body += QStringLiteral("</w:tbl>");
        body += QStringLiteral("<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"457200\" "
                               "cy=\"457200\"/><wp:docPr id=\"%1\" name=\"图\"/></wp:inline>"
                               "</w:drawing></w:r></w:p>")
                    .arg(chapter + 1);
    }
    body += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"1\"/></w:pPr>%1</w:p>")
                .arg(run(QStringLiteral("参考文献"), "00F6"));
    for (int entry = 1; entry <= 30; ++entry)
        body += QStringLiteral("<w:p>%1</w:p>")
                    .arg(run(QStringLiteral("[%1] ").arg(entry) + prose(random, 40), "00F6"));
    return body;
}

// Writes `bytes` of XML white space wrapped as `open` … `close`, a chunk at a time.
bool writePadded(QuaZip &zip, const QString &name, const QByteArray &open, const QByteArray &close,
                 qint64 bytes)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 8, 9))
        return false;
    file.write(open);
    const QByteArray chunk(1 << 20, ' ');
    for (qint64 left = bytes - open.size() - close.size(); left > 0; left -= chunk.size())
        file.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    file.write(close);
    file.close();
    return file.getZipError() == ZIP_OK;
}

int craft(const QString &path, qint64 mainBytes, int others, qint64 otherBytes)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return 1;
    const QString main =
        docxfixture::mainPart(QStringLiteral("<w:p><w:r><w:t>一段正文。</w:t></w:r></w:p>"));
    const int body = main.indexOf(QLatin1String("<w:sectPr"));
    for (const auto &[name, content] : docxfixture::partsAround(QString())) {
        bool done = false;
        if (name == QLatin1String("word/document.xml"))
            done = writePadded(zip, name, main.left(body).toUtf8(), main.mid(body).toUtf8(),
                               mainBytes);
        else {
            QuaZipFile file(&zip);
            done = file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) &&
                   file.write(content) == content.size();
        }
        if (!done)
            return 1;
    }
    for (int i = 0; i < others; ++i) {
        if (!writePadded(zip, QStringLiteral("customXml/item%1.xml").arg(i + 1), "<a>", "</a>",
                         otherBytes))
            return 1;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK ? 0 : 1;
}

// One document read and written once.
int once(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray input = file.readAll();
    file.close();
    QElapsedTimer timer;
    timer.start();
    const auto opened = openDocx(input);
    if (const QString *refusal = std::get_if<QString>(&opened)) {
        std::fprintf(stderr, "refused after %.2f s: %s\n", double(timer.elapsed()) / 1000,
                     qUtf8Printable(*refusal));
        return 0;
    }
    const DocxDocument &document = *std::get_if<DocxDocument>(&opened);
    const auto written = document.withReworded(newWording(document.lines()));
    std::fprintf(stderr, "%lld lines, %s after %.2f s\n",
                 static_cast<long long>(document.lines().size()),
                 std::holds_alternative<QByteArray>(written) ? "written" : "not written",
                 double(timer.elapsed()) / 1000);
    return 0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const auto option = [&](const char *name, int fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const auto text = [&](const char *name) {
        const int at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    if (!text("--craft").isEmpty())
        return craft(text("--craft"), qint64(option("--main-mib", 1)) << 20, option("--others", 0),
                     qint64(option("--other-mib", 1)) << 20);
    if (!text("--file").isEmpty())
        return once(text("--file"));
    const int pages = option("--pages", 50);
    const int runs = option("--runs", 10);

    // A figure of 300 KB that does not compress, as photographs do not.
    QRandomGenerator random(7);
    QByteArray photo(300 * 1024, Qt::Uninitialized);
    for (char &byte : photo)
        byte = char(random.bounded(256));
    auto parts = docxfixture::partsAround(thesis(pages));
    parts.append({QStringLiteral("word/media/image2.jpeg"), photo});
    const QByteArray input = docxfixture::zipOf(parts);

    QList<double> openTimes, writeTimes, revisionTimes;
    QByteArray output, revised;
    RevisionMark mark;
    mark.time = QDateTime(QDate(2026, 5, 20), QTime(9, 0), Qt::UTC);
    QStringList lines;
    const DocxDocument *kept = nullptr;
    std::variant<DocxDocument, QString> opened;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        opened = openDocx(input);
        openTimes << double(timer.nsecsElapsed()) / 1e6;
        kept = std::get_if<DocxDocument>(&opened);
        if (!kept) {
            std::fprintf(stderr, "refused: %s\n", qUtf8Printable(std::get<QString>(opened)));
            return 1;
        }
        lines = newWording(kept->lines());
        timer.restart();
        const std::variant<QByteArray, QString> written = kept->withReworded(lines);
        if (const QString *refusal = std::get_if<QString>(&written)) {
            std::fprintf(stderr, "not written: %s\n", qUtf8Printable(*refusal));
            return 1;
        }
        output = *std::get_if<QByteArray>(&written);
        writeTimes << double(timer.nsecsElapsed()) / 1e6;
        // The same with every change a revision.
        timer.restart();
        const std::variant<QByteArray, QString> tracked = kept->withReworded(lines, mark);
        if (const QString *refusal = std::get_if<QString>(&tracked)) {
            std::fprintf(stderr, "not written as revisions: %s\n", qUtf8Printable(*refusal));
            return 1;
        }
        revised = *std::get_if<QByteArray>(&tracked);
        revisionTimes << double(timer.nsecsElapsed()) / 1e6;
    }

    // What came out as it went in: the other parts' stored bytes, and the main part outside the
    // stretches written anew.
    const auto before = docxfixture::parts(input, false), after = docxfixture::parts(output, false);
    qint64 otherBytes = 0, sameBytes = 0;
    int sameParts = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() == kept->mainPartName())
            continue;
        otherBytes += it.value().size();
        if (after.value(it.key()) == it.value()) {
            sameBytes += it.value().size();
            ++sameParts;
        }
    }
    const Body &body = kept->body();
    qint64 spliced = 0, chars = 0;
    for (const Splice &splice : body.splices)
        spliced += splice.to - splice.from;
    for (const QString &line : lines)
        chars += line.size();

    std::fprintf(stderr,
                 "pages %d: %lld characters in %lld lines, package %lld bytes (main part "
                 "%lld characters)\n",
                 pages, static_cast<long long>(chars), static_cast<long long>(lines.size()),
                 static_cast<long long>(input.size()), static_cast<long long>(body.xml.size()));
    std::fprintf(stderr, "open %.2f ms, withReworded %.2f ms (medians of %d)\n", median(openTimes),
                 median(writeTimes), runs);
    std::fprintf(stderr, "other parts: %d of %lld stored byte for byte (%lld of %lld bytes)\n",
                 sameParts, static_cast<long long>(before.size() - 1),
                 static_cast<long long>(sameBytes), static_cast<long long>(otherBytes));
    std::fprintf(stderr, "main part: %.1f %% of its characters outside the spliced stretches\n",
                 100.0 * double(body.xml.size() - spliced) / double(body.xml.size()));
    std::fprintf(stderr, "result package %lld bytes\n", static_cast<long long>(output.size()));
    std::fprintf(stderr, "as revisions: withReworded %.2f ms (median of %d), package %lld bytes\n",
                 median(revisionTimes), runs, static_cast<long long>(revised.size()));
    return 0;
}
