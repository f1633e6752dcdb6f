// SPDX-License-Identifier: MIT
// What the line cache has to say of itself: where it keeps the user's lines, or a fault and what
// became of the cache.
#pragma once

#include <QMetaType>
#include <QString>

namespace inkturn {

struct CacheNotice {
    enum Kind {
        Where,      // path: the file, the first time it keeps anything
        Unreadable, // path: the file, not one of this program's caches; not used this run
        NoFolder,   // path: the folder, which cannot be made; not used this run
        NotACache,  // path: its folder, where the file is not one SQLite can read as a cache
        Unusable,   // path: its folder; reason: why no cache can be made there
        Stuck,      // path: the file, damaged and not to be moved aside
        MovedAside, // path: where the damaged file went; a new one is used
        Failed,     // action: what could not be done; reason: SQLite's words; off for the run
    };
    enum Action { Read, Write, Clear };

    CacheNotice() = default;
    CacheNotice(Kind k, QString at, QString why = {}, Action doing = Read, bool inMemory = false)
        : kind(k), path(std::move(at)), reason(std::move(why)), action(doing),
          ledgerInMemory(inMemory)
    {
    }

    Kind kind = Where;
    QString path;
    QString reason; // empty where the program has no reason of its own to give
    Action action = Read;
    // The month's usage is counted on in memory for the rest of the run: the file lacks it.
    bool ledgerInMemory = false;
    bool fault() const { return kind != Where; }
    // No line is kept or looked up for the rest of the run.
    bool turnsOff() const { return kind != Where && kind != MovedAside; }
};

} // namespace inkturn

Q_DECLARE_METATYPE(inkturn::CacheNotice)
