// SPDX-License-Identifier: MIT
#include "app/elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace inkturn {

// Shows a single line of text and cuts it with an ellipsis when the label is too narrow. Painting
// and both tooltip paths ask elided(), so they agree on whether the text is cut. It measures the
// current font, text and width at each call, so a resize leaves no stored state to update. A text
// that fits is left to QLabel.
ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // the status bar's texts carry the user's and the service's
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A few characters and the ellipsis: anything longer is cut, not made room for.
    return {fontMetrics().horizontalAdvance(QStringLiteral("墨转…")),
            QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::elided() const
{
    // The margin comes off both sides, as in paintEvent(): contents 100 wide with margin 4 leave
    // 92, so a text 93 wide is cut.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

QString ElidedLabel::tip() const
{
    if (!elided())
        return toolTip();
    return toolTip().isEmpty() ? text() : text() + QStringLiteral("\n\n") + toolTip();
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && elided()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    if (!elided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel's own painting is skipped on this path, so the frame has to be drawn here.
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(
        &painter, room, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
        fontMetrics().elidedText(text(), Qt::ElideRight, room.width()), foregroundRole());
}

} // namespace inkturn
