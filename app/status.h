// SPDX-License-Identifier: MIT
// The window's status bar during and after a command: where the command stands, a stop button,
// and after a success how much of the original survives. Its widgets are added here, not in the
// form, so the form stays as designed.
#pragma once

#include "base/progress.h"
#include "base/progressmodel.h"
#include "client/failure.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>

class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;

namespace inkturn {

struct Overlap;

// Which share a command's end speaks of: what the result keeps of the original, or, after
// rewording only what matches the sources, what it still shares with them.
enum class ShareOf { Original, Sources };

class CommandStatus : public QObject {
    Q_OBJECT
public:
    // Adds the widgets to the window's status bar.
    explicit CommandStatus(QMainWindow &window);

    // A command of the named level starts: shows the stop button.
    void started(const QString &levelName);
    // The share, the lengths and whether the target share (in percent) is met, with what next.
    void succeeded(const Overlap &overlap, double target);
    // Ended, with what it came to in words in place of the bar.
    void endedWith(const QString &text);
    // Failed: the reason, in words, in place of the bar.
    void failed(const QString &reason);
    // Failed: the failure's first line, as the log words it.
    void failed(const Failure &failure);
    // Stopped by the user: the output box keeps the earlier result, and the status bar says so,
    // with that result's share when there is one.
    void stopped(const Overlap *kept = nullptr);
    // Refused before anything was sent (no text, no level, no pair): the reason replaces
    // whatever the previous command left.
    void refused(const QString &reason);
    // After rewording only what matches the sources, or rounds on what still matches them: the
    // change in the sources' share (change), whether the last pass improved nothing, and where
    // the share stands against the target, with what next. An empty change is not said.
    void endedOnSources(const QString &change, double share, double target, bool nothingImproved);
    // After a success above the target: the button for rounds on the still matching sentences
    // (of the original or of the sources), with the characters a round would send; disabled
    // with the reason when it cannot run.
    void offerRounds(qint64 roundChars, ShareOf of = ShareOf::Original);
    void refuseRounds(const QString &why);
    void hideRounds();
    // Rounds: "第r/R轮" while they run; when they end, the share before and after and where it
    // stands against the target, or that no sentence improved.
    void roundStarted(int round, int rounds);
    void roundsEnded(const Overlap &before, const Overlap &after, int rounds, bool stopped,
                     double target, bool changedNothing, bool lastImprovedNothing);
    bool running() const { return running_; }
    // The same as a click on "停止" (Esc).
    void pressStop();

    // Sources being read, while no command runs: the source and its page of pages (0 of 0: a
    // source without pages), with the stop button, which then stops the reading. A command
    // started meanwhile takes the status bar.
    void reading(const QString &name, int page, int pages);
    bool showsReading() const { return reading_; }
    // The reading has ended: stopped, it says so; otherwise what was shown before it comes back.
    void readingEnded(bool stopped);

    // Between commands: what the text and level chosen would cost
    // ("预计计费约12,300字符（9步，已缓存0行）…"), with its breakdown as the tooltip.
    void showEstimate(const QString &text, const QString &breakdown = {});

    // One progress report: the text of the status, the bar and the time left, all from the
    // same figures.
    void report(const Progress &now);
    // What the status bar shows, or is about to show (see showSoon): the text, and the bar's
    // value and maximum.
    QString stageText() const { return text_; }
    int done() const { return progress_.figures().done; }
    int total() const { return std::max(progress_.figures().total, 1); }

signals:
    // The user pressed "停止".
    void stopClicked();
    // The user pressed "停止" while sources were being read and no command ran.
    void stopReadingClicked();
    // The user pressed "改写仍相同的句子".
    void roundsClicked();

private:
    void ended();
    // The hop the command had reached, for the text of its end.
    QString where() const;
    // Puts text_, done() and total() on the widgets, at most ten times a second.
    void showSoon();
    void showNow();

    QLabel *stage_;
    QProgressBar *bar_;
    QPushButton *stop_;
    QPushButton *rounds_;
    bool running_ = false;
    QString level_;
    ProgressModel progress_; // of the running command, or the last one
    QElapsedTimer clock_;    // from the command's start
    QString text_;
    QElapsedTimer shown_; // since the widgets were last updated
    QTimer showLater_;
    bool reading_ = false; // the status bar shows sources being read
    // What it showed before, back when the reading ends.
    struct Shown {
        QString text, toolTip, barFormat;
        bool bar = false;
        int barMaximum = 0, barValue = 0;
    } beforeReading_;
};

} // namespace inkturn
