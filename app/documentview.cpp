// SPDX-License-Identifier: MIT
#include "app/documentview.h"

#include "reword/references.h"

#include <QHelpEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>

namespace inkturn {
namespace {

// The colour of text that is sent nowhere: citation marks, terms, fields, references.
QTextCharFormat keptFormat()
{
    QTextCharFormat format;
    format.setForeground(QColor(0, 102, 153));
    return format;
}

} // namespace

// The box and shown.text are filled in step, so a length of shown.text is also a position in the
// box. A kept piece "1. " and a line "Aims", followed by a paragraph that begins with a line, give
// line starts 3 and 8.
ShownText showDocument(QTextEdit &box, const QVector<ShownParagraph> &paragraphs,
                       const QStringList &lines)
{
    ShownText shown;
    shown.lineStarts.fill(0, lines.size());
    box.clear();
    // clear() may leave the current format as it was, and text typed later would take it.
    box.setCurrentCharFormat(QTextCharFormat());
    QTextCursor cursor(box.document());
    cursor.beginEditBlock();
    const QTextCharFormat kept = keptFormat();
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            // The cleared box already has one empty block, so only later paragraphs insert one.
            // The block boundary takes one position, as the line feed does in shown.text.
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            shown.text += QLatin1Char('\n');
        }
        for (const ShownPiece &piece : paragraphs.at(i)) {
            if (piece.line >= 0 && piece.line < lines.size()) {
                // Taken before the line is appended, while the text's size is still the line's
                // start.
                shown.lineStarts[piece.line] = shown.text.size();
                shown.text += lines.at(piece.line);
                cursor.insertText(lines.at(piece.line), QTextCharFormat());
            } else {
                shown.text += piece.text;
                cursor.insertText(piece.text, kept);
            }
        }
    }
    cursor.endEditBlock();
    return shown;
}

// Replaces the box's whole list of extra selections, including those KeptMarks::show() added, so
// it has to run before show(). An empty list of spans removes every mark.
void highlightSpans(QTextEdit &box, const QVector<QPair<int, int>> &spans)
{
    QList<QTextEdit::ExtraSelection> marks;
    for (const QPair<int, int> &span : spans) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(box.document());
        mark.cursor.setPosition(span.first);
        mark.cursor.setPosition(span.first + span.second, QTextCursor::KeepAnchor);
        mark.format.setBackground(QColor(255, 236, 179));
        marks.append(mark);
    }
    box.setExtraSelections(marks);
}

KeptMarks::KeptMarks(QTextEdit &box) : QObject(&box), box_(box)
{
    // Tooltip events for the text arrive at the viewport, and cursorForPosition() expects its
    // coordinates.
    box.viewport()->installEventFilter(this);
}

void KeptMarks::show(const QVector<Kept> &kept)
{
    marks_.clear();
    const QString text = box_.toPlainText();
    // Setting selections replaces the old ones, so the present list is taken and added to;
    // otherwise the highlight would be lost.
    QList<QTextEdit::ExtraSelection> selections = box_.extraSelections();
    int from = 0;
    for (const Kept &one : kept) {
        // The search goes on from the end of the last sentence found, so the sentences must come
        // in text order. In "No. Yes. No." with "No." kept twice, the marks start at 0 and 9. A
        // sentence not found leaves the search position alone.
        const int at = int(text.indexOf(one.sentence, from));
        if (at < 0)
            continue;
        from = at + int(one.sentence.size());
        marks_.append({at, int(one.sentence.size()), one.reason});
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(box_.document());
        mark.cursor.setPosition(at);
        mark.cursor.setPosition(from, QTextCursor::KeepAnchor);
        mark.format.setBackground(QColor(200, 230, 255));
        mark.format.setToolTip(one.reason);
        selections.append(mark);
    }
    box_.setExtraSelections(selections);
}

// A mark's end is exclusive: start 5 and length 3 cover positions 5 to 7.
QString KeptMarks::reasonAt(int position) const
{
    for (const Mark &mark : marks_)
        if (position >= mark.start && position < mark.start + mark.length)
            return mark.reason;
    return {};
}

bool KeptMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || marks_.isEmpty())
        return QObject::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QString reason = reasonAt(box_.cursorForPosition(help->pos()).position());
    if (reason.isEmpty())
        return QObject::eventFilter(watched, event);
    QToolTip::showText(help->globalPos(), reason, box_.viewport());
    return true;
}

ReferenceHighlighter::ReferenceHighlighter(QTextEdit &box) : QSyntaxHighlighter(box.document()) {}

void ReferenceHighlighter::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    // The text itself has not changed, so Qt would not run highlightBlock() again without this
    // call.
    rehighlight();
}

void ReferenceHighlighter::highlightBlock(const QString &text)
{
    // A block is a line of the text: its state carries whether a reference list is open.
    if (!active_) {
        // This is Qt's value for a block without a state, so no list counts as open. Setting no
        // format here also removes the colour the block had.
        setCurrentBlockState(-1);
        return;
    }
    bool inList = previousBlockState() == 1;
    if (referenceLine(text, inList))
        setFormat(0, int(text.size()), keptFormat());
    // When this state differs from the block's earlier one, Qt highlights the next block too, so
    // opening or closing a list carries down the text.
    setCurrentBlockState(inList ? 1 : 0);
}

// Works through a cursor of its own, so the user's cursor and selection are not moved. The box's
// current format is reset as well, or newly typed text could still take the kept colour.
void showAsPlainText(QTextEdit &box)
{
    QTextCursor cursor(box.document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    box.setCurrentCharFormat(QTextCharFormat());
}

} // namespace inkturn
