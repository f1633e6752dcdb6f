// SPDX-License-Identifier: MIT
// A blocking wait on the GUI thread, for what must be known before going on (the keyring's answer
// at start-up, the version file). It lets every event through, the user's clicks included.
#pragma once

#include <functional>

namespace inkturn {

// Waits until done() holds or timeoutMs has passed; returns done().
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace inkturn
