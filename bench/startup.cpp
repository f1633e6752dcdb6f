// SPDX-License-Identifier: MIT
// The program's start-up as the executable runs it, ended once it is done: with a published
// version other than its own the process ends as soon as the version gate has answered, as older
// builds did by themselves, so that start-up can be timed against them.
#include "app/startup.h"

int main(int argc, char **argv)
{
    return inkturn::run(argc, argv, inkturn::RunUntil::StartedUp);
}
