// SPDX-License-Identifier: MIT
// A PDF's text page by page, where the build has a PDF reader (Poppler); a build without one
// refuses a PDF with a sentence saying how to use it anyway.
#pragma once

#include "sources/sourcefile.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace inkturn {

// The pages' text up to the limits, page by page; the reader's own complaints about a damaged
// file go to the "inkturn.pdf" logging category, off unless showPdfMessages turned it on.
[[nodiscard]] std::variant<SourceText, QString>
readPdf(const QByteArray &bytes, const SourceLimits &limits, const ReadWatch &watch);

// Whether the PDF reader's complaints (a damaged file can bring a million) reach standard error.
void showPdfMessages(bool on);

} // namespace inkturn
