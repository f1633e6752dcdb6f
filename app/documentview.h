// SPDX-License-Identifier: MIT
// A Word document shown in a text box: one paragraph a line, the text that stays as it is in a
// colour of its own, and the document's lines (what is sent) where the reader sees them.
#pragma once

#include "app/documentlines.h"
#include "docx/shown.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QVector>

class QTextEdit;

namespace inkturn {

struct ShownText {
    QString text;            // the box's plain text
    QVector<int> lineStarts; // where each of the document's lines starts in it
};

// Fills the box with the paragraphs, line i of them showing lines[i].
ShownText showDocument(QTextEdit &box, const QVector<ShownParagraph> &paragraphs,
                       const QStringList &lines);

// Marks ranges of the box with a light background, as presentation only: its text stays.
void highlightSpans(QTextEdit &box, const QVector<QPair<int, int>> &spans);

// Takes the colours off the whole box, leaving its text.
void showAsPlainText(QTextEdit &box);

// Sentences a run kept as they were, for a guarded span that changed, in the output box: a colour
// of their own beside the highlight there, and the reason in a tooltip.
class KeptMarks : public QObject {
    Q_OBJECT
public:
    struct Kept {
        QString sentence;
        QString reason;
    };
    explicit KeptMarks(QTextEdit &box);
    // Marks each sentence where it is next found in the box, after the marks the box has.
    void show(const QVector<Kept> &kept);
    // The box shows another text: no tooltip is left over.
    void clear() { marks_.clear(); }
    // The reason of the kept sentence at this position of the box's text; empty: none.
    QString reasonAt(int position) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Mark {
        int start = 0, length = 0;
        QString reason;
    };
    QTextEdit &box_;
    QVector<Mark> marks_;
};

// A plain text's reference list and entries (referenceLines()), never sent, in the colour a
// document's kept text has; as presentation only, so the text, its undo and its selections stay.
// Off while the box shows a document, whose kept text is coloured as it is read.
class ReferenceHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit ReferenceHighlighter(QTextEdit &box);
    void setActive(bool active);

protected:
    void highlightBlock(const QString &text) override;

private:
    bool active_ = true;
};

} // namespace inkturn
