// SPDX-License-Identifier: MIT
#include "update/update.h"

#include "base/settings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace inkturn {
namespace {

// A version file is a few dozen bytes; anything near this bound is not one.
constexpr qint64 maxVersionFileBytes = 64 * 1024;

// The published version as text; a number is shown as written, and never equals the text "1.1".
QString versionText(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : value.toString();
}

} // namespace

VersionFile readVersionFile(const QByteArray &body)
{
    VersionFile file;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version_code"));
    const QJsonValue address = object.value(QLatin1String("newUrl"));
    if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
        !(version.isString() || version.isDouble()) || !address.isString())
        return file;
    file.version = versionText(version);
    file.newUrl = address.toString();
    file.verdict = version.isString() && version.toString() == programVersion()
                       ? Verdict::UpToDate
                       : Verdict::NewerVersion;
    return file;
}

Judgement judge(const Fetched &fetched)
{
    Judgement judgement;
    judgement.fault = fetched.fault;
    judgement.status = fetched.status;
    if (fetched.fault.failed() || fetched.status != 200)
        return judgement;
    const VersionFile file = readVersionFile(fetched.body);
    judgement.verdict = file.verdict;
    if (file.verdict != Verdict::FailedCheck) {
        judgement.newUrl = file.newUrl;
        judgement.version = file.version;
    }
    return judgement;
}

EarlyFetch requestVersionFile(const QString &address)
{
    return EarlyFetch(address.toUtf8(), maxVersionFileBytes);
}

} // namespace inkturn
