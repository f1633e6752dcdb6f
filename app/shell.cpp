// SPDX-License-Identifier: MIT
#include "app/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace inkturn {

QString credentialsAdvice()
{
    return QStringLiteral("建议在右侧填入你自己的appid和密钥：\n"
                          "默认appid使用的人很多，经常超出频率限制，翻译会变慢或出错。\n"
                          "百度翻译开放平台可以免费申请appid和密钥，填好后立即生效。");
}

QString noteText()
{
    return QStringLiteral(
        "本应用每次打开会自动检查更新。完全免费，请勿用于非法用途\n"
        "-- 简单去重：中->英->德->中 --\n"
        "-- 中级去重：中->英->德->日->葡萄牙->中  --\n"
        "-- 超级去重：中->英->德->日->葡萄牙->意大利->波兰->保加利亚->爱沙尼亚->中 -- \n");
}

bool openInBrowser(const QString &address)
{
    // Addresses may come from the network: only web pages are handed on, never a local file,
    // a script or another program's scheme.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace inkturn
