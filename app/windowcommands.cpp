// SPDX-License-Identifier: MIT
// The window's commands as the user meets them: the start button's, the selection's and the
// rounds button's, each checked and asked about before it starts, and how each ended, in the
// status bar and the output box; then the question whether to keep the pair that signed it.
#include "app/documentview.h"
#include "app/keptpair.h"
#include "app/mainwindow.h"
#include "app/rewordsession.h"
#include "app/sourcesflow.h"
#include "app/status.h"
#include "client/estimate.h"
#include "engine/engine.h"
#include "engine/words.h"
#include "reword/levels.h"
#include "reword/overlap.h"
#include "reword/roundsjob.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace inkturn {

void MainWindow::startCommand()
{
    startRun(nullptr);
}

void MainWindow::rewordSentences(const QVector<QPair<int, int>> &ranges, bool matching)
{
    startRun(&ranges, matching);
}

void MainWindow::rewordSelection()
{
    const QTextCursor selection = form_->textEdit->textCursor();
    if (!selection.hasSelection())
        return;
    rewordSentences(
        {{selection.selectionStart(), selection.selectionEnd() - selection.selectionStart()}});
}

void MainWindow::startRun(const QVector<QPair<int, int>> *ranges, bool matching)
{
    // One command at a time, and none before the version gate's verdict.
    if (!session_->canStart())
        return;
    refreshCredentials();
    const std::variant<CommandPlan, QString> planned = session_->plan(ranges);
    if (const QString *why = std::get_if<QString>(&planned)) {
        refuse(*why);
        return;
    }
    CommandPlan plan = std::get<CommandPlan>(planned);
    plan.matching = matching;
    // Disabling the focused button would hand the focus to the next field (the app ID), where
    // the next keystrokes would land: the original box takes it instead.
    if (form_->pushButton->hasFocus())
        form_->textEdit->setFocus();
    engine_->openCache();
    if (!monthAllows(session_->monthCheck(plan)))
        return;
    status_->hideRounds();
    status_->started(QString::fromUtf8(plan.level->name));
    // The note that the document link is gone has been read.
    unlinkedNote_.clear();
    session_->start(plan);
}

bool MainWindow::monthAllows(const MonthCheck &month)
{
    if (!month.passes())
        return true;
    const QString question =
        QStringLiteral("这次预计约%1字符，本机本月已用%2字符，合计将超过每月免费的%3字符，"
                       "超出部分会按量计费。仍要开始吗？")
            .arg(charsText(month.planned), charsText(month.used), charsText(month.allowance));
    return QMessageBox::question(this, QStringLiteral("将超过本月免费额度"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void MainWindow::runningChanged(bool running)
{
    if (!running)
        form_->pushButton->setEnabled(true);
    updateSelectionEntry();
}

void MainWindow::commandEnded(const JobResult &result)
{
    const std::optional<Overlap> &overlap = session_->resultOverlap();
    if (result.ok()) {
        // Nothing was sent: the user need not wonder what it cost.
        if (result.requests == 0 && result.cachedLines > 0)
            log(allFromCacheText());
        status_->succeeded(*overlap, settings().targetShare);
        QVector<KeptMarks::Kept> kept;
        for (const KeptSentence &sentence : result.kept)
            kept.append({sentence.text, keptReasonText(sentence.guarded)});
        keptMarks_->show(kept);
        if (!result.kept.empty())
            log(keptSummaryText(int(result.kept.size())));
        // After rewording only what matches the sources, the sources' flow speaks of their share
        // and offers rounds on what still matches them.
        if (!sources_ || !sources_->rewordsMatching())
            offerRounds(*overlap);
    } else if (result.failure.kind == Failure::Cancelled) {
        // The earlier result stays in place.
        status_->stopped(overlap ? &*overlap : nullptr);
    } else {
        status_->failed(result.failure);
    }
    emit commandFinished(result);
}

void MainWindow::showResult(const QString &text, const Overlap &overlap)
{
    QTextEdit &box = *form_->textEdit_2;
    keptMarks_->clear();
    const OpenedDocument *from = session_->resultFrom();
    resultReferences_->setActive(!from);
    if (!from) {
        box.setCurrentCharFormat(QTextCharFormat());
        box.setPlainText(text);
        highlightSpans(box, overlap.spans);
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    resultLineStarts_ = showDocument(box, from->paragraphs, lines).lineStarts;
    highlightSpans(box, spansInBox(overlap.spans, lines, resultLineStarts_));
}

void MainWindow::refuse(const QString &reason)
{
    // An estimate still due would replace the reason.
    estimateSoon_.stop();
    log(reason, LogKind::Failure);
    status_->refused(reason);
}

void MainWindow::offerRounds(const Overlap &overlap)
{
    if (overlap.percent() <= settings().targetShare || settings().rounds <= 0)
        return;
    status_->offerRounds(engine_->estimateRounds(session_->madeFrom(), session_->resultText()));
    if (session_->original() != session_->madeFromShown())
        status_->refuseRounds(
            QStringLiteral("原文已修改，与结果不再对应：请重新去重后再改写仍相同的句子。"));
}

void MainWindow::startRounds()
{
    if (!session_->roundsMayStart())
        return;
    // After rewording only what matches the sources, rounds work on what still matches them.
    if (sources_ && sources_->startRounds())
        return;
    refreshCredentials();
    session_->startRounds();
}

void MainWindow::roundsEnded(const RoundsResult &result, const RoundsEnd &end)
{
    if (end.refused) {
        // The earlier result stays: the reason is told.
        status_->failed(*end.refused);
        emit roundsFinished(result);
        return;
    }
    const bool atLimit = result.rounds >= settings().rounds;
    if (result.rounds == 0)
        highlightSpans(*form_->textEdit_2,
                       session_->resultFrom()
                           ? spansInBox(result.after.spans,
                                        session_->resultText().split(QLatin1Char('\n')),
                                        resultLineStarts_)
                           : result.after.spans);
    if (!result.ok() && result.failure.kind != Failure::Cancelled && result.rounds == 0)
        status_->failed(result.failure);
    else
        status_->roundsEnded(result.before, result.after, result.rounds,
                             result.failure.kind == Failure::Cancelled, settings().targetShare,
                             end.changedNothing, !atLimit);
    // Rounds stop early only when a round improves nothing: another is offered only after rounds
    // that ran their number.
    if (result.ok() && atLimit && !end.changedNothing)
        offerRounds(result.after);
    emit roundsFinished(result);
}

bool MainWindow::busy() const
{
    return session_->busy();
}

void MainWindow::stopCommand()
{
    session_->stop();
}

void MainWindow::offerToKeep(const Service &pair)
{
    if (!kept_->isNew(*form_, pair) || keepDeclined_ || kept_->askingDeclined())
        return;
    // Asked first: the keyring may put up a dialog of its own, which must not come unbidden.
    QMessageBox box(QMessageBox::Question, QStringLiteral("记住appid和密钥"),
                    QStringLiteral("记住这个appid和密钥吗？密钥保存在%1里。").arg(keyringName()),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("keepQuestion"));
    QPushButton *keep = box.addButton(QStringLiteral("记住"), QMessageBox::AcceptRole);
    QPushButton *notNow = box.addButton(QStringLiteral("这次不"), QMessageBox::RejectRole);
    QPushButton *never = box.addButton(QStringLiteral("不再询问"), QMessageBox::DestructiveRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(notNow);
    box.exec();
    if (box.clickedButton() == keep) {
        kept_->keep(*form_, pair);
        showPairState();
    } else if (box.clickedButton() == never)
        kept_->declineAsking();
    else
        keepDeclined_ = true;
}

} // namespace inkturn
