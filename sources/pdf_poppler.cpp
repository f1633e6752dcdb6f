// SPDX-License-Identifier: MIT
#include "sources/pdf.h"

#include <poppler-qt5.h>

#include <QLoggingCategory>

#include <algorithm>
#include <memory>
#include <mutex>

namespace inkturn {
namespace {

// The reader's complaints about a damaged file, one a broken object: off unless asked for.
QLoggingCategory &pdfMessages()
{
    // Starts at warning level, so what forward logs as debug is dropped until showPdfMessages
    // turns that level on.
    static QLoggingCategory category("inkturn.pdf", QtWarningMsg);
    return category;
}

void forward(const QString &message, const QVariant &)
{
    qCDebug(pdfMessages).noquote() << message;
}

// Poppler's one hook for its messages, which otherwise go to standard error as they come.
void catchMessages()
{
    static std::once_flag caught;
    // The hook is global to the process, so it is set once and before the first document is
    // loaded, even when readings run on several threads.
    std::call_once(caught, [] { Poppler::setDebugErrorFunction(forward, QVariant()); });
}

} // namespace

void showPdfMessages(bool on)
{
    pdfMessages().setEnabled(QtDebugMsg, on);
}

std::variant<SourceText, QString> readPdf(const QByteArray &bytes, const SourceLimits &limits,
                                          const ReadWatch &watch)
{
    catchMessages();
    const std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(bytes));
    if (!document)
        return QStringLiteral("不是有效的PDF文件，或文件已损坏");
    if (document->isLocked())
        return QStringLiteral("PDF有密码保护，请先去掉密码再添加");
    SourceText text;
    text.paged = true;
    text.pagesInFile = document->numPages();
    const int pages = std::min(text.pagesInFile, limits.pages);
    text.cutAtPages = pages < text.pagesInFile;
    qint64 chars = 0;
    for (int i = 0; i < pages && !watch.stopped(); ++i) {
        const std::unique_ptr<Poppler::Page> page(document->page(i));
        // A page that cannot be loaded stays in the list as an empty one: a page's number is its
        // place in the list plus one, and leaving it out would shift those after it.
        QString pageText = page ? joinPdfLines(page->text(QRectF())) : QString();
        if (chars + pageText.size() > limits.chars) {
            // chars is never above the limit, so the room left is zero or more: with a limit of
            // 1000 and 900 held, a page of 300 gives its first 100.
            pageText = cutToChars(pageText, int(limits.chars - chars));
            text.cutAtChars = true;
            // The characters ran out before the page limit did; cutText tests cutAtPages first and
            // would otherwise name the wrong limit.
            text.cutAtPages = false;
        }
        chars += pageText.size();
        text.pages << pageText;
        if (watch.pageRead)
            watch.pageRead(i + 1, pages);
        if (text.cutAtChars)
            break;
    }
    return text;
}

} // namespace inkturn
