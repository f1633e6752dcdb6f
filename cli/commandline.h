// SPDX-License-Identifier: MIT
// The command line: the same levels over standard input, files or JSON Lines, with no window.
#pragma once

namespace inkturn {

enum ExitStatus {
    AllDone = 0,
    SomeTextFailed = 1,
    UsageError = 2,
    GateClosed = 3,
};

// Parses the arguments, runs the level over every text and returns the exit status.
int runCommandLine(int &argc, char **argv);

} // namespace inkturn
