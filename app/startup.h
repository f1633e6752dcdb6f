// SPDX-License-Identifier: MIT
// From process start to the event loop.
#pragma once

class QMainWindow;
class Ui_MainWindow;

namespace inkturn {

// Start-up on an application that already exists: form, menus, first log lines, version gate and
// the start button. Returns false when the version gate ends the program.
bool startUp(QMainWindow &window, Ui_MainWindow &form);

// The whole program: returns the process's exit status.
int run(int &argc, char **argv);

} // namespace inkturn
