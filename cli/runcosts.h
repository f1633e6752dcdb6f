// SPDX-License-Identifier: MIT
// What a run's texts would cost and the month's use of the user's own pair: every estimate and
// every look at the month's ledger of the command line, in one place.
#pragma once

#include "client/estimate.h"

#include <QString>

#include <optional>

namespace inkturn {

struct RunShared;

class RunCosts {
public:
    explicit RunCosts(const RunShared &run) : run_(run) {}

    // What the level would send for text, less the lines the cache already has.
    CostEstimate estimate(const QString &text) const;
    // --dry-run: how much of the month the user's own pair has used; nothing for the shared pair,
    // whose month is everyone's, or without a cache to count it.
    std::optional<QString> monthUse() const;
    // Before each text starts: warns once, on standard error, when the texts started so far would
    // take the month past its free characters. The user's own pair only.
    void warnIfOverMonth(const QString &text);

private:
    const RunShared &run_;
    qint64 planned_ = 0; // the estimates of the texts started so far
    bool warned_ = false;
};

} // namespace inkturn
