// SPDX-License-Identifier: MIT
#include "app/startup.h"

int main(int argc, char **argv)
{
    return inkturn::run(argc, argv);
}
