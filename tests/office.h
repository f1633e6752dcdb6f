// SPDX-License-Identifier: MIT
// LibreOffice reading what the tests wrote: the independent reader of documents and the maker of
// PDFs.
#pragma once

#include <QString>
#include <QStringList>

// LibreOffice (soffice, as found on the path), started once without a display in a profile of
// its own, converts each file to the format ("pdf", "txt:Text (encoded):UTF8") into outdir.
// Empty when it did; otherwise what went wrong, with what LibreOffice said.
QString convertWithOffice(const QString &soffice, const QString &format, const QStringList &files,
                          const QString &outdir, const QString &profile);
