// SPDX-License-Identifier: MIT
// The main window and its form, registered with the shell as start-up does.
#pragma once

#include "ui_mainwindow.h"

#include <QDesktopServices>
#include <QMainWindow>
#include <QObject>
#include <QStringList>
#include <QUrl>

struct TestWindow {
    // Form: the form is built and registered, as for a command. Bare: left to startUp().
    enum Setup { Form, Bare };
    explicit TestWindow(Setup setup = Form);
    // The live log, one entry per line.
    QStringList log() const;

    QMainWindow window;
    Ui_MainWindow form;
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

// Lines of messages, as the log shows them (a message may span lines).
QStringList lines(const QStringList &messages);

// The pairs the tests use: the build's default pair comes from the environment.
extern const char *const defaultAppid;
extern const char *const defaultSecret;
extern const char *const userAppid;
extern const char *const userSecret;
// Sets the default pair and short pauses in the environment, and keeps the program's settings in
// a test folder.
void useTestSettings();
