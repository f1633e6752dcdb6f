// SPDX-License-Identifier: MIT
// Drives the window for the screenshots of a Word document in it: starts up as the program does,
// opens the document and, with --start, runs level 2 on it; stays open for the shot.
//   bench_docxwindowshot DOCX [--start]
#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/settings.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <cstring>

using namespace inkturn;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    prepareApplication(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_docxwindowshot DOCX [--start]\n");
        return 2;
    }
    MainWindow window(Settings::fromEnvironment());
    if (!window.startUp())
        return 1;
    if (!window.openFile(QString::fromLocal8Bit(argv[1])))
        return 1;
    window.form().radioButton->setChecked(true);
    if (argc > 2 && std::strcmp(argv[2], "--start") == 0)
        window.form().pushButton->click();
    return runEventLoop(window);
}
