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
#include <optional>
#include <variant>

namespace inkturn {

struct DocxOptions {
    // The reference list (the paragraphs under "参考文献" and its other names) and every entry
    // wherever it stands are not reworded.
    bool keepReferenceList = true;
    DocxLimits limits;
};

class DocxDocument {
public:
    // The stretches of text to reword, one a line, in the document's order; none is blank.
    [[nodiscard]] const QStringList &lines() const { return content->body.lines; }

    // What the user should know about the result, a line each: a digital signature that no
    // longer holds.
    [[nodiscard]] const QStringList &notices() const { return content->notices; }

    // The new package: as many reworded lines as lines(), each put where its line was; a Chinese
    // sentence if the count differs, if the rebuilt main part read back differs from the input
    // anywhere but in the reworded text, or if the package cannot be written. With a mark,
    // each changed stretch is a revision by it (Word's tracked changes): rejecting them all gives
    // the input back, accepting them all the package written without one.
    [[nodiscard]] std::variant<QByteArray, QString>
    withReworded(const QStringList &reworded,
                 const std::optional<RevisionMark> &revision = std::nullopt) const;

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
        QStringList notices;
    };
    std::shared_ptr<const Content> content;

    friend std::variant<DocxDocument, QString> openDocx(const QByteArray &, const DocxOptions &);
};

// Reads a word-processing package (.docx, .docm, .dotx, .dotm); a Chinese sentence saying what is
// wrong and what to do otherwise: not a package, a password or an old .doc, too large once
// inflated, damaged, no main part, a DTD, malformed XML, tracked changes.
[[nodiscard]] std::variant<DocxDocument, QString> openDocx(const QByteArray &package,
                                                           const DocxOptions &options = {});

// Whether the command line reads a file as a Word document rather than as text: a package by its
// name (.docx, .docm, .dotx, .dotm) or by its content, and a compound file (an old .doc or an
// encrypted document) whatever its name, so that it is told what it is.
[[nodiscard]] bool isWordDocument(const QString &fileName, const QByteArray &bytes);

} // namespace inkturn
