// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "app/command.h"
#include "app/keptpair.h"
#include "app/shell.h"
#include "base/settings.h"
#include "ui_mainwindow.h"
#include "update/update.h"

#include <QApplication>
#include <QIcon>

namespace inkturn {
namespace {

void addMenuEntries(QMainWindow &window, Ui_MainWindow &form, KeptPair &kept)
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
    QObject::connect(form.tools->addAction(QStringLiteral("忘记我的appid和密钥")),
                     &QAction::triggered, &kept, [&kept, &form] { kept.forget(form); });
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
    auto *kept = new KeptPair(&window);

    appid = default_appid();
    appseceret = default_secret();
    base_url = base_url_setting();

    form.setupUi(&window);
    attachForm(&window, &form);
    window.show();

    newUrl = QStringLiteral("#");

    form.textEdit->setAcceptRichText(false);
    form.textEdit_2->setReadOnly(true);

    addMenuEntries(window, form, *kept);

    form.textBrowser->setPlainText(QStringLiteral("即将开始检查更新..."));
    QCoreApplication::processEvents();

    kept->fillFields(form);
    refreshCredentials();

    if (versionGateEnabled() && update(versionFile) != Verdict::UpToDate) {
        openInBrowser(newUrl);
        return false;
    }

    logLine(QStringLiteral("准备就绪！"));

    QObject::connect(form.pushButton, &QPushButton::clicked, kept, [kept, &form] {
        if (buttonClicked())
            kept->keep(form);
    });
    return true;
}

int runEventLoop(const QMainWindow &window)
{
    return window.isVisible() ? QApplication::exec() : 0;
}

int run(int &argc, char **argv)
{
    // Before the application exists: the designed layout then scales as a whole on HiDPI screens.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    // Sent as soon as Qt can take it, before even the window exists: created earlier, the
    // thread's network races the application's own construction.
    EarlyFetch versionFile = requestVersionFile();
    // The installed menu entry and icon: lets the desktop match the window to them.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.inkturn"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("inkturn")));
    QMainWindow window;
    Ui_MainWindow form;
    if (!startUp(window, form, versionFile))
        return 0;
    return runEventLoop(window);
}

} // namespace inkturn
