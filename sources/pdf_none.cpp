// SPDX-License-Identifier: MIT
// The build without Poppler (Windows): a PDF is refused, the other sources still count.
#include "sources/pdf.h"

namespace inkturn {

std::variant<SourceText, QString> readPdf(const QByteArray &, const SourceLimits &,
                                          const ReadWatch &)
{
    return QStringLiteral("没有添加：这个版本不能读取PDF文件，请先把它另存为文本或Word文档");
}

void showPdfMessages(bool) {}

} // namespace inkturn
