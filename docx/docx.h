// SPDX-License-Identifier: MIT
// A Word document (.docx) read into the lines to reword and written back with the reworded lines
// in place: every other part of the package is copied as it was stored, and the main part is
// changed only inside the reworded stretches.
#pragma once

#include "docx/body.h"
#include "docx/package.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

namespace inkturn {

struct DocxOptions {
    bool keepReferenceList = true; // the paragraphs under "参考文献" are not reworded
    DocxLimits limits;
};

class DocxDocument {
public:
    // The stretches of text to reword, one a line, in the document's order; none is blank.
    [[nodiscard]] const QStringList &lines() const { return content->body.lines; }

    // The new package: as many reworded lines as lines(), each put where its line was; a Chinese
    // sentence if the count differs or the package cannot be written.
    [[nodiscard]] std::variant<QByteArray, QString> withReworded(const QStringList &reworded) const;

    // What the splice works on, for checks: the main part's name, its text and the ranges of it
    // that are written anew.
    [[nodiscard]] QString mainPartName() const { return content->mainPart; }
    [[nodiscard]] const Body &body() const { return content->body; }

private:
    struct Content {
        Package package;
        QString mainPart;
        bool byteOrderMark = false;
        Body body;
    };
    std::shared_ptr<const Content> content;

    friend std::variant<DocxDocument, QString> openDocx(const QByteArray &, const DocxOptions &);
};

// Reads a .docx; a Chinese sentence saying what is wrong and what to do otherwise: not a .docx,
// a password or an old .doc, too large once inflated, damaged, no main part, malformed XML,
// tracked changes.
[[nodiscard]] std::variant<DocxDocument, QString> openDocx(const QByteArray &package,
                                                           const DocxOptions &options = {});

} // namespace inkturn
