// SPDX-License-Identifier: MIT
#include "hostilepdf.h"

#include <QList>

namespace hostilepdf {
namespace {

// A PDF whose objects are numbered from 1, with a cross-reference table that finds each: the
// reader has nothing to repair, and the cost is all in the pages.
QByteArray pdf(const QList<QByteArray> &objects)
{
    QByteArray out = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int table = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const int offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

// The catalog, the page tree, a font and the stream, then the pages, which show the stream when
// there is one.
QByteArray pages(int count, const QByteArray &stream)
{
    QByteArray kids;
    for (int i = 0; i < count; ++i)
        kids += QByteArray::number(5 + i) + " 0 R ";
    const QByteArray page = stream.isEmpty()
                                ? QByteArray("<< /Type /Page /Parent 2 0 R >>")
                                : QByteArray("<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count " + QByteArray::number(count) + " /Kids [" + kids +
            "] /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
            "\nendstream",
    };
    for (int i = 0; i < count; ++i)
        objects << page;
    return pdf(objects);
}

QByteArray textLines(int lines)
{
    QByteArray stream;
    for (int i = 0; i < lines; ++i)
        stream += "BT /F1 9 Tf 20 " + QByteArray::number(780 - 12 * (i % 60)) + " Td (" + line +
                  ") Tj ET\n";
    return stream;
}

} // namespace

const char line[] = "Reading the same stream again and again costs the reader one pass a page";

QByteArray sharedStream(int pages, int lines)
{
    return hostilepdf::pages(pages, textLines(lines));
}

QByteArray emptyPages(int pages)
{
    return hostilepdf::pages(pages, QByteArray());
}

QByteArray complaining(int pages, int words)
{
    return hostilepdf::pages(pages, QByteArray("zz ").repeated(words) + textLines(1));
}

} // namespace hostilepdf
