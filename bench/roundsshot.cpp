// SPDX-License-Identifier: MIT
// Drives the window for the screenshot of its status bar after rounds: starts up as the program
// does, runs level 3 on the text in the given file, then presses the rounds button once the level
// has ended, and stays open for the shot.
//   bench_roundsshot TEXT_FILE
#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/settings.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace inkturn;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    prepareApplication(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_roundsshot TEXT_FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    MainWindow window(Settings::fromEnvironment());
    if (!window.startUp())
        return 1;
    Ui_MainWindow &form = window.form();
    form.textEdit->setPlainText(QString::fromUtf8(file.readAll()));
    form.radioButton_2->setChecked(true);
    form.pushButton->click();
    // The level's end and then the rounds' are seen by polling: the window keeps its jobs private.
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.job() || window.rounds())
            return;
        if (pressed) {
            poll.stop();
            std::fprintf(stderr, "rounds ended\n");
            return;
        }
        auto *rounds = window.findChild<QPushButton *>(QStringLiteral("roundsButton"));
        if (rounds && rounds->isEnabled()) {
            rounds->click();
            pressed = true;
        }
    });
    poll.start(100);
    return runEventLoop(window);
}
