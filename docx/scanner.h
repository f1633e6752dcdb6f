// SPDX-License-Identifier: MIT
// QXmlStreamReader over the main part that knows where each token starts and ends in the text,
// and notes what the whole part holds on the way: tracked changes, the depth of complex fields.
#pragma once

#include <QString>
#include <QVector>
#include <QXmlStreamReader>

namespace inkturn {

extern const QString wordNamespace;

class PartScanner {
public:
    explicit PartScanner(const QString &xml) : reader(xml), xml(xml) {}

    QXmlStreamReader reader;
    int start = 0; // the current token's range in the text
    int end = 0;
    int fieldDepth = 0; // inside how many complex fields (w:fldChar begin … end)
    // Whether the element just started keeps the white space of its text: its own xml:space, or
    // the nearest one an ancestor set (the root's, for some writers).
    bool preservesSpace() const { return !preserving.isEmpty() && preserving.last(); }
    bool revised = false;      // a tracked change was seen
    bool declaresType = false; // a DOCTYPE was seen
    qint64 largestId = -1;     // the largest w:id of any element: a revision's must be new

    QXmlStreamReader::TokenType next();
    // Reads on to the end of the element whose start was just read.
    void skipElement();
    // The element just started is w:<name>.
    bool isWord(const char *name) const;
    // The value of the w:val (or another w:) attribute of the element just started.
    QString wordAttribute(const char *name = "val") const;

private:
    const QString &xml;
    QVector<bool> preserving; // of each open element
};

} // namespace inkturn
