// SPDX-License-Identifier: MIT
#include "sources/pdf.h"

#include <poppler-qt5.h>

#include <memory>

namespace inkturn {

std::variant<SourceText, QString> readPdf(const QByteArray &bytes)
{
    const std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(bytes));
    if (!document)
        return QStringLiteral("不是有效的PDF文件，或文件已损坏");
    if (document->isLocked())
        return QStringLiteral("PDF有密码保护，请先去掉密码再添加");
    SourceText text;
    text.paged = true;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page(document->page(i));
        text.pages << (page ? joinPdfLines(page->text(QRectF())) : QString());
    }
    return text;
}

} // namespace inkturn
