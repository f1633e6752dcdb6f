// SPDX-License-Identifier: MIT
// The three rewording levels: chains of languages from Chinese back to Chinese.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace inkturn {

struct Hop {
    const char *from;
    const char *to;
    bool logged; // whether the hop's result is written to the log
};

struct Chain {
    std::vector<Hop> hops;
    const char *completion;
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

// Chinese name of a language code of the service, as the log shows it.
QString languageName(const QString &code);

// Runs text around the chain; no result when a hop failed (already reported in the log).
[[nodiscard]] std::optional<QString> runChain(const Chain &chain, const QString &text);
// Logs the choice ("选择了…") and runs the level numbered 1 to 3.
[[nodiscard]] std::optional<QString> runLevel(int number, const QString &text);
[[nodiscard]] std::optional<QString> level1(const QString &text);
[[nodiscard]] std::optional<QString> level2(const QString &text);
[[nodiscard]] std::optional<QString> level3(const QString &text);

} // namespace inkturn
