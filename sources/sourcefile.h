// SPDX-License-Identifier: MIT
// Reading a source a text is compared with: a text file (in the encodings the program reads), a
// Word document, or a PDF page by page. Nothing of a source leaves the computer.
#pragma once

#include "base/settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <variant>

namespace inkturn {

struct SourceText {
    QStringList pages;   // one for a source without pages
    bool paged = false;  // a PDF: the pages are numbered
    int pagesInFile = 0; // a PDF's, read or not
    // Where a bound cut the text: the pages after the bound's, or the text after its characters.
    bool cutAtPages = false;
    bool cutAtChars = false;
};

// The largest source file read, in bytes.
constexpr qint64 maxSourceBytes = 64LL * 1024 * 1024;

// What the caller of a long reading sees of it and how it ends it early: each page read (on the
// reading's thread), and a flag another thread sets; the reading then ends at the next page.
struct ReadWatch {
    std::function<void(int page, int pages)> pageRead;
    const std::atomic_bool *stop = nullptr;

    [[nodiscard]] bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

// The source's text up to the limits, or a Chinese sentence saying why it cannot be read. A
// PDF's lines are joined where they end inside a sentence (a word broken with a hyphen made
// whole again). A reading stopped returns what it had.
[[nodiscard]] std::variant<SourceText, QString> readSource(const QString &fileName,
                                                           const QByteArray &bytes,
                                                           const SourceLimits &limits = {},
                                                           const ReadWatch &watch = {});

// Whether the file is read as a PDF: its pages are numbered.
[[nodiscard]] bool isPdf(const QString &fileName, const QByteArray &bytes);

// The text's first chars characters; the two halves of a character outside the basic plane
// stay together.
[[nodiscard]] QString cutToChars(const QString &text, int chars);

// A PDF page's text with line ends inside sentences joined.
[[nodiscard]] QString joinPdfLines(const QString &pageText);

// The source files a path names: the path itself when it is no folder, or the .txt, .md, .docx
// and .pdf entries of a folder and its subfolders, sorted, whatever they are (a link to a device
// is read as no source, and said); a Chinese sentence when the path does not exist.
[[nodiscard]] std::variant<QStringList, QString> sourceFiles(const QString &path);

} // namespace inkturn
