// SPDX-License-Identifier: MIT
#include "cli/groupedlog.h"

namespace inkturn {

GroupedLog::GroupedLog(Writer writer, bool quiet) : writer_(std::move(writer)), quiet_(quiet) {}

int GroupedLog::open()
{
    groups_.emplace_back();
    return int(groups_.size() - 1);
}

void GroupedLog::write(int group, const QString &text, LogKind kind)
{
    if (quiet_ && kind != LogKind::Failure)
        return;
    if (std::size_t(group) == current_)
        writer_(text);
    else
        groups_[std::size_t(group)].waiting << text;
}

void GroupedLog::close(int group)
{
    groups_[std::size_t(group)].closed = true;
    while (current_ < groups_.size() && groups_[current_].closed) {
        ++current_;
        if (current_ == groups_.size())
            break;
        for (const QString &text : std::exchange(groups_[current_].waiting, {}))
            writer_(text);
    }
}

} // namespace inkturn
