// SPDX-License-Identifier: MIT
// Drives the window for the screenshot of rewording a selection: starts up as the program does,
// puts the text in the given file in the original box, selects part of its second sentence and
// chooses "只改写选中的句子" with level 1; when the run has ended it stays open for the shot, or,
// given PNG, writes the window's picture there and quits.
//   bench_selectionshot TEXT_FILE [PNG]
#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/settings.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>

using namespace inkturn;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    prepareApplication(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_selectionshot TEXT_FILE [PNG]\n");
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
    const QString text = QString::fromUtf8(file.readAll());
    form.textEdit->setPlainText(text);
    form.easy->setChecked(true);
    // A few characters inside the second sentence: the run widens them to the whole sentence.
    const int second = int(text.indexOf(QStringLiteral("。"))) + 1;
    QTextCursor cursor = form.textEdit->textCursor();
    cursor.setPosition(second + 4);
    cursor.setPosition(second + 10, QTextCursor::KeepAnchor);
    form.textEdit->setTextCursor(cursor);
    window.findChild<QAction *>(QStringLiteral("rewordSelectionAction"))->trigger();
    const QString png = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // The run's end is seen by polling: the window keeps its job private.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.job())
            return;
        poll.stop();
        std::fprintf(stderr, "run ended\n");
        if (!png.isEmpty()) {
            const bool saved = window.grab().save(png);
            QCoreApplication::exit(saved ? 0 : 1);
        }
    });
    poll.start(100);
    return runEventLoop(window);
}
