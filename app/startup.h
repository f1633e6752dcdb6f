// SPDX-License-Identifier: MIT
// From process start to the event loop.
#pragma once

class QMainWindow;

namespace inkturn {

// Runs the event loop unless the window was closed while start-up ran outside it (its quit is
// then lost); returns the exit status.
int runEventLoop(const QMainWindow &window);

// The whole program: returns the process's exit status.
int run(int &argc, char **argv);

} // namespace inkturn
