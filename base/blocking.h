// SPDX-License-Identifier: MIT
// Blocking waits on the GUI thread. They let network and paint events through but hold back the
// user's clicks and keys, which are delivered only where the log processes pending events.
#pragma once

#include <functional>

namespace inkturn {

// Waits until done() holds or timeoutMs has passed; returns done().
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// The pause between hops and before a repeated request.
void pause();

} // namespace inkturn
