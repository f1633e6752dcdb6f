// SPDX-License-Identifier: MIT
#include "app/formfit.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace inkturn {
namespace {

// How each widget of the form follows the extra room: which shares move its left edge (x), its
// width (w), its top edge (y) and its height (h). The two text boxes take the width, the boxes
// and the log the height; the pair panel keeps its size and moves right. Widgets not listed
// keep their place (the labels at the top left, the first level).
const struct Rule {
    const char *name;
    qreal x[2], w[2], y[2], h[2];
} rules[] = {
    {"textBrowser", {0, 0}, {1, 1}, {1, 0}, {0, 1}},
    {"textEdit", {0, 0}, {1, 0}, {0, 0}, {1, 0}},
    {"textEdit_2", {1, 0}, {0, 1}, {0, 0}, {1, 0}},
    {"label", {0, 0}, {0, 0}, {1, 0}, {0, 0}},
    {"label_2", {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {"label_3", {1, 0}, {0, 0}, {0, 0}, {0, 0}},
    {"radioButton", {1, 0}, {0, 0}, {0, 0}, {0, 0}},
    {"radioButton_2", {1, 1}, {0, 0}, {0, 0}, {0, 0}},
    // Between the boxes, halfway down them.
    {"pushButton", {1, 0}, {0, 0}, {0.5, 0}, {0, 0}},
    // The separator runs past the form's bottom as designed, and keeps doing so.
    {"line", {1, 1}, {0, 0}, {0, 0}, {1, 1}},
    {"label_4", {1, 1}, {0, 0}, {0, 0}, {0, 0}},
    {"label_5", {1, 1}, {0, 0}, {0, 0}, {0, 0}},
    {"label_6", {1, 1}, {0, 0}, {0, 0}, {0, 0}},
    {"label_7", {1, 1}, {0, 0}, {0, 0}, {0, 0}},
    {"label_8", {1, 1}, {0, 0}, {0, 0}, {0, 0}},
    {"textEdit_3", {1, 1}, {0, 0}, {0, 0}, {0, 0}},
    {"textEdit_4", {1, 1}, {0, 0}, {0, 0}, {0, 0}},
    // The sources' list, below the pair's fields: it moves with them and takes the height.
    {"sourcesPanel", {1, 1}, {0, 0}, {0, 0}, {1, 1}},
};

const char *const tabOrder[] = {"easy",        "radioButton", "radioButton_2",
                                "textEdit",    "pushButton",  "textEdit_2",
                                "textBrowser", "textEdit_3",  "textEdit_4"};

// A text box still shows a few short lines at this size.
constexpr int leastBoxWidth = 120;
constexpr int leastBoxHeight = 60;
// Kept free beyond the lowest and rightmost widgets that do not move.
constexpr int margin = 10;

qreal share(const qreal (&parts)[2], qreal first)
{
    return parts[0] * first + parts[1] * (1 - first);
}

} // namespace

FormFit::FormFit(QMainWindow &window, QSize designed)
    : QObject(&window), window_(window), form_(window.centralWidget()), designed_(designed)
{
    for (const Rule &rule : rules)
        add(form_->findChild<QWidget *>(QString::fromLatin1(rule.name)));
    // The extra room goes to the boxes in the proportions the form gives them.
    const auto *left = form_->findChild<QWidget *>(QStringLiteral("textEdit"));
    const auto *right = form_->findChild<QWidget *>(QStringLiteral("textEdit_2"));
    const auto *log = form_->findChild<QWidget *>(QStringLiteral("textBrowser"));
    if (left && right && log) {
        leftShare_ = qreal(left->width()) / (left->width() + right->width());
        topShare_ = qreal(left->height()) / (left->height() + log->height());
    }
    // Tab goes as the eye reads the form: the level, the original, start, the result, the log,
    // then the pair; the status bar's buttons follow.
    QWidget *previous = nullptr;
    for (const char *name : tabOrder) {
        auto *widget = form_->findChild<QWidget *>(QString::fromLatin1(name));
        if (previous && widget)
            QWidget::setTabOrder(previous, widget);
        if (widget)
            previous = widget;
    }
    form_->installEventFilter(this);
}

void FormFit::add(QWidget *widget)
{
    if (!widget)
        return;
    for (const Rule &rule : rules) {
        if (widget->objectName() != QLatin1String(rule.name))
            continue;
        Follow follow{widget, widget->geometry(), {}, {}, {}, {}};
        std::copy(std::begin(rule.x), std::end(rule.x), follow.x);
        std::copy(std::begin(rule.w), std::end(rule.w), follow.w);
        std::copy(std::begin(rule.y), std::end(rule.y), follow.y);
        std::copy(std::begin(rule.h), std::end(rule.h), follow.h);
        follows_ << follow;
    }
}

void FormFit::follow(QWidget *widget)
{
    add(widget);
    updateMinimum();
    place();
}

QSize FormFit::designedArea() const
{
    // The window's menu and status bars take what they take: the form's own area at the designed
    // window size is the rest. Measured by the bars, not by the central widget's size, which stays
    // at its minimum in a window made smaller still (no window manager, or one that ignores the
    // hints): measured by it, each new minimum would move the area and the minimum again.
    const QWidget *area = window_.centralWidget();
    const QStatusBar *status =
        window_.findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
    const int bottom = status && !status->isHidden() ? status->y() : window_.height();
    // It takes the window's whole width: the window has no docks or tool bars.
    return designed_ - QSize(0, window_.height() - (bottom - area->y()));
}

QSize FormFit::extra() const
{
    return form_->size() - designedArea();
}

void FormFit::updateMinimum()
{
    const QSize designedArea = this->designedArea();
    // Lowered to what the widgets allow; never above the design.
    qreal least[2] = {-qreal(designedArea.width()), -qreal(designedArea.height())};
    const qreal area[2] = {qreal(designedArea.width()), qreal(designedArea.height())};
    for (const Follow &follow : follows_) {
        if (!follow.widget)
            continue;
        const QSize floor = follow.widget->minimumSizeHint().expandedTo(
            follow.widget->inherits("QAbstractScrollArea") ? QSize(leastBoxWidth, leastBoxHeight)
                                                           : QSize());
        const qreal grow[2] = {share(follow.w, leftShare_), share(follow.h, topShare_)};
        const qreal move[2] = {share(follow.x, leftShare_), share(follow.y, topShare_)};
        const int size[2] = {follow.base.width(), follow.base.height()};
        const int far[2] = {follow.base.right() + 1, follow.base.bottom() + 1};
        const int floors[2] = {floor.width(), floor.height()};
        for (int axis = 0; axis < 2; ++axis) {
            // A box that grows may shrink down to what it still shows.
            if (grow[axis] > 0)
                least[axis] = std::max(least[axis], (floors[axis] - size[axis]) / grow[axis]);
            // A widget whose far edge follows the room less than the area does limits it.
            const qreal follows = grow[axis] + move[axis];
            if (follows < 1 - 1e-9)
                least[axis] =
                    std::max(least[axis], (far[axis] + margin - area[axis]) / (1 - follows));
        }
    }
    // Where the design itself leaves less than the margins, the design is the minimum.
    minimum_ = QSize(designedArea.width() + int(std::ceil(std::min<qreal>(least[0], 0))),
                     designedArea.height() + int(std::ceil(std::min<qreal>(least[1], 0))));
    if (form_->minimumSize() != minimum_)
        form_->setMinimumSize(minimum_);
}

void FormFit::place()
{
    const QSize room = extra();
    const qreal dx = room.width(), dy = room.height();
    for (const Follow &follow : follows_) {
        if (!follow.widget)
            continue;
        const QRect &b = follow.base;
        const int x = b.x() + int(std::lround(share(follow.x, leftShare_) * dx));
        const int y = b.y() + int(std::lround(share(follow.y, topShare_) * dy));
        const int w = b.width() + int(std::lround(share(follow.w, leftShare_) * dx));
        const int h = b.height() + int(std::lround(share(follow.h, topShare_) * dy));
        QRect rect(x, y, std::max(w, 0), std::max(h, 0));
        // A label's box lower or narrower than its text (the form's are, with Debian's CJK fonts)
        // would cut the glyphs: it grows to the text, about the same middle line and from the same
        // left edge, so that the text stands where the form shows it.
        if (const auto *label = qobject_cast<const QLabel *>(follow.widget.data())) {
            const QSize text = label->wordWrap()
                                   ? QSize(rect.width(), label->heightForWidth(rect.width()))
                                   : label->sizeHint();
            if (text.height() > rect.height())
                rect.adjust(0, -(text.height() - rect.height()) / 2, 0,
                            (text.height() - rect.height() + 1) / 2);
            if (text.width() > rect.width())
                rect.setWidth(text.width());
        }
        follow.widget->setGeometry(rect);
    }
}

bool FormFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == form_ && event->type() == QEvent::Resize) {
        updateMinimum();
        place();
    }
    return QObject::eventFilter(watched, event);
}

void FormFit::fitInto(const QRect &available)
{
    // The window manager's frame, once it is known, comes out of the screen's room too.
    // Laid out now, if it was not yet shown: the bars' heights are known.
    if (window_.layout())
        window_.layout()->activate();
    const QSize frame = window_.frameGeometry().size() - window_.size();
    const QSize room = available.size() - frame;
    updateMinimum();
    const QSize least = window_.minimumSizeHint();
    if (!scroll_ && (least.width() > room.width() || least.height() > room.height())) {
        scroll_ = new QScrollArea;
        scroll_->setObjectName(QStringLiteral("formScroll"));
        scroll_->setAccessibleName(QStringLiteral("墨转主界面滚动区"));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setFocusPolicy(Qt::NoFocus); // no stop of its own between the controls
        // Tab scrolls the focused control into view, whatever the screen shows of the form.
        scroll_->setWidget(window_.takeCentralWidget());
        window_.setCentralWidget(scroll_);
        window_.setMinimumSize(0, 0);
    }
    if (window_.width() > room.width() || window_.height() > room.height())
        window_.resize(window_.size().boundedTo(room));
}

} // namespace inkturn
