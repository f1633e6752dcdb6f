// SPDX-License-Identifier: MIT
#include "app/levelkeys.h"

#include <QKeyEvent>
#include <QRadioButton>

namespace inkturn {

LevelKeys::LevelKeys(const QVector<QRadioButton *> &buttons)
    : QObject(buttons.value(0)), buttons_(buttons)
{
    for (QRadioButton *button : buttons_)
        button->installEventFilter(this);
}

bool LevelKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's own arrow keys only move the focus while no level is chosen, and pick the next button
    // by where it stands: the first level sits higher than the others, so up and down skipped one.
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(watched, event);
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    const int at = buttons_.indexOf(qobject_cast<QRadioButton *>(watched));
    const int next = at + step;
    // At either end the key does nothing: the level stays as it is.
    if (at >= 0 && next >= 0 && next < buttons_.size() && buttons_[next]->isEnabled()) {
        buttons_[next]->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        buttons_[next]->setChecked(true);
    }
    return true;
}

} // namespace inkturn
