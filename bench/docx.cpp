// SPDX-License-Identifier: MIT
// Times a generated thesis-like .docx through openDocx and withReworded (each line reworded to
// itself), and says how much of the package comes out as it went in.
//   bench_docx [--pages N] [--runs N]
// Each page has about 500 characters of prose in paragraphs split into two or three runs, as
// Word's editing sessions leave them, with a superscript citation now and then; each chapter has a
// heading, a table and a figure; a reference list closes the document. Figures go to standard
// error.
#include "docx/docx.h"

#include "../tests/docxfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstdio>

using namespace inkturn;

namespace {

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

    QList<double> openTimes, writeTimes;
    QByteArray output;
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
        lines = kept->lines();
        timer.restart();
        output = std::get<QByteArray>(kept->withReworded(lines));
        writeTimes << double(timer.nsecsElapsed()) / 1e6;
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
    return 0;
}
