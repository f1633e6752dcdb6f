// SPDX-License-Identifier: MIT
// Citation marks written in the text itself, which keep their place when the text around them is
// reworded: "[1]", "[2-4]", "［3，5］", "（张三，2020）", "(Smith et al., 2019a)".
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

namespace inkturn {

// Each mark as its UTF-16 start and length, in order.
[[nodiscard]] QVector<QPair<int, int>> citationMarks(const QString &text);

} // namespace inkturn
