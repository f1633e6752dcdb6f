// SPDX-License-Identifier: MIT
// What every test starts from: the pairs the stand-in and the test servers accept, and limits
// short enough that the tests count pauses instead of sitting through them.
#pragma once

#include "base/settings.h"
#include "client/service.h"
#include "standin/service.h"

#include <QByteArray>
#include <QStringList>

// The build's shared default pair, and a user's own.
extern const char *const defaultAppid;
extern const char *const defaultSecret;
extern const char *const userAppid;
extern const char *const userSecret;

// The stand-in's service taking both pairs; a test changes the rest of it as it needs.
standin::Config testPairs();
// The user's own pair given to the real program: "NAME=value" entries of its environment.
QStringList userPairEnvironment();
// The pair's service at an endpoint: the shared pair, or the user's own.
inkturn::Service testService(const QByteArray &endpoint, bool shared = false);

// Quick limits: no pauses, and a time limit that ends a stalled test in seconds, yet is never
// reached by a local server's answer on a busy machine.
constexpr int quickPauseMs = 0;
constexpr int quickTimeoutMs = 5000;
// The quick limits of one request, of maxChars characters, starting at qps (0: learned).
inkturn::Limits quickLimits(int maxChars = 1000, int qps = 0);
// The test pairs, the quick limits, the line cache off and the month's usage in a file of the
// test process's own; the endpoint and version file where given.
inkturn::Settings testSettings(const QByteArray &baseUrl = {}, const QByteArray &updateUrl = {});
// The shared pair and the quick limits as the real program reads them from its environment:
// "NAME=value" entries.
QStringList quickEnvironment();
// For a test whose code under test still reads the environment: sets quickEnvironment() in this
// process, and keeps the program's settings (the kept app ID) in a test folder, never the user's.
void useTestSettings();

// Writes a fixture file whole, its folder made where missing, and gives its path; a test that
// cannot write its fixture stops there.
QString writeFile(const QString &path, const QByteArray &bytes);

// Lines of messages, as a log shows them (a message may span lines).
QStringList lines(const QStringList &messages);
