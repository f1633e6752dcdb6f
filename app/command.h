// SPDX-License-Identifier: MIT
// The start button's command.
#pragma once

namespace inkturn {

// Checks the source text, runs the chosen level and puts its result into the output box. Returns
// true when the chain went through and the output box holds its result.
bool buttonClicked();

} // namespace inkturn
