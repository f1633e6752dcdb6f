// SPDX-License-Identifier: MIT
// The start button's command.
#pragma once

class QTextEdit;

namespace inkturn {

struct Overlap;

// Checks the source text, runs the chosen level and puts its result into the output box.
// While it runs the button is disabled and the status bar shows where it stands. Returns true
// when the chain went through and the output box holds its result.
bool buttonClicked();

// Marks the overlap's spans with a light background, as presentation only: the box's text stays.
void highlightRuns(QTextEdit &box, const Overlap &overlap);

} // namespace inkturn
