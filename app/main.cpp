// SPDX-License-Identifier: MIT
#include "app/startup.h"
#include "cli/commandline.h"

int main(int argc, char **argv)
{
    // Any argument means the command line: it needs no display and loads no widget.
    return argc > 1 ? inkturn::runCommandLine(argc, argv) : inkturn::run(argc, argv);
}
