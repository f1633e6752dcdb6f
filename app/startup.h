// SPDX-License-Identifier: MIT
// From process start to the event loop.
#pragma once

class QMainWindow;
class Ui_MainWindow;

namespace inkturn {

class EarlyFetch;

// Start-up on an application that already exists: form, menus, first log lines, version gate and
// the start button. Returns false when the version gate ends the program.
bool startUp(QMainWindow &window, Ui_MainWindow &form);
// The same with the version file's request sent earlier (see requestVersionFile()).
bool startUp(QMainWindow &window, Ui_MainWindow &form, EarlyFetch &versionFile);

// Runs the event loop unless the window was closed while start-up ran outside it (its quit is
// then lost); returns the exit status.
int runEventLoop(const QMainWindow &window);

// The whole program: returns the process's exit status.
int run(int &argc, char **argv);

} // namespace inkturn
