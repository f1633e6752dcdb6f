// SPDX-License-Identifier: MIT
// Where reading a kept pair spends its time at start-up: before the window's first paint and in
// the wait for the keyring's answer.
#include "app/keptpair.h"
#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();
    // What start-up does from its start to the window's first paint, then the wait.
    inkturn::MainWindow window(inkturn::Settings::fromEnvironment());
    Ui_MainWindow &form = window.form();
    auto *kept = new inkturn::KeptPair(&window);
    window.show();
    QCoreApplication::processEvents();
    const qint64 painted = clock.nsecsElapsed();
    kept->fillFields(form);
    const qint64 filled = clock.nsecsElapsed();
    std::fprintf(stderr, "paint_ms=%.3f wait_ms=%.3f loaded=%d\n", double(painted) / 1e6,
                 double(filled - painted) / 1e6, int(!form.textEdit_4->text().isEmpty()));
    return 0;
}
