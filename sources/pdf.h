// SPDX-License-Identifier: MIT
// A PDF's text page by page, where the build has a PDF reader (Poppler); a build without one
// refuses a PDF with a sentence saying how to use it anyway.
#pragma once

#include "sources/sourcefile.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace inkturn {

[[nodiscard]] std::variant<SourceText, QString> readPdf(const QByteArray &bytes);

} // namespace inkturn
