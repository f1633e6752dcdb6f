// SPDX-License-Identifier: MIT
// A file read for the window's original box: a text file in the encodings Chinese users' editors
// save, or a .docx's paragraphs, one a line.
#pragma once

#include <QString>

#include <variant>

namespace inkturn {

// Beyond this a text box holds a file uncomfortably; the command line takes any size.
constexpr qint64 largestFileForWindow = 2 * 1024 * 1024;

struct FileText {
    QString text;
    QString how; // for the log: the encoding read, or what was taken from a .docx
};

// The file's text, or the log's sentence saying why it cannot be opened.
[[nodiscard]] std::variant<FileText, QString> readFileForWindow(const QString &path);

} // namespace inkturn
