// SPDX-License-Identifier: MIT
// The three rewording levels: chains of languages from Chinese back to Chinese.
#pragma once

#include "client/estimate.h"

#include <QString>

#include <vector>

namespace inkturn {

struct Hop {
    const char *from;
    const char *to;
    bool logged; // whether the hop's result is written to the log
};

struct Chain {
    std::vector<Hop> hops;
    const char *done; // "简单去重已完成！"…; empty for a chain that ends quietly
};

const Chain &chain1();
const Chain &chain2();
const Chain &chain3();

// A level as the user picks it: its name ("简单去重"…) and its chain.
struct Level {
    const char *name;
    const Chain &(*chain)();
};
// Levels 1 to 3, in the order the window and the command line number them.
const std::vector<Level> &levels();

// The chain's hops as the estimate takes them.
std::vector<HopPair> hopPairs(const Chain &chain);

// Chinese name of a language code of the service, as the log shows it.
QString languageName(const QString &code);

} // namespace inkturn
