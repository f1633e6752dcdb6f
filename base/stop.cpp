// SPDX-License-Identifier: MIT
#include "base/stop.h"

#include <atomic>

namespace inkturn {
namespace {
std::atomic<bool> &requested()
{
    // Set on the GUI thread; read by every wait, the early version request's thread included.
    static std::atomic<bool> flag{false};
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
