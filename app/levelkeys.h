// SPDX-License-Identifier: MIT
// The arrow keys among the level buttons, in their order: the next or previous level is chosen and
// takes the focus, also when none was chosen yet.
#pragma once

#include <QObject>
#include <QVector>

class QRadioButton;

namespace inkturn {

class LevelKeys : public QObject {
    Q_OBJECT
public:
    // The buttons in their order, easiest first; the filter is a child of the first.
    explicit LevelKeys(const QVector<QRadioButton *> &buttons);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVector<QRadioButton *> buttons_;
};

} // namespace inkturn
