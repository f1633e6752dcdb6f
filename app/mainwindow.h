// SPDX-License-Identifier: MIT
// The program's window: it owns the form, the status bar, the kept pair, the settings, the pair in
// force and the command that runs, and takes the user from start-up to each command's result.
#pragma once

#include "base/log.h"
#include "base/settings.h"
#include "client/service.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>

class Ui_MainWindow;

namespace inkturn {

class CommandStatus;
class EarlyFetch;
class KeptPair;
class LineCache;
struct Level;
class NetworkPool;
class RateLimiter;
class RewordJob;
struct JobResult;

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
    CommandStatus &status() { return *status_; }
    const Settings &settings() const { return settings_; }
    // The pair in force; refreshCredentials() is its only writer.
    const QString &appid() const { return appid_; }
    const QString &appseceret() const { return appseceret_; }
    // The version file's download address, "#" until the gate has read one.
    const QString &newUrl() const { return newUrl_; }
    // The running command's job, or null between commands.
    RewordJob *job() const { return job_; }
    // The line cache commands use (its lines switched off by the menu or INKTURN_CACHE=0).
    LineCache *cache() const { return cache_; }
    // What the status bar shows before a command: the chosen level's estimate for the text.
    QString estimateText() const { return estimateText_; }

    // Appends one message, always as plain text, to the live log.
    void log(const QString &text, LogKind kind = LogKind::Progress);
    // Takes the pair from the two fields when both are filled; logs the advice otherwise.
    void refreshCredentials();

    // The start button's command: checks the text and the level, then runs the level's chain as a
    // job; its result goes to the output box when it ends.
    void startCommand();
    // Stops the running command, if any: its job ends as stopped and the output box stays.
    void stopCommand();

    void note();
    void openCredit();

signals:
    // A command's job is about to start: what connects now sees all it reports.
    void commandStarting(inkturn::RewordJob *job);
    // A command's job ended and its result is shown.
    void commandFinished(const inkturn::JobResult &result);

protected:
    // Closing the window stops a running command.
    void closeEvent(QCloseEvent *event) override;

private:
    void addMenuEntries();
    // The pair in force, where it sends and whether it is the shared one.
    Service pairInForce() const;
    RateLimiter *rateFor(const QString &appid);
    void commandEnded(const JobResult &result, const QString &source);
    // Opens the cache afresh when whether it keeps lines is no longer what the user wants; never
    // while a command uses it.
    void renewCache();
    // The chosen level's chain, or null when none is chosen.
    const Level *chosenLevel() const;
    // The pair the fields name: what a press of start would use.
    bool fieldsNameOwnPair() const;
    void updateEstimate();
    // Asks before a run that would pass the month's free characters; true: go on.
    bool monthAllows(const Level &level, const QString &text);

    const Settings settings_;
    std::unique_ptr<Ui_MainWindow> form_;
    CommandStatus *status_;
    KeptPair *kept_;
    NetworkPool *pool_;
    // One per app ID the window has sent with: what each learned of its rate lasts the session.
    std::map<QString, RateLimiter *> rates_;
    QString appid_;
    QString appseceret_;
    QString newUrl_ = QStringLiteral("#");
    RewordJob *job_ = nullptr;
    LineCache *cache_ = nullptr;
    bool cacheKeepsLines_ = false;
    bool cacheWanted_ = true; // the menu's "使用译文缓存", with INKTURN_CACHE=0 over it
    QTimer estimateSoon_;     // gathers the keystrokes before an estimate
    QString estimateText_;
};

} // namespace inkturn
