// SPDX-License-Identifier: MIT
// A stop asked for by the user while a command runs: the waits end at once, the request in
// flight is aborted and nothing more is sent until the next command clears it.
#pragma once

namespace inkturn {

void requestStop();
[[nodiscard]] bool stopRequested();
// By the front end, as a command starts.
void clearStop();

} // namespace inkturn
