// SPDX-License-Identifier: MIT
// The command line's log while texts run side by side: each text's lines stay together, and the
// texts follow in input order. The first open text's lines are written as they come; a later
// text's lines wait until every text before it has closed.
#pragma once

#include "base/log.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace inkturn {

class GroupedLog {
public:
    using Writer = std::function<void(const QString &line)>;
    // quiet: only failures are written.
    GroupedLog(Writer writer, bool quiet);

    // A new group, after every group opened before it.
    int open();
    void write(int group, const QString &text, LogKind kind);
    // The group's text is done: the groups after it may be written.
    void close(int group);

private:
    struct Group {
        QStringList waiting;
        bool closed = false;
    };
    Group &at(int group) { return groups_[std::size_t(group) - first_]; }

    Writer writer_;
    bool quiet_;
    // The groups from the first one not closed on, which is written as it comes: a run of many
    // texts holds only those still open and the ones after them.
    std::deque<Group> groups_;
    std::size_t first_ = 0; // the number of groups_.front()
    std::size_t opened_ = 0;
};

} // namespace inkturn
