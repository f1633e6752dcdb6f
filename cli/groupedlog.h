// SPDX-License-Identifier: MIT
// The command line's log while texts run side by side: each text's lines stay together, and the
// texts follow in input order. The first open text's lines are written as they come; a later
// text's lines wait until every text before it has closed.
#pragma once

#include "base/log.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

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
    Writer writer_;
    bool quiet_;
    std::vector<Group> groups_;
    std::size_t current_ = 0; // the first group not closed: written as it comes
};

} // namespace inkturn
