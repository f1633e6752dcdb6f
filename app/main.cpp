// SPDX-License-Identifier: MIT
#include "app/startup.h"
#include "base/platform.h"
#include "base/resultfile.h"
#include "base/settings.h"
#include "cli/commandline.h"

int main(int argc, char **argv)
{
    // Before anything is opened: no file, socket or cache may take the number of a closed
    // standard stream and receive what is meant for the terminal.
    inkturn::guardStandardStreams();
    // The key never leaves the process: no core dump or debugger of another user holds it, and
    // no child (the browser the version gate opens) inherits it from the environment.
    inkturn::platform::hardenProcess();
    inkturn::keepSecretsFromEnvironment();
#ifdef INKTURN_WINDOW_PROGRAM
    // Windows' window, a program without a console: its argument is a file to open (Explorer's
    // entry, a file dropped on its icon); the command line is a program of its own.
    return inkturn::run(argc, argv);
#else
    // Any argument means the command line: it needs no display and loads no widget.
    if (argc <= 1)
        return inkturn::run(argc, argv);
    inkturn::platform::prepareStandardStreams();
    return inkturn::runCommandLine(argc, argv);
#endif
}
