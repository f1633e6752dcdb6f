// SPDX-License-Identifier: MIT
// The program as main() runs its window, with a user who, once it is ready, picks a level and
// presses start, and chooses "退出" when a line arrives on standard input.
#include "app/startup.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    Ui_MainWindow form;
    if (!inkturn::startUp(window, form))
        return 0;
    form.textEdit->setPlainText(QStringLiteral("我们认为这个方法很重要"));
    form.radioButton->setChecked(true);
    QSocketNotifier quitLine(0, QSocketNotifier::Read);
    QObject::connect(&quitLine, &QSocketNotifier::activated, [&] {
        quitLine.setEnabled(false);
        form.tools->actions().at(1)->trigger();
    });
    QTimer::singleShot(0, form.pushButton, &QPushButton::click);
    return inkturn::runEventLoop(window);
}
