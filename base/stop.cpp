// SPDX-License-Identifier: MIT
#include "base/stop.h"

namespace inkturn {
namespace {
bool &requested()
{
    static bool flag = false; // GUI thread only, like the waits that read it
    return flag;
}
} // namespace

void requestStop()
{
    requested() = true;
}

bool stopRequested()
{
    return requested();
}

void clearStop()
{
    requested() = false;
}

} // namespace inkturn
