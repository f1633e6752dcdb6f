// SPDX-License-Identifier: MIT
#include "app/openfile.h"

#include "base/regularfile.h"
#include "base/textcodec.h"

#include <QFileInfo>

namespace inkturn {
namespace {

// The bytes of a regular file of at most largestFileForWindow bytes, or why not; its permission
// bits, the most a result made from it may allow.
std::variant<QByteArray, QString> windowFileBytes(const QString &path, unsigned &permissions)
{
    const QString name = QFileInfo(path).fileName();
    std::variant<QByteArray, FileRefusal> read =
        readRegularFile(path, largestFileForWindow, &permissions);
    if (const FileRefusal *refusal = std::get_if<FileRefusal>(&read)) {
        switch (refusal->kind) {
        case FileRefusal::NotRegular:
            return QStringLiteral(
                       "无法打开%1：它不是普通文件（而是设备或管道），窗口只打开普通文件")
                .arg(name);
        case FileRefusal::TooLarge:
            return tooLargeForWindow(name);
        case FileRefusal::Unreadable:
            break;
        }
        return QStringLiteral("无法读取%1：%2").arg(name, readFailureText(refusal->failure));
    }
    return std::get<QByteArray>(std::move(read));
}

} // namespace

QString tooLargeForWindow(const QString &name)
{
    return QStringLiteral(
               "%1超过2 MB，窗口的文本框不便容纳；请用命令行处理：inkturn --level 1 文件名")
        .arg(name);
}

bool isWordDocument(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("docx") || suffix == QLatin1String("docm") ||
           suffix == QLatin1String("dotx") || suffix == QLatin1String("dotm");
}

std::variant<FileText, QString> readFileForWindow(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    unsigned permissions = 0666;
    std::variant<QByteArray, QString> read = windowFileBytes(path, permissions);
    if (const QString *why = std::get_if<QString>(&read))
        return *why;
    const QByteArray &bytes = std::get<QByteArray>(read);
    // By its name or content, as the command line reads it: an old .doc is told what it is, not
    // that it is no text.
    if (isWordDocument(name, bytes)) {
        std::variant<DocxDocument, QString> opened = openDocx(bytes);
        if (const QString *why = std::get_if<QString>(&opened))
            return QStringLiteral("无法打开%1：%2").arg(name, *why);
        FileText file;
        file.document = std::get<DocxDocument>(std::move(opened));
        const QStringList &lines = file.document->lines();
        std::variant<QVector<ShownParagraph>, QString> shown = shownParagraphs(*file.document);
        if (auto *paragraphs = std::get_if<QVector<ShownParagraph>>(&shown)) {
            file.paragraphs = std::move(*paragraphs);
        } else {
            // Shown as what is sent, a line each, if the rest cannot be placed around it.
            for (int line = 0; line < lines.size(); ++line)
                file.paragraphs.append({{line, QString()}});
        }
        file.how =
            QStringLiteral("Word文档，%1段，其中%2处文字要去重；其余文字以蓝色显示，保持不变")
                .arg(file.paragraphs.size())
                .arg(lines.size());
        file.permissions = permissions;
        return file;
    }
    const std::optional<DecodedText> decoded = decodeText(bytes);
    if (!decoded)
        return QStringLiteral("无法打开%1：不是UTF-8、UTF-16或GB18030编码的文本文件").arg(name);
    FileText file;
    file.text = decoded->text;
    file.how = QStringLiteral("编码：") + encodingName(decoded->encoding);
    file.permissions = permissions;
    return file;
}

} // namespace inkturn
