// SPDX-License-Identifier: MIT
// From process start to the event loop.
#pragma once

class QApplication;
class QMainWindow;
class QStringList;

namespace inkturn {

// Runs the event loop unless the window was closed while start-up ran outside it (its quit is
// then lost); returns the exit status.
int runEventLoop(const QMainWindow &window);

class MainWindow;

// What the application needs before the window: Qt's own texts in Chinese, the desktop entry
// and the icon.
void prepareApplication(QApplication &app);

// The version gate stopped start-up: for a newer version, shows its address until the user
// closes the box. Returns the exit status.
int stoppedAtGate(MainWindow &window);

// The window's arguments after the program's name: a file, as Explorer's entry and a file dropped
// on the program's icon give it, is opened into the original box once the window is ready; options
// are the command line's, which the log points to.
void openArguments(MainWindow &window, const QStringList &arguments);

enum class RunUntil { Closed, StartedUp };

// The whole program: returns the process's exit status. RunUntil::StartedUp ends it once start-up
// is done (ready, or stopped at the version gate, where no box is shown): start-up's cost alone.
int run(int &argc, char **argv, RunUntil until = RunUntil::Closed);

} // namespace inkturn
