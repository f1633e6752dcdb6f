// SPDX-License-Identifier: MIT
// The comparison report a user can keep: one HTML page with the share against the sources
// before and after rewording, and each passage that matched with its source and page, as it was
// and as it became. Every text in it is escaped: sources and texts are the user's files.
#pragma once

#include "sources/sourceset.h"

#include <QPair>
#include <QString>
#include <QVector>

namespace inkturn {

struct ReportInput {
    QString title;  // the text's name
    QString before; // the text measured
    QString after;  // the reworded text; empty: not reworded
    SourceMeasure measuredBefore;
    SourceMeasure measuredAfter;
    QStringList sourceNames; // by index in the set
    int runChars = 13;
    // Sentences the run kept as they were for a guarded span that changed, and why, as worded
    // for the user.
    QVector<QPair<QString, QString>> kept;
};

[[nodiscard]] QString comparisonReport(const ReportInput &input);

} // namespace inkturn
