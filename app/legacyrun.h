// SPDX-License-Identifier: MIT
// The old front ends' way to run a level: a job driven to its end in a wait that lets events
// through, its log and progress handed to the installed sinks, a stop turned into cancel().
// Goes once the front ends own their jobs.
#pragma once

#include <QString>

#include <optional>

namespace inkturn {

// Logs the choice ("选择了…") and runs the level numbered 1 to 3 with the credentials in force;
// no result when it failed or was stopped (already reported in the log).
[[nodiscard]] std::optional<QString> runLevel(int number, const QString &text);

} // namespace inkturn
