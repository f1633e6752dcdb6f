// SPDX-License-Identifier: MIT
// Writes a one-page sample .docx and the same reworded by the stand-in's round trip, for the
// screenshots in docs/ (tools/docx-screenshots.sh renders them with LibreOffice), and the same
// with each change a revision.
//   docx_sample DIR    → DIR/before.docx, DIR/after.docx, DIR/revisions.docx
#include "docx/docx.h"
#include "standin/service.h"

#include "../tests/docxfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace inkturn;

namespace {

// The text is inserted without escaping, so it must hold no XML markup characters such as & or <.
QString run(const QString &text)
{
    return QStringLiteral("<w:r><w:t>%1</w:t></w:r>").arg(text);
}

// A heading, prose with a bold term and a superscript citation, a table and a reference list.
const QString sampleBody = QStringLiteral(
    "<w:p><w:pPr><w:pStyle w:val=\"1\"/></w:pPr><w:r><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>"
    "<w:t>第一章 研究背景</w:t></w:r></w:p>"
    "<w:p>%1<w:r><w:rPr><w:b/></w:rPr><w:t>回译</w:t></w:r>%2"
    "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t>[1]</w:t></w:r>%3</w:p>"
    "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
    "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
    "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
    "</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"2400\"/><w:gridCol w:w=\"4200\"/>"
    "</w:tblGrid><w:tr><w:tc><w:p>%4</w:p></w:tc><w:tc><w:p>%5</w:p></w:tc></w:tr></w:tbl>"
    "<w:p><w:pPr><w:pStyle w:val=\"1\"/></w:pPr><w:r><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>"
    "<w:t>参考文献</w:t></w:r></w:p>"
    "<w:p>%6</w:p>");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: docx_sample DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // One call fills all six places in a single pass: %1 to %3 are the prose around the bold term
    // and the citation, %4 and %5 the two table cells, %6 the reference entry.
    const QString body =
        sampleBody.arg(run("我们认为这种称为"), run("的方法非常重要，因为它可以迅速提高效率"),
                       run("。但是如果使用不当，问题也很多。"), run("研究方法"),
                       run("我们使用回译帮助学生提高写作。"),
                       run("[1] 张三. 机器翻译方法研究[J]. 计算机学报, 2020."));
    // A small page, so that the picture shows the text rather than a blank A4 sheet.
    QString main = docxfixture::mainPart(body);
    // Sizes are in twentieths of a point: 9000 by 3700 is 450 by 185 points. The match is on the
    // exact attribute text, so if the fixture words its page size differently, nothing is replaced
    // and no error shows.
    main.replace(QStringLiteral("w:w=\"11906\" w:h=\"16838\""),
                 QStringLiteral("w:w=\"9000\" w:h=\"3700\""));
    // Margins of 700 on each side leave 7600 of the 9000 width, enough for the table's 2400 + 4200
    // = 6600.
    main.replace(
        QStringLiteral("w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\""),
        QStringLiteral("w:top=\"600\" w:right=\"700\" w:bottom=\"600\" w:left=\"700\""));
    auto parts = docxfixture::partsAround(body);
    // Relies on the fixture listing the main part third; in another order this would overwrite a
    // different part.
    parts[2].second = main.toUtf8();
    const QByteArray before = docxfixture::zipOf(parts);

    const auto opened = openDocx(before);
    // Points into opened, which must therefore outlive every use of document below.
    const auto *document = std::get_if<DocxDocument>(&opened);
    if (!document) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(std::get<QString>(opened)));
        return 1;
    }
    QStringList reworded;
    // One entry for each line, in the order of lines(); both string conversions go through UTF-8,
    // so the Chinese text survives.
    for (const QString &line : document->lines())
        reworded << QString::fromStdString(standin::translateText(line.toStdString(), "zh"));
    const auto written = document->withReworded(reworded);
    const auto *after = std::get_if<QByteArray>(&written);
    if (!after) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(std::get<QString>(written)));
        return 1;
    }

    RevisionMark mark;
    // A fixed time, so that the revisions carry the same date on every run.
    mark.time = QDateTime(QDate(2026, 5, 20), QTime(9, 0), Qt::UTC);
    const auto tracked = document->withReworded(reworded, mark);
    const auto *revisions = std::get_if<QByteArray>(&tracked);
    if (!revisions) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(std::get<QString>(tracked)));
        return 1;
    }

    // Reached only once all three packages exist, so a refusal above leaves no file behind. The
    // first element names std::pair because the list's type is deduced from it alone.
    for (const auto &[name, bytes] : {std::pair{"before.docx", before},
                                      {"after.docx", *after},
                                      {"revisions.docx", *revisions}}) {
        QFile file(dir.filePath(QLatin1String(name)));
        // The directory must already exist, as opening a file does not create it; a short write
        // counts as a failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
