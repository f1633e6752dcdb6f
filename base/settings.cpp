// SPDX-License-Identifier: MIT
#include "base/settings.h"

#include "base/log.h"
#include "buildconfig.h"

#include <QtGlobal>

#include <cstdio>
#include <mutex>

namespace inkturn {
namespace {

// Read afresh each time: the environment is the deploy-time override, and a lookup costs nothing
// next to a network request.
QString setting(const char *variable, const char *builtDefault)
{
    return qEnvironmentVariable(variable, QString::fromUtf8(builtDefault));
}

// A whole number of at least lowest, or the default. A value that is set but unusable is named
// once on standard error: the program still runs, and the operator learns why it ignores it.
int numberSetting(const char *variable, int lowest, int fallback, std::once_flag &warned)
{
    if (!qEnvironmentVariableIsSet(variable))
        return fallback;
    // Decimal only: "010" means ten here, not eight.
    const QString text = qEnvironmentVariable(variable);
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok && value >= lowest)
        return value;
    std::call_once(warned, [&] {
        const QString line =
            QStringLiteral("环境变量%1的值“%2”无效（应为不小于%3的整数），改用默认值%4\n")
                .arg(QLatin1String(variable), text)
                .arg(lowest)
                .arg(fallback);
        std::fputs(line.toLocal8Bit().constData(), stderr);
    });
    return fallback;
}

// What keepSecretsFromEnvironment() took: written once before any thread starts, read-only after.
struct KeptSecrets {
    bool taken = false;
    std::optional<QString> appid, secret, userSecret;
};
KeptSecrets &kept()
{
    static KeptSecrets secrets;
    return secrets;
}

std::optional<QString> take(const char *variable)
{
    if (!qEnvironmentVariableIsSet(variable))
        return std::nullopt;
    const QString value = qEnvironmentVariable(variable);
    qunsetenv(variable);
    return value;
}

QString keptOr(const std::optional<QString> &value, const char *variable, const char *builtDefault)
{
    if (!kept().taken)
        return setting(variable, builtDefault);
    return value.value_or(QString::fromUtf8(builtDefault));
}

} // namespace

void keepSecretsFromEnvironment()
{
    KeptSecrets &secrets = kept();
    secrets.appid = take("INKTURN_APPID");
    secrets.secret = take("INKTURN_SECRET");
    secrets.userSecret = take("INKTURN_USER_SECRET");
    secrets.taken = true;
}

QString programVersion()
{
    return QStringLiteral(INKTURN_VERSION);
}
QString default_appid()
{
    return keptOr(kept().appid, "INKTURN_APPID", INKTURN_BUILD_APPID);
}
QString default_secret()
{
    return keptOr(kept().secret, "INKTURN_SECRET", INKTURN_BUILD_SECRET);
}
std::optional<QString> userSecretSetting()
{
    if (kept().taken)
        return kept().userSecret;
    if (!qEnvironmentVariableIsSet("INKTURN_USER_SECRET"))
        return std::nullopt;
    return qEnvironmentVariable("INKTURN_USER_SECRET");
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
int requestTimeoutMs()
{
    // A limit of 0 would fail every request at once.
    static std::once_flag warned;
    return numberSetting("INKTURN_TIMEOUT_MS", 1, 15000, warned);
}
int pauseMs()
{
    // 0 is valid: no pause at all, which the tests rely on.
    static std::once_flag warned;
    return numberSetting("INKTURN_PAUSE_MS", 0, 1000, warned);
}
int runChars()
{
    static std::once_flag warned;
    return numberSetting("INKTURN_RUN_CHARS", 1, INKTURN_BUILD_RUN_CHARS, warned);
}
double targetShare()
{
    constexpr double fallback = 5.0;
    if (!qEnvironmentVariableIsSet("INKTURN_TARGET_SHARE"))
        return fallback;
    const QString text = qEnvironmentVariable("INKTURN_TARGET_SHARE");
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && value >= 0 && value <= 100)
        return value;
    static std::once_flag warned;
    std::call_once(warned, [&] {
        const QString line =
            QStringLiteral("环境变量INKTURN_TARGET_SHARE的值“%1”无效（应为0到100之间的数），"
                           "改用默认值%2\n")
                .arg(text)
                .arg(fallback);
        std::fputs(line.toLocal8Bit().constData(), stderr);
    });
    return fallback;
}
int maxChars()
{
    // A character outside the basic plane takes two units: a piece needs room for at least one.
    static std::once_flag warned;
    return numberSetting("INKTURN_MAX_CHARS", 2, INKTURN_BUILD_MAX_CHARS, warned);
}
bool cacheEnabled()
{
    if (!qEnvironmentVariableIsSet("INKTURN_CACHE"))
        return true;
    // The words a switch is commonly written with, as well as 0 and 1.
    const QString text = qEnvironmentVariable("INKTURN_CACHE");
    const QString word = text.trimmed().toLower();
    for (const char *off : {"0", "false", "no", "off"})
        if (word == QLatin1String(off))
            return false;
    for (const char *on : {"1", "true", "yes", "on"})
        if (word == QLatin1String(on))
            return true;
    static std::once_flag warned;
    std::call_once(warned, [&] {
        const QString line = QStringLiteral("环境变量INKTURN_CACHE的值“%1”无效（应为0、1、"
                                            "false、true、no、yes、off或on），改用默认值1\n")
                                 .arg(text);
        std::fputs(line.toLocal8Bit().constData(), stderr);
    });
    return true;
}
int cacheMegabytes()
{
    // Below one megabyte the schema and a single request's lines would not fit.
    static std::once_flag warned;
    return numberSetting("INKTURN_CACHE_MB", 1, 200, warned);
}
int monthlyChars()
{
    // 0 is valid: every run asks (or warns) first.
    static std::once_flag warned;
    return numberSetting("INKTURN_MONTHLY_CHARS", 0, 50000, warned);
}
int maxInputMb()
{
    static std::once_flag warned;
    return numberSetting("INKTURN_MAX_INPUT_MB", 1, 50, warned);
}
SourceLimits sourceLimits()
{
    static std::once_flag pagesWarned, charsWarned;
    const SourceLimits defaults;
    return {numberSetting("INKTURN_SOURCE_PAGES", 1, defaults.pages, pagesWarned),
            numberSetting("INKTURN_SOURCE_CHARS", 1, defaults.chars, charsWarned)};
}

int startingQps()
{
    if (!qEnvironmentVariableIsSet("INKTURN_QPS"))
        return 0;
    const QString text = qEnvironmentVariable("INKTURN_QPS");
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok && (value == 1 || value == 10 || value == 100))
        return value;
    static std::once_flag warned;
    std::call_once(warned, [&] {
        const QString line = QStringLiteral("环境变量INKTURN_QPS的值“%1”无效（应为1、10或100），"
                                            "改用默认值：从服务的应答学习频率\n")
                                 .arg(text);
        std::fputs(line.toLocal8Bit().constData(), stderr);
    });
    return 0;
}

Settings Settings::fromEnvironment()
{
    Settings settings;
    settings.defaultAppid = default_appid();
    settings.defaultSecret = default_secret();
    settings.baseUrl = base_url_setting();
    settings.updateUrl = update_url();
    settings.creditUrl = credit_url();
    settings.timeoutMs = requestTimeoutMs();
    settings.pauseMs = inkturn::pauseMs();
    settings.runChars = inkturn::runChars();
    settings.maxChars = inkturn::maxChars();
    settings.qps = startingQps();
    settings.maxInputMb = inkturn::maxInputMb();
    settings.sourceLimits = inkturn::sourceLimits();
    settings.cacheOn = cacheEnabled();
    settings.cacheMegabytes = inkturn::cacheMegabytes();
    settings.monthlyChars = inkturn::monthlyChars();
    settings.targetShare = inkturn::targetShare();
    settings.userAppid = qEnvironmentVariable("INKTURN_USER_APPID");
    settings.userSecret = userSecretSetting();
    const QString keepReferences = qEnvironmentVariable("INKTURN_DOCX_KEEP_REFERENCES", "1");
    if (keepReferences == QLatin1String("0") || keepReferences == QLatin1String("1"))
        settings.docxKeepReferences = keepReferences == QLatin1String("1");
    else
        settings.docxKeepReferences = std::nullopt;
    settings.trace = qEnvironmentVariable("INKTURN_TRACE") == QLatin1String("1");
    // The trace is written from deep in the client, for the program as a whole: it is switched
    // here, once, rather than looked up in the environment at every answer.
    setTracing(settings.trace);
    return settings;
}

} // namespace inkturn
