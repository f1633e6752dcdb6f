// SPDX-License-Identifier: MIT
#include "update/update.h"

#include "base/settings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace inkturn {
namespace {

// A version file is a few dozen bytes; anything near this bound is not one.
constexpr qint64 maxVersionFileBytes = 64 * 1024;

Judgement failedCheck(const QString &what)
{
    Judgement judgement;
    judgement.messages = {{what, LogKind::Failure},
                          {QStringLiteral("请检查网络连接！"), LogKind::Failure}};
    return judgement;
}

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
    if (!fetched.failure.isEmpty())
        return failedCheck(QStringLiteral("检查更新失败：%1").arg(fetched.failure));
    if (fetched.status != 200)
        return failedCheck(QString::number(fetched.status));

    const VersionFile file = readVersionFile(fetched.body);
    if (file.verdict == Verdict::FailedCheck)
        return failedCheck(QStringLiteral("检查更新失败：版本文件格式错误"));

    Judgement judgement;
    judgement.verdict = file.verdict;
    judgement.newUrl = file.newUrl;
    if (file.verdict == Verdict::UpToDate)
        judgement.messages = {{QStringLiteral("已经是最新版本！"), LogKind::Progress}};
    else
        judgement.messages = {{QStringLiteral("发现新版本，请更新！新版本号：%1 \n下载地址为：%2")
                                   .arg(file.version, file.newUrl),
                               LogKind::Failure}};
    return judgement;
}

EarlyFetch requestVersionFile(const QString &address)
{
    return EarlyFetch(address.toUtf8(), maxVersionFileBytes);
}

} // namespace inkturn
