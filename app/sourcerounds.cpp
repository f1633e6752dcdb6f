// SPDX-License-Identifier: MIT
// The sources' rounds: after rewording only what matches, what still matches a source goes round
// the round chains, run by the window's session on its result.
#include "app/mainwindow.h"
#include "app/rewordsession.h"
#include "app/sourcesflow.h"
#include "app/sourcespanel.h"
#include "app/status.h"
#include "engine/words.h"
#include "reword/sentencesjob.h"
#include "ui_mainwindow.h"

#include <QTextEdit>

namespace inkturn {

bool SourcesFlow::startRounds()
{
    if (!roundsOnSources_ || session_.matchRounds())
        return false;
    window_.refreshCredentials();
    // The status bar and the menu's entry follow when the rounds start.
    session_.startMatchRounds([this](const QString &text) {
        const SourceMeasure measure = panel_->set().measure(text);
        Matches found;
        found.percent = measure.percent();
        found.runs = measure.runs;
        return found;
    });
    return true;
}

void SourcesFlow::roundsEnded(const SentencesResult &result, const RoundsEnd &end)
{
    updateMatchingEntry();
    const double before = result_.percent();
    if (end.refused) {
        // A document that cannot be written with them: the session has logged why.
        window_.status().failed(*end.refused);
        emit roundsFinished();
        return;
    }
    if (!result.ok()) {
        if (result.failure.kind == Failure::Cancelled)
            window_.status().stopped();
        else
            window_.status().failed(result.failure);
        emit roundsFinished();
        return;
    }
    QTextEdit &output = *window_.form().textEdit_2;
    measuredResult_ = output.toPlainText();
    result_ = panel_->set().measure(measuredResult_);
    markPassages(output, result_.passages);
    roundsOnSources_ = false;
    window_.status().endedOnSources(QStringLiteral("%1轮后：与对照文献相同 %2 → %3")
                                        .arg(result.passes)
                                        .arg(percentText(before), percentText(result_.percent())),
                                    result_.percent(), window_.settings().targetShare,
                                    end.changedNothing);
    // Another offer only after rounds that changed something: the same would find nothing.
    if (!end.changedNothing)
        offerRounds();
    showShare();
    emit roundsFinished();
}

} // namespace inkturn
