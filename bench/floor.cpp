// SPDX-License-Identifier: MIT
// The least a Qt 5 program can do to show a window with a log line: the floor for start-up.
#include <QApplication>
#include <QMainWindow>
#include <QTextBrowser>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *log = new QTextBrowser(&window);
    window.setCentralWidget(log);
    window.show();
    log->append(QStringLiteral("即将开始检查更新..."));
    QCoreApplication::processEvents();
    return 0;
}
