// SPDX-License-Identifier: MIT
// How far rounds on what still matches go, as the window's settings or the command line's
// --target and --rounds ask.
#pragma once

namespace inkturn {

struct RoundsPlan {
    double target = 5.0; // the share to reach, in percent
    int rounds = 3;      // at most this many rounds
};

} // namespace inkturn
