// SPDX-License-Identifier: MIT
#include "docx/docx.h"

#include "docx/check.h"
#include "docx/styles.h"

#include <QTextCodec>

namespace inkturn {
namespace {

// Turns the bytes of a .docx into a DocxDocument, and reworded lines back into the bytes of a new
// package. openDocx unpacks the zip, decodes the main part to text and has readBody find the
// lines; the document keeps the stored parts, the body and whether a byte order mark stood in
// front. withReworded rebuilds the main part from these, compares it with the original and packs
// it if the two agree. Refusals travel as the QString of each variant.
const QByteArray utf8ByteOrderMark("\xEF\xBB\xBF");

} // namespace

// A matching name is enough whatever the bytes are; without one the first bytes decide, so any zip
// counts, even one with no main part.
bool isWordDocument(const QString &fileName, const QByteArray &bytes)
{
    for (const char *suffix : {".docx", ".docm", ".dotx", ".dotm"}) {
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return bytes.startsWith("PK\x03\x04") ||
           bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

std::variant<DocxDocument, QString> openDocx(const QByteArray &package, const DocxOptions &options)
{
    auto read = readPackage(package, options.limits);
    if (auto *refusal = std::get_if<QString>(&read))
        return *refusal;
    auto content = std::make_shared<DocxDocument::Content>();
    content->package = std::move(std::get<Package>(read));
    content->mainPart = content->package.mainPart;
    if (!content->package.inflated.contains(content->mainPart))
        return QStringLiteral(
            "这个压缩包里没有 Word 正文（word/document.xml），请选择用 Word 保存的 .docx 文件。");

    QString xml;
    qint64 sourceBytes = 0;
    {
        // Taken out of the package, so that these bytes are the only copy and go once decoded.
        const QByteArray main = content->package.inflated.take(content->mainPart);
        content->byteOrderMark = main.startsWith(utf8ByteOrderMark);
        const int skip = content->byteOrderMark ? utf8ByteOrderMark.size() : 0;
        sourceBytes = main.size() - skip;
        // The splice works on the text; only valid UTF-8 is taken.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        // The mark is already skipped, and IgnoreHeader keeps the codec from handling one itself.
        // A character cut off at the end of the bytes shows up as remainingChars, not as
        // invalidChars.
        xml = QTextCodec::codecForMib(106)->toUnicode(main.constData() + skip, main.size() - skip,
                                                      &state);
        if (state.invalidChars > 0 || state.remainingChars > 0)
            return QStringLiteral("文档正文不是 UTF-8 编码的 XML，请用 Word 打开并另存后再试。");
    }

    BodyOptions bodyOptions;
    bodyOptions.keepReferenceList = options.keepReferenceList;
    const int folder = content->mainPart.lastIndexOf(QLatin1Char('/'));
    // For word/document.xml this gives word/styles.xml; a name without a slash gives folder -1 and
    // plain styles.xml. readPackage picks the styles part to keep by the same rule, so the two
    // must change together.
    bodyOptions.headingStyles = headingStyles(content->package.inflated.value(
        content->mainPart.left(folder + 1) + QStringLiteral("styles.xml")));
    content->package.inflated.clear(); // only the stored parts are needed from now on
    auto body = readBody(xml, bodyOptions);
    xml.clear();
    if (auto *refusal = std::get_if<QString>(&body))
        return *refusal;
    content->body = std::move(std::get<Body>(body));
    // Set after the move, which would overwrite it.
    content->body.sourceBytes = sourceBytes;
    if (content->package.signedPackage)
        content->notices << QStringLiteral("原文档带有数字签名，改写后的文档中这个签名不再有效");

    DocxDocument document;
    document.content = std::move(content);
    return document;
}

std::variant<QByteArray, QString>
DocxDocument::withReworded(const QStringList &reworded,
                           const std::optional<RevisionMark> &revision) const
{
    // The rebuild fetches lines with value(), which yields an empty string past the end, so a
    // short list would blank text instead of failing.
    if (reworded.size() != content->body.lines.size())
        return QStringLiteral("改写结果有 %1 行，文档需要 %2 行，未生成文档，请重试。")
            .arg(reworded.size())
            .arg(content->body.lines.size());
    RebuiltPart part = content->body.rebuiltPart(reworded, revision ? &*revision : nullptr);
    // Nothing is written that does not read back as the input with only its text reworded.
    if (const auto difference = rebuiltDifference(content->body.marked(reworded), part))
        return QStringLiteral("改写后的文档与原文档不符（%1），为免写出损坏的文档，没有生成结果")
            .arg(*difference);
    part.marked.clear();
    // The comparison ran on text without the mark, so it goes back in front only now.
    if (content->byteOrderMark)
        part.bytes.prepend(utf8ByteOrderMark);
    return writePackage(content->package, content->mainPart, part.bytes);
}

} // namespace inkturn
