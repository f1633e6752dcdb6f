// SPDX-License-Identifier: MIT
// The program's window: it owns the form, the status bar, the kept pair, the engine and the
// session its commands run in, and takes the user from start-up to each command's result. What a
// command holds and does is the session's; the window shows it and asks what needs a dialog.
#pragma once

#include "base/log.h"
#include "base/settings.h"
#include "client/service.h"
#include "reword/overlap.h"

#include <QMainWindow>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QVector>

#include <memory>

class Ui_MainWindow;

namespace inkturn {

class CommandStatus;
class EarlyFetch;
class Engine;
class FormFit;
class KeptMarks;
class KeptPair;
class ReferenceHighlighter;
struct FileText;
struct MonthCheck;
struct Level;
class RewordJob;
class RewordSession;
class RoundsJob;
class SourcesFlow;
struct JobResult;
struct RoundsEnd;
struct RoundsResult;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the form and its status bar; the default pair is in force.
    explicit MainWindow(Settings settings, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Start-up, from showing the window to "准备就绪！", after which the start button runs
    // commands. Returns false when the version gate ends the program.
    bool startUp(EarlyFetch &versionFile);
    // The same, sending the version file's request itself.
    bool startUp();

    // The version gate on the version file's answer (waited for if need be): logs the verdict,
    // keeps the download address and, for a newer version, hands it to the browser. True when
    // the program may go on.
    bool passVersionGate(EarlyFetch &versionFile);

    Ui_MainWindow &form() { return *form_; }
    FormFit &fit() { return *fit_; }
    CommandStatus &status() { return *status_; }
    const Settings &settings() const;
    // The pair in force, held by the engine; refreshCredentials() is its only writer.
    QString appid() const;
    QString appseceret() const;
    // The version file's download address, "#" until the gate has read one.
    const QString &newUrl() const { return newUrl_; }
    // The running command's job, or null between commands.
    RewordJob *job() const;
    // The running rounds, or null.
    RoundsJob *rounds() const;
    // What the window's commands run on: the network, rates, line cache, gate and pair.
    Engine &engine() const { return *engine_; }
    // The commands' state behind the widgets: the original, the level, what runs and its result.
    RewordSession &session() const { return *session_; }
    // What the status bar shows before a command: the chosen level's estimate for the text.
    QString estimateText() const { return estimateText_; }

    // Appends one message, always as plain text, to the live log.
    void log(const QString &text, LogKind kind = LogKind::Progress);
    // Takes the pair from the two fields when both are filled; logs the advice otherwise.
    void refreshCredentials();

    // The start button's command: checks the text and the level, then runs the level's chain as a
    // job; its result goes to the output box when it ends.
    void startCommand();
    // Only the sentences that the ranges touch (UTF-16 start and length in the original box's
    // plain text), each widened to the whole sentence, go round the chosen level's chain, as a
    // press of start sends the whole text: the same pair, cache, log, progress, stop button and
    // result. The output box gets the whole original with just those sentences changed (and
    // those earlier selections of the same original changed, while it shows their result),
    // marked and measured as after any command. With a run going, or no sentence touched:
    // refused, nothing sent. matching: the ranges are what matches the sources, as the log says.
    void rewordSentences(const QVector<QPair<int, int>> &ranges, bool matching = false);
    // "只改写选中的句子": rewordSentences on the original box's selection.
    void rewordSelection();
    // Rounds on the output box's sentences that still match the original of the run that made
    // it; the original box is never changed.
    void startRounds();
    // Stops the running command, if any: its job ends as stopped and the output box stays.
    void stopCommand();
    // A command or rounds are running: another cannot start.
    bool busy() const;

    void note();
    void openCredit();

    // Whether the build carries a shared default pair; without one, the user's own is needed.
    bool hasDefaultPair() const;
    // The gate found a newer version: the program stops, after showing its address.
    bool newerVersionPublished() const { return newerVersion_; }
    // When the gate stopped the program for a newer version: a box giving its address, which
    // the browser may not have opened. Returns when the user closes it.
    void showNewVersion();

    // Puts a text file (UTF-8, UTF-16 with BOM, GB18030) or a Word document into the original
    // box, asking first when the box holds text; logs the encoding read or the reason it could not
    // be. A document stays the original until the box is edited: its stretches are what a command
    // sends, and its result is a document. True when the box was filled.
    bool openFile(const QString &path);
    // Whether the original box shows an opened document, unedited.
    bool originalIsDocument() const;
    // Writes the result to path, whole or not at all: the result document when a document made
    // it, the output box as UTF-8 otherwise; logs the outcome.
    bool saveResult(const QString &path);
    // Writes the output box to path as UTF-8 text, whatever made it.
    bool saveResultAsText(const QString &path);
    // Writes a document's result to path with each reworded stretch a revision (Word's tracked
    // changes), whole or not at all, as saveResult does; logs the outcome.
    bool saveResultWithRevisions(const QString &path);
    // The file last opened into the original box (empty: none), and the most its result or
    // report may allow others: its own permissions.
    const QString &openedPath() const { return openedPath_; }
    unsigned openedPermissions() const { return openedPermissions_; }
    // Where "保存结果…" proposes to save: NAME.reworded.txt beside the opened file, or
    // NAME.reworded.docx (the document's own extension) for a document's result.
    QString proposedResultPath() const;
    void copyResult();
    // The chosen level's chain, or null when none is chosen.
    const Level *chosenLevel() const;
    // What the original box showed for the run that made the output box's text; null: none.
    const QString &resultOriginalShown() const;
    // The sources the original is compared with; null until start-up has added them.
    SourcesFlow *sources() const { return sources_; }

signals:
    // A command's job is about to start: what connects now sees all it reports.
    void commandStarting(inkturn::RewordJob *job);
    // A command's job ended and its result is shown.
    void commandFinished(const inkturn::JobResult &result);
    // Rounds ended; the output box holds their last whole round.
    void roundsFinished(const inkturn::RoundsResult &result);

protected:
    // Closing the window stops a running command.
    void closeEvent(QCloseEvent *event) override;
    // Files dropped on the text boxes open as files instead of being inserted as their address.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addMenuEntries();
    // "使用译文缓存" and "清除缓存".
    void addCacheEntries();
    // The session's reports, wired once: the log, the status bar, the boxes and the buttons.
    void followSession();
    // Fits the window to its screen's free area (in a scroll area when the screen is too small).
    void fitToScreen();
    // A command on the whole text, or on the sentences the ranges touch when given.
    void startRun(const QVector<QPair<int, int>> *ranges, bool matching = false);
    // "只改写选中的句子" in the menu and the original box's context menu, enabled while text is
    // selected and no run is going.
    void addSelectionEntry();
    void updateSelectionEntry();
    // A job started or ended: the selection's entry follows, and the start button at the end.
    void runningChanged(bool running);
    // The session's command ended: the status bar says how, and rounds are offered after a
    // result above the target.
    void commandEnded(const JobResult &result);
    // Refuses a command before anything is sent: the log and the status bar say why.
    void refuse(const QString &reason);
    void addKeys();
    void chooseFileToOpen();
    void chooseWhereToSave();
    void chooseWhereToSaveText();
    void chooseWhereToSaveRevisions();
    // "以修订形式保存…" is there for a document's result only.
    void updateRevisionsEntry();
    // Puts a file's text or document in the original box.
    void fillOriginal(const FileText &opened);
    // The original box was edited away from the opened document, which the session let go: the
    // box shows plain text from now on, and the status bar says so.
    void unlinkDocument();
    // Puts the session's new result in the output box, as a document's when one made it, with
    // the overlap's runs marked.
    void showResult(const QString &text, const Overlap &overlap);
    // After a successful command with a pair not kept yet: asks whether to keep it.
    void offerToKeep(const Service &pair);
    // The session's rounds ended: the status bar says how, and another round is offered when
    // one may help.
    void roundsEnded(const RoundsResult &result, const RoundsEnd &end);
    // A new original: the result of the earlier one, its marks and its rounds go.
    void clearResult();
    // With a result neither saved nor copied, asks 保存 / 不保存 / 取消; true: the window may
    // close.
    bool askBeforeQuitting();
    // Offers rounds when the output box's share is above the target and its original stands.
    void offerRounds(const Overlap &overlap);
    // The pair the fields name: what a press of start would use.
    bool fieldsNameOwnPair() const;
    // label_6 says what the fields hold: the kept pair, a pair typed, or none.
    void showPairState();
    void updateEstimate();
    // The 术语表… dialog: the user's terms, one a line, kept in the settings.
    void editTerms();
    // Asks before a run that would pass the month's free characters; true: go on.
    bool monthAllows(const MonthCheck &month);

    std::unique_ptr<Ui_MainWindow> form_;
    FormFit *fit_;
    CommandStatus *status_;
    KeptPair *kept_;
    Engine *engine_;
    RewordSession *session_;
    QString newUrl_ = QStringLiteral("#");
    bool newerVersion_ = false;
    QString openedPath_; // the file last opened, for the name the result is saved under
    unsigned openedPermissions_ = 0666; // its own, the most a result or report made from it allows
    bool keepDeclined_ = false;         // "这次不": not asked again in this run
    bool filling_ = false;              // the window itself is changing the original box
    bool pairAdvised_ = false;          // the advice on a pair of one's own: once a session
    QString unlinkedNote_;              // the status bar's note that the document link is gone
    QVector<int> resultLineStarts_;     // where the result document's lines stand in the output box
    // A text's reference lines in blue, in the original and output boxes.
    ReferenceHighlighter *originalReferences_ = nullptr;
    ReferenceHighlighter *resultReferences_ = nullptr;
    KeptMarks *keptMarks_ = nullptr; // the sentences the last command kept, in the output box
    QTimer estimateSoon_;            // gathers the keystrokes before an estimate
    QString estimateText_;
    QAction *rewordSelection_ = nullptr;
    QAction *saveRevisions_ = nullptr;
    SourcesFlow *sources_ = nullptr;
};

} // namespace inkturn
