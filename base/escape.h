// SPDX-License-Identifier: MIT
// Text from a server or a file shown to the user: a terminal or the log view must never act on
// the control characters it carries (a title change, a cleared screen).
#pragma once

#include <QString>

namespace inkturn {

// The text with every control character other than line feed, carriage return and tab written
// as an escape: "\x1b" for C0 and DEL, "\u0085" for C1. A backslash itself is left as it is.
[[nodiscard]] QString escapeControls(const QString &text);

} // namespace inkturn
