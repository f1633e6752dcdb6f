// SPDX-License-Identifier: MIT
#include "base/settings.h"

#include "buildconfig.h"

#include <QtGlobal>

namespace inkturn {
namespace {

// Read afresh each time: the environment is the deploy-time override, and a lookup costs nothing
// next to a network request.
QString setting(const char *variable, const char *builtDefault)
{
    return qEnvironmentVariable(variable, QString::fromUtf8(builtDefault));
}

int positiveSetting(const char *variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value >= 0 ? value : fallback;
}

} // namespace

QString programVersion()
{
    return QStringLiteral(INKTURN_VERSION);
}
QString default_appid()
{
    return setting("INKTURN_APPID", INKTURN_BUILD_APPID);
}
QString default_secret()
{
    return setting("INKTURN_SECRET", INKTURN_BUILD_SECRET);
}
QString base_url_setting()
{
    return setting("INKTURN_BASE_URL", INKTURN_BUILD_BASE_URL);
}
QString update_url()
{
    return setting("INKTURN_UPDATE_URL", INKTURN_BUILD_UPDATE_URL);
}
QString credit_url()
{
    return setting("INKTURN_CREDIT_URL", INKTURN_BUILD_CREDIT_URL);
}
bool versionGateEnabled()
{
    return !update_url().isEmpty();
}
int requestTimeoutMs()
{
    return positiveSetting("INKTURN_TIMEOUT_MS", 15000);
}
int pauseMs()
{
    return positiveSetting("INKTURN_PAUSE_MS", 1000);
}
int runChars()
{
    const int chars = positiveSetting("INKTURN_RUN_CHARS", INKTURN_BUILD_RUN_CHARS);
    return chars > 0 ? chars : INKTURN_BUILD_RUN_CHARS;
}
int maxChars()
{
    // A character outside the basic plane takes two units: a piece needs room for at least one.
    const int value = positiveSetting("INKTURN_MAX_CHARS", INKTURN_BUILD_MAX_CHARS);
    return value >= 2 ? value : INKTURN_BUILD_MAX_CHARS;
}

} // namespace inkturn
