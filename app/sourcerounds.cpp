// SPDX-License-Identifier: MIT
// The sources' rounds: after rewording only what matches, what still matches a source goes round
// the round chains, on the window's engine and result.
#include "app/mainwindow.h"
#include "app/sourcesflow.h"
#include "app/sourcespanel.h"
#include "app/status.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "reword/rounds.h"
#include "reword/sentencesjob.h"
#include "ui_mainwindow.h"

#include <QTextEdit>

namespace inkturn {

SourcesFlow::~SourcesFlow()
{
    // Rounds still running end with the window, without reporting to it.
    if (rounds_) {
        rounds_->disconnect(this);
        rounds_->cancel();
        delete rounds_;
    }
}

bool SourcesFlow::startRounds()
{
    if (!roundsOnSources_ || rounds_)
        return false;
    MainWindow &w = window_;
    const Settings &settings = w.settings();
    w.refreshCredentials();
    SentencesInput input;
    input.chain = nullptr; // every pass round the round chains
    input.text = w.resultText_;
    input.measure = [this](const QString &text) {
        const SourceMeasure measure = panel_->set().measure(text);
        Matches found;
        found.percent = measure.percent();
        for (const SourcePassage &passage : measure.passages)
            found.ranges.append({passage.start, passage.length});
        return found;
    };
    input.targetPercent = settings.targetShare;
    input.maxRounds = settings.rounds - 1;
    w.engine().openCache(); // what it tells at opening comes before the rounds' lines
    w.form().pushButton->setEnabled(false);
    w.estimateSoon_.stop();
    w.log(QStringLiteral("改写仍与对照文献相同的句子"));
    w.status().started(QStringLiteral("改写仍与文献相同的句子"));
    w.engine().startSentences(std::move(input), this, [this, &w](SentencesJob &rounds) {
        rounds_ = &rounds;
        w.updateSelectionEntry();
        updateMatchingEntry();
        connect(rounds_, &SentencesJob::happened, &w, &MainWindow::logEvent);
        connect(rounds_, &SentencesJob::progressed, &w.status(), &CommandStatus::report);
        connect(rounds_, &SentencesJob::finished, this, &SourcesFlow::roundsEnded);
    });
    return true;
}

void SourcesFlow::roundsEnded(const SentencesResult &result)
{
    rounds_->deleteLater();
    rounds_ = nullptr;
    MainWindow &w = window_;
    w.form().pushButton->setEnabled(true);
    w.updateSelectionEntry();
    updateMatchingEntry();
    const double before = result_.percent();
    if (result.ok() && result.passes > 0 &&
        w.showResult(result.text,
                     measureOverlap(w.madeFrom_, result.text, w.settings().runChars))) {
        // A document that cannot be written with them: the window has said why.
        emit roundsFinished();
        return;
    }
    if (!result.ok()) {
        if (result.failure.kind == Failure::Cancelled)
            w.status().stopped();
        else
            w.status().failed(failureText(result.failure));
        emit roundsFinished();
        return;
    }
    QTextEdit &output = *w.form().textEdit_2;
    measuredResult_ = output.toPlainText();
    result_ = panel_->set().measure(measuredResult_);
    markPassages(output, result_.passages);
    roundsOnSources_ = false;
    w.status().endedWith(QStringLiteral("%1轮后：与对照文献相同 %2 → %3")
                             .arg(result.passes)
                             .arg(percentText(before), percentText(result_.percent())));
    showShare();
    emit roundsFinished();
}

} // namespace inkturn
