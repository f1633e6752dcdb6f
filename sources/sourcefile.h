// SPDX-License-Identifier: MIT
// Reading a source a text is compared with: a text file (in the encodings the program reads), a
// Word document, or a PDF page by page. Nothing of a source leaves the computer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <variant>

namespace inkturn {

struct SourceText {
    QStringList pages;  // one for a source without pages
    bool paged = false; // a PDF: the pages are numbered
};

// The largest source file read, in bytes.
constexpr qint64 maxSourceBytes = 64LL * 1024 * 1024;

// The source's text, or a Chinese sentence saying why it cannot be read. A PDF's lines are
// joined where they end inside a sentence (a word broken with a hyphen made whole again).
[[nodiscard]] std::variant<SourceText, QString> readSource(const QString &fileName,
                                                           const QByteArray &bytes);

// Whether the file is read as a PDF: its pages are numbered.
[[nodiscard]] bool isPdf(const QString &fileName, const QByteArray &bytes);

// A PDF page's text with line ends inside sentences joined.
[[nodiscard]] QString joinPdfLines(const QString &pageText);

// The source files a path names: the file itself, or the .txt, .md, .docx and .pdf files in a
// folder and its subfolders, sorted; a Chinese sentence when the path is neither.
[[nodiscard]] std::variant<QStringList, QString> sourceFiles(const QString &path);

} // namespace inkturn
