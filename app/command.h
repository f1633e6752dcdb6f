// SPDX-License-Identifier: MIT
// The start button's command.
#pragma once

namespace inkturn {

// Checks the source text, runs the chosen level and puts its result into the output box.
void buttonClicked();

} // namespace inkturn
