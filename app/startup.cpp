// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "app/command.h"
#include "app/shell.h"
#include "base/settings.h"
#include "ui_mainwindow.h"
#include "update/update.h"

#include <QApplication>

namespace inkturn {
namespace {

void addMenuEntries(QMainWindow &window, Ui_MainWindow &form)
{
    QObject::connect(form.tools->addAction(QStringLiteral("关于作者")), &QAction::triggered,
                     &openCredit);
    // Closing the window as well makes a quit chosen during start-up, before the event loop
    // runs, end the program too.
    QObject::connect(form.tools->addAction(QStringLiteral("退出")), &QAction::triggered, &window,
                     [&window] {
                         window.close();
                         QCoreApplication::quit();
                     });
    QObject::connect(form.notes->addAction(QStringLiteral("必读说明")), &QAction::triggered, &note);
}

} // namespace

bool startUp(QMainWindow &window, Ui_MainWindow &form)
{
    // Sent before the form is built: the network is set up on its own thread meanwhile.
    EarlyFetch versionFile = requestVersionFile();
    return startUp(window, form, versionFile);
}

bool startUp(QMainWindow &window, Ui_MainWindow &form, EarlyFetch &versionFile)
{
    appid = default_appid();
    appseceret = default_secret();
    base_url = base_url_setting();

    form.setupUi(&window);
    attachForm(&window, &form);
    window.show();

    newUrl = QStringLiteral("#");

    form.textEdit->setAcceptRichText(false);
    form.textEdit_2->setReadOnly(true);

    addMenuEntries(window, form);

    form.textBrowser->setPlainText(QStringLiteral("即将开始检查更新..."));
    QCoreApplication::processEvents();

    refreshCredentials();

    if (update(versionFile) != Verdict::UpToDate) {
        openInBrowser(newUrl);
        return false;
    }

    logLine(QStringLiteral("准备就绪！"));

    QObject::connect(form.pushButton, &QPushButton::clicked, [] { buttonClicked(); });
    return true;
}

int runEventLoop(const QMainWindow &window)
{
    return window.isVisible() ? QApplication::exec() : 0;
}

int run(int &argc, char **argv)
{
    QApplication app(argc, argv);
    // Sent as soon as Qt can take it, before even the window exists: created earlier, the
    // thread's network races the application's own construction.
    EarlyFetch versionFile = requestVersionFile();
    QMainWindow window;
    Ui_MainWindow form;
    if (!startUp(window, form, versionFile))
        return 0;
    return runEventLoop(window);
}

} // namespace inkturn
