// SPDX-License-Identifier: MIT
// Drives the window for the screenshots of its sources: starts up as the program does, opens the
// text, adds the sources and shows the passages found in them, a tooltip on the first. With
// --report it then rewords only the matching sentences at level 2 and shows the comparison report
// the window writes, in a browser view of its own; with --matching it only rewords them, and the
// window shows how that ended.
//   bench_sourcesshot [--report|--matching] TEXT_FILE SOURCE...
#include "app/mainwindow.h"
#include "app/sourcesflow.h"
#include "app/sourcespanel.h"
#include "app/startup.h"
#include "base/settings.h"
#include "reword/job.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QTextBrowser>
#include <QToolTip>

#include <cstdio>

using namespace inkturn;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    prepareApplication(app);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool report = args.value(0) == QLatin1String("--report");
    const bool matching = report || args.value(0) == QLatin1String("--matching");
    if (matching)
        args.removeFirst();
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: bench_sourcesshot [--report|--matching] TEXT_FILE SOURCE...\n");
        return 2;
    }
    MainWindow window(Settings::fromEnvironment());
    if (!window.startUp())
        return 1;
    Ui_MainWindow &form = window.form();
    if (!window.openFile(args.takeFirst()))
        return 1;
    form.radioButton->setChecked(true);
    SourcesFlow &sources = *window.sources();
    QTextBrowser browser;
    QObject::connect(&sources.panel(), &SourcesPanel::batchRead, &window, [&] {
        sources.measureNow();
        if (matching) {
            sources.rewordMatching();
            return;
        }
        if (sources.original().passages.isEmpty())
            return;
        QTextCursor at(form.textEdit->document());
        at.setPosition(sources.original().passages.first().start + 2);
        const QPoint point = form.textEdit->cursorRect(at).center();
        QHelpEvent hover(QEvent::ToolTip, point, form.textEdit->viewport()->mapToGlobal(point));
        QApplication::sendEvent(form.textEdit->viewport(), &hover);
    });
    QObject::connect(&window, &MainWindow::commandFinished, &window, [&](const JobResult &result) {
        if (!report || !result.ok())
            return;
        const QString path = QDir::temp().filePath(QStringLiteral("inkturn-report.html"));
        if (!sources.exportReport(path))
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        browser.setHtml(QString::fromUtf8(file.readAll()));
        browser.resize(1000, 800);
        browser.move(0, 0);
        browser.show();
    });
    sources.add(args);
    return runEventLoop(window);
}
