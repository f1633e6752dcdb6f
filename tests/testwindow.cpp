// SPDX-License-Identifier: MIT
#include "testwindow.h"
#include "testserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

const char *const defaultAppid = "20260000000000001";
const char *const defaultSecret = "DefaultKey0123456789";
const char *const userAppid = "20269999999999999";
const char *const userSecret = "UserKey9876543210abc";

namespace {
const char *const schemes[] = {"http", "https", "file", "javascript", "inkturn"};

// Before the window exists: it reads the kept app ID when it is built.
const inkturn::Settings &awayFromUserSettings(const inkturn::Settings &settings)
{
    QStandardPaths::setTestModeEnabled(true);
    return settings;
}
} // namespace

inkturn::Settings testSettings(const QByteArray &baseUrl, const QByteArray &updateUrl)
{
    inkturn::Settings settings;
    settings.defaultAppid = QString::fromLatin1(defaultAppid);
    settings.defaultSecret = QString::fromLatin1(defaultSecret);
    settings.baseUrl = QString::fromUtf8(baseUrl);
    settings.updateUrl = QString::fromUtf8(updateUrl);
    settings.creditUrl = QStringLiteral("https://credit.example.org/author");
    settings.timeoutMs = 5000;
    settings.pauseMs = 0;
    // Each run sends what it sends, and the month's usage starts at nothing in a file of the test
    // process's own; a test of the cache turns its lines on.
    static const QTemporaryDir cacheFolder;
    settings.cacheOn = false;
    settings.cachePath = cacheFolder.filePath(QStringLiteral("linecache.sqlite"));
    return settings;
}

TestWindow::TestWindow(const inkturn::Settings &settings)
    : window(awayFromUserSettings(settings)), form(window.form())
{
}

QStringList TestWindow::log() const
{
    return form.textBrowser->toPlainText().split('\n');
}

BrowserRecorder::BrowserRecorder()
{
    for (const char *scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

BrowserRecorder::~BrowserRecorder()
{
    for (const char *scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

QuestionAnswerer::QuestionAnswerer(QString button) : button(std::move(button))
{
    qApp->installEventFilter(this);
}

QuestionAnswerer::~QuestionAnswerer()
{
    qApp->removeEventFilter(this);
}

bool QuestionAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QMessageBox *>(watched);
    if (box && event->type() == QEvent::Show) {
        asked << box->text();
        // Once the box's own event loop runs.
        QTimer::singleShot(0, box, [box, this] {
            for (QAbstractButton *choice : box->buttons())
                if (choice->text() == button)
                    return choice->click();
            box->reject();
        });
    }
    return false;
}

QStringList lines(const QStringList &messages)
{
    return messages.join('\n').split('\n');
}

void useTestSettings()
{
    // The program's settings go to a test folder, never to the user's own (the kept app ID).
    QStandardPaths::setTestModeEnabled(true);
    qputenv("INKTURN_APPID", defaultAppid);
    qputenv("INKTURN_SECRET", defaultSecret);
    qputenv("INKTURN_PAUSE_MS", "0");
    qputenv("INKTURN_TIMEOUT_MS", "5000");
}

QProcessEnvironment commandLineEnvironment(const TestServer &server, const QString &cacheHome,
                                           const QStringList &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "INKTURN_USER_APPID",
                             "INKTURN_USER_SECRET", "INKTURN_TRACE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("INKTURN_APPID"), defaultAppid);
    env.insert(QStringLiteral("INKTURN_SECRET"), defaultSecret);
    env.insert(QStringLiteral("INKTURN_PAUSE_MS"), QStringLiteral("0"));
    env.insert(QStringLiteral("INKTURN_TIMEOUT_MS"), QStringLiteral("5000"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    env.insert(QStringLiteral("LOCALAPPDATA"), cacheHome); // the cache's place on Windows
    env.insert(QStringLiteral("INKTURN_BASE_URL"), server.url("/api/trans/vip/translate"));
    env.insert(QStringLiteral("INKTURN_UPDATE_URL"), server.url("/inkturn/version.json"));
    for (const QString &variable : extra)
        env.insert(variable.section('=', 0, 0), variable.section('=', 1));
    return env;
}

namespace {

// A word safe inside the single quotes of a shell command.
QString shellQuoted(QString word)
{
    return "'" + word.replace("'", R"('\'')") + "'";
}

} // namespace

ProgramRun runProgram(const QString &exe, const QStringList &args, const QByteArray &input,
                      const QProcessEnvironment &env, const QString &workDir, const Launch &launch)
{
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(workDir);
    if (!launch.outputFile.isEmpty())
        program.setStandardOutputFile(launch.outputFile);
    if (launch.merged)
        program.setProcessChannelMode(QProcess::MergedChannels);
    if (launch.terminal) {
        QStringList command{shellQuoted(exe)};
        for (const QString &arg : args)
            command << shellQuoted(arg);
        program.start(QStringLiteral("script"),
                      {QStringLiteral("-qec"), command.join(' '), QStringLiteral("/dev/null")});
    } else if (launch.wrapper.isEmpty()) {
        program.start(exe, args);
    } else {
        program.start(launch.wrapper.first(), launch.wrapper.mid(1) + QStringList{exe} + args);
    }
    program.write(input);
    program.closeWriteChannel();
    ProgramRun result;
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) {
        // What the program said before it crashed or hung (a sanitizer's report, for one).
        qWarning("%s", program.readAllStandardError().constData());
        return result;
    }
    result.status = program.exitCode();
    result.out = program.readAllStandardOutput();
    result.err = QString::fromUtf8(program.readAllStandardError());
    // The terminal turns each line feed into a carriage return and a line feed.
    if (launch.terminal)
        result.out.replace("\r\n", "\n");
    return result;
}
