// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "app/mainwindow.h"
#include "base/log.h"
#include "base/qttranslations.h"
#include "base/settings.h"
#include "update/update.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

namespace inkturn {

int runEventLoop(const QMainWindow &window)
{
    return window.isVisible() ? QApplication::exec() : 0;
}

void prepareApplication(QApplication &app)
{
    // The window is Chinese throughout: Qt's own buttons and dialogs too (确定, 取消).
    installQtTranslations(app);
    // The installed menu entry and icon: lets the desktop match the window to them.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.inkturn"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("inkturn")));
}

int stoppedAtGate(MainWindow &window)
{
    if (window.newerVersionPublished())
        window.showNewVersion();
    return 0;
}

void openArguments(MainWindow &window, const QStringList &arguments)
{
    if (arguments.isEmpty())
        return;
    if (arguments.size() == 1 && !arguments.first().startsWith(QLatin1Char('-'))) {
        window.openFile(arguments.first());
        return;
    }
    window.log(QStringLiteral("窗口只打开一个文件，不接受命令行选项；"
                              "命令行去重请在命令提示符里运行inkturn-cli.exe。"),
               LogKind::Failure);
}

int run(int &argc, char **argv, RunUntil until)
{
    // Before the application exists: the designed layout then scales as a whole on HiDPI screens.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    prepareApplication(app);
    const Settings settings = Settings::fromEnvironment();
    // Qt's own warnings only for whoever traces the client.
    if (!settings.trace)
        silenceQtMessages();
    // Sent as soon as Qt can take it, before even the window exists: created earlier, the
    // thread's network races the application's own construction.
    EarlyFetch versionFile = requestVersionFile(settings.updateUrl);
    MainWindow window(settings);
    const bool ready = window.startUp(versionFile);
    if (until == RunUntil::StartedUp)
        return 0;
    if (!ready)
        return stoppedAtGate(window);
    openArguments(window, QCoreApplication::arguments().mid(1));
    return runEventLoop(window);
}

} // namespace inkturn
