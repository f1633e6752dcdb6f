// SPDX-License-Identifier: MIT
// A line of the status bar that never widens the window: it takes the width the bar leaves it, a
// text longer than that ends in "…", and its tooltip shows the text whole.
#pragma once

#include <QLabel>

namespace inkturn {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // Whether the text is longer than the label shows.
    bool elided() const;
    // What the tooltip shows: the whole text when it is cut, then the label's own tooltip.
    QString tip() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace inkturn
