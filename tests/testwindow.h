// SPDX-License-Identifier: MIT
// The program's window, built on test settings, and what the tests need around it.
#pragma once

#include "app/mainwindow.h"
#include "base/settings.h"
#include "ui_mainwindow.h"

#include <QDesktopServices>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

// The pairs the tests use.
extern const char *const defaultAppid;
extern const char *const defaultSecret;
extern const char *const userAppid;
extern const char *const userSecret;

// The test pairs, no pauses, a short time limit; the endpoint and version file where given.
inkturn::Settings testSettings(const QByteArray &baseUrl = {}, const QByteArray &updateUrl = {});

struct TestWindow {
    // The window with its form built; start-up is left to the test. The program's own settings
    // (the kept app ID) go to a test folder, never to the user's.
    explicit TestWindow(const inkturn::Settings &settings = testSettings());
    // The live log, one entry per line.
    QStringList log() const;

    inkturn::MainWindow window;
    Ui_MainWindow &form;
};

// Stands in for the system's browser: records the addresses handed to it.
class BrowserRecorder : public QObject {
    Q_OBJECT
public:
    BrowserRecorder();
    ~BrowserRecorder() override;
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Answers the window's modal questions as they appear: clicks the button with the given text
// and records each question's text. Installed on the application while it lives.
class QuestionAnswerer : public QObject {
    Q_OBJECT
public:
    explicit QuestionAnswerer(QString button);
    ~QuestionAnswerer() override;
    QString button;
    QStringList asked;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Lines of messages, as the log shows them (a message may span lines).
QStringList lines(const QStringList &messages);

class TestServer;

// The environment the real command line runs in under test: no display (it must need none), no
// pair or trace of the user's, the default pair, no pauses, a short time limit, the server's
// endpoint and version file, the line cache under cacheHome; then the extra "NAME=value" entries.
QProcessEnvironment commandLineEnvironment(const TestServer &server, const QString &cacheHome,
                                           const QStringList &extra = {});

// How a test starts the real command line.
struct Launch {
    QStringList wrapper; // a program it is started through, with that program's arguments
    QString outputFile;  // standard output goes there instead of to the test
    bool merged = false; // standard output and error go to one pipe, in out
    bool terminal =
        false; // on a pseudo-terminal of script(1), line feeds as the program wrote them
};

// What a run gave; status -1 when the program crashed or did not end within a minute.
struct ProgramRun {
    int status = -1;
    QByteArray out;
    QString err;
};

// Runs exe with args in workDir and env, input on its standard input.
ProgramRun runProgram(const QString &exe, const QStringList &args, const QByteArray &input,
                      const QProcessEnvironment &env, const QString &workDir,
                      const Launch &launch = {});

// For a test that starts the real program: sets the default pair and short pauses in the
// environment, and keeps the program's settings in a test folder.
void useTestSettings();
