// SPDX-License-Identifier: MIT
#include "sources/sourcefile.h"

#include "base/textcodec.h"
#include "docx/docx.h"
#include "sources/pdf.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace inkturn {
namespace {

bool endsSentence(QChar c)
{
    // Holds full-width and ASCII marks alike. Commas are not among them, so a line ending in a
    // comma is joined to the next.
    static const QString ends = QStringLiteral("。！？；：…!?;:.");
    return ends.contains(c);
}

bool isLatin(QChar c)
{
    // Takes in accented letters and digits below U+0250, but no punctuation or spaces.
    return c.unicode() < 0x250 && c.isLetterOrNumber();
}

} // namespace

QString joinPdfLines(const QString &pageText)
{
    QString text = pageText;
    // The pairs go first: replacing a lone "\r" before them would turn each "\r\n" into two line
    // ends, which reads as an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString joined;
    joined.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\n')) {
            joined += text[i];
            continue;
        }
        // Trailing spaces of the line do not decide how it ends.
        while (!joined.isEmpty() && joined.back() == QLatin1Char(' '))
            joined.chop(1);
        // Looks at the text already joined, not at the input, so a line end kept just before is
        // seen here as well. A null character stands for the start or the end of the text.
        const QChar before = joined.isEmpty() ? QChar() : joined.back();
        const QChar after = i + 1 < text.size() ? text[i + 1] : QChar();
        // A line end stays after a finished sentence, at either end of the text and beside another
        // line end. For "a\n\nb" the first stays for the one after it and the second for the one
        // before it, so the empty line survives.
        if (joined.isEmpty() || before == QLatin1Char('\n') || endsSentence(before) ||
            after == QLatin1Char('\n') || after.isNull()) {
            // Both sides must be Latin, so a dash after a Han character is kept; the size test
            // guards the look at the character before the hyphen.
            joined += QLatin1Char('\n');
        } else if (before == QLatin1Char('-') && joined.size() > 1 &&
                   isLatin(joined[joined.size() - 2]) && isLatin(after)) {
            // One Latin side is enough for a space: "中文\nWord" becomes "中文 Word".
            joined.chop(1); // exam-\nple
        } else if (isLatin(before) || isLatin(after)) {
            joined += QLatin1Char(' ');
        }
        // Between Han characters a line end is nothing.
    }
    return joined;
}

bool isPdf(const QString &fileName, const QByteArray &bytes)
{
    // Either sign is enough: a PDF under another name is known by its first bytes, and a damaged
    // one named .pdf still gets the PDF reader's own refusal.
    return fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ||
           bytes.startsWith("%PDF-");
}

QString cutToChars(const QString &text, int chars)
{
    if (chars >= text.size())
        return text;
    // Steps back one when the cut would fall inside a pair: a letter and an emoji take three
    // units, and a cut at 2 leaves just the letter.
    if (chars > 0 && text[chars - 1].isHighSurrogate())
        --chars;
    return text.left(std::max(chars, 0));
}

std::variant<SourceText, QString> readSource(const QString &fileName, const QByteArray &bytes,
                                             const SourceLimits &limits, const ReadWatch &watch)
{
    // Tested before the other names, so PDF bytes in a file named .docx go to the PDF reader. Only
    // this path uses the page limit and the watch.
    if (isPdf(fileName, bytes))
        return readPdf(bytes, limits, watch);
    SourceText text;
    if (fileName.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)) {
        std::variant<DocxDocument, QString> opened = openDocx(bytes);
        if (const QString *refusal = std::get_if<QString>(&opened))
            return *refusal;
        text.pages = QStringList{std::get<DocxDocument>(opened).lines().join(QLatin1Char('\n'))};
    } else {
        const std::optional<DecodedText> decoded = decodeText(bytes);
        if (!decoded)
            return QStringLiteral(
                "不是文本文件，也不是.docx或PDF（可用UTF-8、UTF-16或GB18030文本）");
        text.pages = QStringList{decoded->text};
    }
    // Both branches above leave exactly one page, so first() has something to refer to.
    if (text.pages.first().size() > limits.chars) {
        text.pages.first() = cutToChars(text.pages.first(), limits.chars);
        text.cutAtChars = true;
    }
    return text;
}

std::variant<QStringList, QString> sourceFiles(const QString &path)
{
    const QFileInfo info(path);
    // A broken link counts as not existing, yet it is let through, so that the reading refuses it.
    if (!info.exists() && !info.isSymLink())
        return QStringLiteral("对照文献 %1 不存在").arg(path);
    // Whatever else it is, the reading checks it as it checks every source.
    if (!info.isDir())
        return QStringList{path};
    QStringList files;
    // Name filters match without regard to case: THESIS.PDF too. Devices, pipes and broken links
    // of those names are listed too, to be refused with a sentence rather than left out unsaid.
    QDirIterator walk(path,
                      {QStringLiteral("*.txt"), QStringLiteral("*.md"), QStringLiteral("*.docx"),
                       QStringLiteral("*.pdf")},
                      QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files << walk.next();
    // The walk gives no fixed order; sorting makes the same folder give the same list each time.
    std::sort(files.begin(), files.end());
    if (files.isEmpty())
        return QStringLiteral("文件夹 %1 里没有可作对照的文件（.txt、.md、.docx、.pdf）").arg(path);
    return files;
}

} // namespace inkturn
