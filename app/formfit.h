// SPDX-License-Identifier: MIT
// How the form follows the window's size. At the size it was designed for, every widget stands
// exactly where the form puts it; the text boxes and the log take what the window has more or
// less than that, down to a size at which every control can still be used. A screen too small
// even for that (a small one, or a large scale) gets the form in a scroll area.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>

class QMainWindow;
class QScrollArea;
class QWidget;

namespace inkturn {

class FormFit : public QObject {
    Q_OBJECT
public:
    // Follows the window's central widget, the form as designed for a window of `designed`, and
    // sets the order Tab takes through it.
    FormFit(QMainWindow &window, QSize designed);

    // Follows a widget added to the form after it was made, placed where it stands at the designed
    // size, by its row of the table.
    void follow(QWidget *widget);
    // The smallest central area at which every control can be used.
    QSize minimumArea() const { return minimum_; }
    // Makes the window fit `available` (a screen's free area, in the window's own pixels): the
    // form goes into a scroll area when even its smallest size would not fit.
    void fitInto(const QRect &available);
    // The scroll area holding the form, once a screen was too small for it; null before.
    QScrollArea *scrollArea() const { return scroll_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How one widget follows: its base geometry, and how much of each share of the extra room
    // its edges move by (horizontally the original's and the result's, vertically the boxes'
    // and the log's).
    struct Follow {
        QPointer<QWidget> widget;
        QRect base;
        qreal x[2], w[2], y[2], h[2];
    };
    void add(QWidget *widget);
    // The form's area at the designed window size.
    QSize designedArea() const;
    // The extra room (negative: room given back) the central area has over the design.
    QSize extra() const;
    void place();
    void updateMinimum();

    QMainWindow &window_;
    QWidget *form_;
    const QSize designed_;
    QVector<Follow> follows_;
    qreal leftShare_ = 0.5, topShare_ = 0.5; // the original box's and the boxes' parts
    QSize least_;                            // the least extra room, negative
    QSize minimum_;
    QScrollArea *scroll_ = nullptr;
};

} // namespace inkturn
