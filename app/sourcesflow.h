// SPDX-License-Identifier: MIT
// The window's sources: the list beside the boxes, the menu's entries, the original's passages
// found in a source marked before any request (a tooltip names the source and page), the share
// and what rewording only those sentences would bill in the status bar, the share of a result,
// and the comparison report.
#pragma once

#include "sources/sourceset.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QAction;
class QLabel;
class QTextEdit;

namespace inkturn {

class MainWindow;
class RewordSession;
class SourcesPanel;
struct RoundsEnd;
struct SentencesResult;

class SourcesFlow : public QObject {
    Q_OBJECT
public:
    // Adds the list, the status bar's share and the file menu's entries to the window.
    explicit SourcesFlow(MainWindow &window);

    SourcesPanel &panel() const { return *panel_; }
    // Reads files or folders as sources, in the background.
    void add(const QStringList &paths);
    // The original as last measured against the sources, and the result's, when one is shown.
    const SourceMeasure &original() const { return original_; }
    // Measures the original box now (it is measured by itself a moment after each change).
    void measureNow();
    // "只改写与文献相同的句子": the sentences holding a passage go round the chosen level's chain
    // through the window's own run path; every other byte stays. False when nothing was sent.
    bool rewordMatching();
    // After rewording only what matches: what still matches a source goes round the round
    // chains until the share reaches the target, nothing changes or the rounds run out, as the
    // window's session runs them. False (nothing started) when the output box's result came
    // otherwise.
    bool startRounds();
    // The running command rewords only what matches: its end speaks of the sources' share.
    bool rewordsMatching() const { return matchingRun_; }
    // Writes the comparison report of the original and the output box's result; logs the outcome.
    bool exportReport(const QString &path);
    // Where "导出比对报告…" proposes to write: NAME.比对报告.html beside the opened file, or
    // 比对报告.html in the home folder for a pasted text.
    QString proposedReportPath() const;

signals:
    // The original box has been measured afresh.
    void measured();
    // Rounds on what still matches the sources have ended, their result shown or not.
    void roundsFinished();

protected:
    // The original box's tooltip names the source and page of the passage under the pointer.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placePanel();
    void addMenuEntries();
    QString cacheFolder() const;
    // What rewording all and only the matching sentences would bill with the chosen level.
    QString estimateText(const QString &text) const;
    void showShare();
    void resultShown();
    // Rounds on what still matches the sources, when the result is short of the target.
    void offerRounds();
    void updateMatchingEntry();
    void roundsEnded(const SentencesResult &result, const RoundsEnd &end);
    // Marks the passages in the box, in a colour apart from the result's.
    static void markPassages(QTextEdit &box, const QVector<SourcePassage> &passages);
    // The folder the add-sources dialog opens in: the opened file's, where its sources often are.
    QString sourcesDialogFolder() const;
    void chooseSources();
    void chooseReportPath();

    MainWindow &window_;
    RewordSession &session_; // the window's: its result, and the rounds it runs
    SourcesPanel *panel_;
    QLabel *share_;
    QTimer measureSoon_;
    QString measuredText_;
    SourceMeasure original_;
    QString measuredResult_; // the output box's text as measured; null: none
    SourceMeasure result_;
    QAction *report_ = nullptr;
    QAction *matching_ = nullptr;
    bool matchingRun_ = false;     // the running command rewords only what matches
    bool roundsOnSources_ = false; // the output box holds such a command's result
};

} // namespace inkturn
