// SPDX-License-Identifier: MIT
// The version gate: the program runs only while the published version is its own.
#pragma once

namespace inkturn {

enum class Verdict { UpToDate, NewerVersion, FailedCheck };

// Fetches the version file, stores its download address in newUrl, logs the outcome.
[[nodiscard]] Verdict update();

} // namespace inkturn
