// SPDX-License-Identifier: MIT
// Blocking waits on the GUI thread. They let every event through, the user's clicks included, and
// end early when a stop is requested.
#pragma once

#include <functional>

namespace inkturn {

// Waits until done() holds, timeoutMs has passed or a stop is requested; returns done().
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// The pause between hops and before a repeated request; a stop ends it.
void pause();

} // namespace inkturn
