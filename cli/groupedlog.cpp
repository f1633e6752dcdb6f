// SPDX-License-Identifier: MIT
#include "cli/groupedlog.h"

namespace inkturn {

// Group numbers count up from 0 and stay fixed, so a group's place in the deque is its number
// minus first_, which grows as closed groups leave the front.
GroupedLog::GroupedLog(Writer writer, bool quiet) : writer_(std::move(writer)), quiet_(quiet) {}

int GroupedLog::open()
{
    groups_.emplace_back();
    return int(opened_++);
}

void GroupedLog::write(int group, const QString &text, LogKind kind)
{
    if (quiet_ && kind != LogKind::Failure)
        return;
    if (std::size_t(group) == first_)
        writer_(text);
    else if (std::size_t(group) > first_)
        at(group).waiting << text;
}

void GroupedLog::close(int group)
{
    if (std::size_t(group) < first_)
        return;
    at(group).closed = true;
    // With groups 0, 1 and 2 open, closing 1 writes nothing; closing 0 then writes 1's lines,
    // drops it and writes what 2 has so far.
    while (!groups_.empty() && groups_.front().closed) {
        groups_.pop_front();
        ++first_;
        if (groups_.empty())
            break;
        for (const QString &text : std::exchange(groups_.front().waiting, {}))
            writer_(text);
    }
}

} // namespace inkturn
