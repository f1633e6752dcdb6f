// SPDX-License-Identifier: MIT
// A file read for the window's original box: a text file in the encodings Chinese users' editors
// save, or a Word document whose paragraphs are shown and whose stretches are reworded. Only
// regular files are read: a device or a pipe could send without end or never answer.
#pragma once

#include "docx/shown.h"

#include <QString>

#include <optional>
#include <variant>

namespace inkturn {

// Beyond this a text box holds a file uncomfortably; the command line takes any size.
constexpr qint64 largestFileForWindow = 2 * 1024 * 1024;

struct FileText {
    QString text;
    QString how; // for the log: the encoding read, or what the document holds
    std::optional<DocxDocument> document;
    QVector<ShownParagraph> paragraphs; // the document's, as the reader sees them
    unsigned permissions = 0666;        // the file's own, which its result keeps
};

// The file's text, or the log's sentence saying why it cannot be opened.
[[nodiscard]] std::variant<FileText, QString> readFileForWindow(const QString &path);

// The sentence for a file over largestFileForWindow.
[[nodiscard]] QString tooLargeForWindow(const QString &name);

// A Word-processing document by its name, as the window opens and saves it.
[[nodiscard]] bool isWordDocument(const QString &path);

} // namespace inkturn
