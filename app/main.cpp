// SPDX-License-Identifier: MIT
#include "app/startup.h"
#include "base/resultfile.h"
#include "base/settings.h"
#include "cli/commandline.h"

#include <sys/prctl.h>

int main(int argc, char **argv)
{
    // Before anything is opened: no file, socket or cache may take the number of a closed
    // standard stream and receive what is meant for the terminal.
    inkturn::guardStandardStreams();
    // The key never leaves the process: no core dump or debugger of another user holds it, and
    // no child (the browser the version gate opens) inherits it from the environment.
    prctl(PR_SET_DUMPABLE, 0);
    inkturn::keepSecretsFromEnvironment();
    // Any argument means the command line: it needs no display and loads no widget.
    return argc > 1 ? inkturn::runCommandLine(argc, argv) : inkturn::run(argc, argv);
}
