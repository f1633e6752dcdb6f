// SPDX-License-Identifier: MIT
#include "app/openfile.h"

#include "base/readfailure.h"
#include "base/textcodec.h"
#include "docx/docx.h"

#include <QFile>
#include <QFileInfo>

namespace inkturn {

std::variant<FileText, QString> readFileForWindow(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("无法读取%1：%2").arg(name, readFailureReason(path, file.error()));
    if (info.suffix().compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0) {
        auto document = openDocx(bytes);
        if (const QString *why = std::get_if<QString>(&document))
            return QStringLiteral("无法打开%1：%2").arg(name, *why);
        const QStringList &lines = std::get<DocxDocument>(document).lines();
        return FileText{lines.join(QLatin1Char('\n')),
                        QStringLiteral("Word文档，%1段；窗口只取文字，改写.docx本身请用命令行")
                            .arg(lines.size())};
    }
    const std::optional<DecodedText> decoded = decodeText(bytes);
    if (!decoded)
        return QStringLiteral("无法打开%1：不是UTF-8、UTF-16或GB18030编码的文本文件").arg(name);
    return FileText{decoded->text, QStringLiteral("编码：") + encodingName(decoded->encoding)};
}

} // namespace inkturn
