// SPDX-License-Identifier: MIT
// The real program run by a test: its environment, how it is started, and what it gave.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class TestServer;

// With "NAME=value" entries set over it.
QProcessEnvironment withEntries(QProcessEnvironment env, const QStringList &entries);

// The environment the real command line runs in under test: no display (it must need none), no
// pair or trace of the user's, the shared pair and the quick limits, the server's endpoint and
// version file, the line cache under cacheHome; then the extra "NAME=value" entries.
QProcessEnvironment commandLineEnvironment(const TestServer &server, const QString &cacheHome,
                                           const QStringList &extra = {});

// How a test starts the real command line.
struct Launch {
    QStringList wrapper; // a program it is started through, with that program's arguments
    QString outputFile;  // standard output goes there instead of to the test
    bool merged = false; // standard output and error go to one pipe, in out
    bool terminal =
        false; // on a pseudo-terminal of script(1), line feeds as the program wrote them
};

// What a run gave; status -1 when the program crashed or did not end within a minute.
struct ProgramRun {
    int status = -1;
    QByteArray out;
    QString err;
};

// Runs exe with args in workDir and env, input on its standard input.
ProgramRun runProgram(const QString &exe, const QStringList &args, const QByteArray &input,
                      const QProcessEnvironment &env, const QString &workDir,
                      const Launch &launch = {});
