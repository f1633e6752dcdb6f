// SPDX-License-Identifier: MIT
#include "docx/docx.h"

#include "docx/styles.h"

#include <QXmlStreamReader>

namespace inkturn {
namespace {

const QByteArray utf8ByteOrderMark("\xEF\xBB\xBF");

// The main part named by the package's relationships, or where Word puts it.
QString mainPartName(const Package &package)
{
    QXmlStreamReader reader(package.inflated.value(QStringLiteral("_rels/.rels")));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (attributes.value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument"))) {
            QString target = attributes.value(QLatin1String("Target")).toString();
            while (target.startsWith(QLatin1Char('/')))
                target.remove(0, 1);
            return target;
        }
    }
    return QStringLiteral("word/document.xml");
}

} // namespace

std::variant<DocxDocument, QString> openDocx(const QByteArray &package, const DocxOptions &options)
{
    auto read = readPackage(package, options.limits);
    if (auto *refusal = std::get_if<QString>(&read))
        return *refusal;
    auto content = std::make_shared<DocxDocument::Content>();
    content->package = std::move(std::get<Package>(read));
    content->mainPart = mainPartName(content->package);

    QByteArray main = content->package.inflated.value(content->mainPart);
    if (!content->package.inflated.contains(content->mainPart))
        return QStringLiteral(
            "这个压缩包里没有 Word 正文（word/document.xml），请选择用 Word 保存的 .docx 文件。");
    content->byteOrderMark = main.startsWith(utf8ByteOrderMark);
    if (content->byteOrderMark)
        main.remove(0, utf8ByteOrderMark.size());
    // The splice works on the text; only UTF-8 that converts back to the same bytes is taken.
    const QString xml = QString::fromUtf8(main);
    if (xml.toUtf8() != main)
        return QStringLiteral("文档正文不是 UTF-8 编码的 XML，请用 Word 打开并另存后再试。");

    BodyOptions bodyOptions;
    bodyOptions.keepReferenceList = options.keepReferenceList;
    const int folder = content->mainPart.lastIndexOf(QLatin1Char('/'));
    bodyOptions.headingStyles = headingStyles(content->package.inflated.value(
        content->mainPart.left(folder + 1) + QStringLiteral("styles.xml")));
    auto body = readBody(xml, bodyOptions);
    if (auto *refusal = std::get_if<QString>(&body))
        return *refusal;
    content->body = std::move(std::get<Body>(body));
    content->package.inflated.clear(); // the XML is read; only the stored parts are needed now

    DocxDocument document;
    document.content = std::move(content);
    return document;
}

std::variant<QByteArray, QString> DocxDocument::withReworded(const QStringList &reworded) const
{
    if (reworded.size() != content->body.lines.size())
        return QStringLiteral("改写结果有 %1 行，文档需要 %2 行，未生成文档，请重试。")
            .arg(reworded.size())
            .arg(content->body.lines.size());
    QByteArray main = content->body.rebuilt(reworded).toUtf8();
    if (content->byteOrderMark)
        main.prepend(utf8ByteOrderMark);
    return writePackage(content->package, content->mainPart, main);
}

} // namespace inkturn
