// SPDX-License-Identifier: MIT
#include "programrun.h"
#include "testserver.h"
#include "testsetup.h"

#include <QProcess>

// Builds the environment of a child program and runs that program to its end, gathering its exit
// code and output. Environments are made in layers, a later entry replacing an earlier one of the
// same name: the system's, the test's own values, then the caller's extras. runProgram() takes the
// finished environment, picks one of three ways to start, feeds the input and blocks for up to a
// minute.
QProcessEnvironment withEntries(QProcessEnvironment env, const QStringList &entries)
{
    // Only the first equals sign divides: "A=b=c" sets A to "b=c".
    for (const QString &variable : entries)
        env.insert(variable.section('=', 0, 0), variable.section('=', 1));
    return env;
}

QProcessEnvironment commandLineEnvironment(const TestServer &server, const QString &cacheHome,
                                           const QStringList &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "INKTURN_USER_APPID",
                             "INKTURN_USER_SECRET", "INKTURN_TRACE"})
        env.remove(QString::fromLatin1(name));
    env = withEntries(env, quickEnvironment());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    env.insert(QStringLiteral("LOCALAPPDATA"), cacheHome); // the cache's place on Windows
    env.insert(QStringLiteral("INKTURN_BASE_URL"), server.url("/api/trans/vip/translate"));
    env.insert(QStringLiteral("INKTURN_UPDATE_URL"), server.url("/inkturn/version.json"));
    // Applied last, so a test can replace any value set above or put back a variable that was
    // removed.
    return withEntries(env, extra);
}

namespace {

// A word safe inside the single quotes of a shell command.
QString shellQuoted(QString word)
{
    // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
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
    // The terminal comes first: with it set, a wrapper is not used.
    if (launch.terminal) {
        QStringList command{shellQuoted(exe)};
        for (const QString &arg : args)
            command << shellQuoted(arg);
        // script takes the command as one string for a shell, hence the quoting. Its -e option
        // passes on the command's exit code, which would otherwise be lost, and /dev/null takes
        // the transcript.
        program.start(QStringLiteral("script"),
                      {QStringLiteral("-qec"), command.join(' '), QStringLiteral("/dev/null")});
    } else if (launch.wrapper.isEmpty()) {
        program.start(exe, args);
    } else {
        program.start(launch.wrapper.first(), launch.wrapper.mid(1) + QStringList{exe} + args);
    }
    program.write(input);
    // Closes once the input is written, so a program that reads to the end of its input sees that
    // end instead of waiting.
    program.closeWriteChannel();
    ProgramRun result;
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) {
        // What the program said before it crashed or hung (a sanitizer's report, for one).
        qWarning("%s", program.readAllStandardError().constData());
        // Still as constructed, with status -1 and both outputs empty.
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
