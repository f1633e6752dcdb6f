// SPDX-License-Identifier: MIT
// The program's window, built on test settings, and what the tests need around it.
#pragma once

#include "app/mainwindow.h"
#include "testsetup.h"
#include "ui_mainwindow.h"

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

// What the window's log advises at start-up: with the build's shared pair in force, and with none.
extern const QString sharedPairAdvice;
extern const QString ownPairAdvice;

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
